/*
 * Builds the choices for one record in three fixed sections: platform recognizer, local models,
 * cloud models. Local models are sorted on a copy, and cloud providers are first mapped to their
 * backend family. Each choice then passes through matchesRecord, which compares it with the
 * backend and model text the record stores. Nothing is kept between calls, so the result follows
 * from the arguments and each provider's model list.
 */
#include "HistoryRetranscriptionTargetPlanner.h"

#include <QCollator>

#include <algorithm>

namespace velmora::HistoryRetranscriptionTargetPlanner {

namespace {

// Has no default branch, so a new provider needs its own case here; without one, control would
// reach Q_UNREACHABLE.
HistoryRetranscriptionBackend backendOf(CloudProvider provider) {
    switch (provider) {
    case CloudProvider::openAI:
        return HistoryRetranscriptionBackend::openAI;
    case CloudProvider::deepgram:
        return HistoryRetranscriptionBackend::deepgram;
    case CloudProvider::groq:
        return HistoryRetranscriptionBackend::groq;
    }
    Q_UNREACHABLE();
    return HistoryRetranscriptionBackend::openAI;
}

QList<HistoryRetranscriptionLocalModelOption>
orderedLocalModels(QList<HistoryRetranscriptionLocalModelOption> options,
                   const std::optional<QString>& activeLocalModelId) {
    // "base" and "Base" compare as equal here, and the stable sort then leaves them in input
    // order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto isActive = [&](const HistoryRetranscriptionLocalModelOption& option) {
        return activeLocalModelId && option.id == *activeLocalModelId;
    };
    std::stable_sort(options.begin(), options.end(),
                     [&](const HistoryRetranscriptionLocalModelOption& first,
                         const HistoryRetranscriptionLocalModelOption& second) {
                         const bool firstActive = isActive(first);
                         // When just one of the two is active, it goes first whatever its name;
                         // otherwise the names decide. With Small active, the input Tiny, Base,
                         // Small becomes Small, Base, Tiny. Without an active id no option counts
                         // as active and the order is by name alone.
                         if (firstActive != isActive(second)) {
                             return firstActive;
                         }
                         return collator.compare(first.displayName, second.displayName) < 0;
                     });
    return options;
}

} // namespace

bool matchesRecord(const QString& recordBackend, const std::optional<QString>& recordModelName,
                   HistoryRetranscriptionBackend candidateBackend,
                   const std::optional<QString>& candidateModelName) {
    if (recordBackend.compare(displayName(candidateBackend), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // A record that names no model does not match "Whisper" with "Base", and the platform
    // recognizer, compared with no model, matches only records without one.
    if (recordModelName.has_value() != candidateModelName.has_value()) {
        return false;
    }
    // The check above ensures that candidateModelName holds a value whenever recordModelName does.
    return !recordModelName || recordModelName->toLower() == candidateModelName->toLower();
}

QList<HistoryRetranscriptionTarget>
targets(const QString& recordBackend, const std::optional<QString>& recordModelName,
        bool appleSpeechAvailable, const QList<HistoryRetranscriptionLocalModelOption>& localModels,
        const QList<CloudProvider>& cloudProvidersWithAPIKeys,
        const std::optional<QString>& activeLocalModelId) {
    QList<HistoryRetranscriptionTarget> result;
    if (appleSpeechAvailable) {
        // Both model fields stay absent, so this target's id ends in "::default".
        result.append({
            .backend = HistoryRetranscriptionBackend::appleSpeech,
            .isSameAsRecord =
                matchesRecord(recordBackend, recordModelName,
                              HistoryRetranscriptionBackend::appleSpeech, std::nullopt),
        });
    }
    for (const HistoryRetranscriptionLocalModelOption& option :
         orderedLocalModels(localModels, activeLocalModelId)) {
        // The record is compared by display name, since that is the text a derived record stores
        // as its model; the active mark is compared by id.
        result.append({
            .backend = HistoryRetranscriptionBackend::local,
            .modelIdentifier = option.id,
            .modelName = option.displayName,
            .isSameAsRecord =
                matchesRecord(recordBackend, recordModelName, HistoryRetranscriptionBackend::local,
                              option.displayName),
            .isActiveModel = activeLocalModelId && option.id == *activeLocalModelId,
        });
    }
    for (const CloudProvider provider : cloudProvidersWithAPIKeys) {
        const HistoryRetranscriptionBackend backend = backendOf(provider);
        for (const QString& model : availableModels(provider)) {
            // A cloud model's name serves as both identifier and label. isActiveModel keeps its
            // default of false, because that mark belongs to local models.
            result.append({
                .backend = backend,
                .modelIdentifier = model,
                .modelName = model,
                .isSameAsRecord = matchesRecord(recordBackend, recordModelName, backend, model),
            });
        }
    }
    return result;
}

} // namespace velmora::HistoryRetranscriptionTargetPlanner
