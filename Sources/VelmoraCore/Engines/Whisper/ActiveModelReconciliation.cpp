/*
 * Chooses the outcome for the active model from the active identifier, the downloaded models and
 * the running downloads. With an identifier set, it is kept if still usable, and otherwise
 * replaced from its own profile, then by accuracy. Without one, the machine's recommended upgrade
 * picks the profile to search, with accuracy again as the fallback. Nothing is stored here: the
 * caller has to apply the returned Outcome.
 */
#include "ActiveModelReconciliation.h"

#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <algorithm>
#include <utility>

namespace velmora::ActiveModelReconciliation {

namespace {

// The first model with the greatest accuracy.
std::optional<WhisperModel> highestAccuracyModel(const QList<WhisperModel>& models) {
    std::optional<WhisperModel> best;
    for (const WhisperModel& model : models) {
        // The strict comparison keeps the earlier model on a tie: ratings 7, 9, 9 pick the second.
        if (!best || model.accuracyRating > best->accuracyRating) {
            best = model;
        }
    }
    return best;
}

// The first downloaded model, in the profile's order, of the first profile
// that holds the catalogue's upgrade for this machine.
std::optional<WhisperModel> recommendedProfileModel(const QList<WhisperModel>& models,
                                                    const SystemCapabilityProfile& machine) {
    // The upgrade is sought in the whole catalogue, not among the downloads, so it may not be on
    // disk; it serves only to find the profile.
    const WhisperModel upgrade =
        WhisperModelCatalog::preferredUpgradeModel(machine, WhisperModelCatalog::allModels());
    for (const LocalModelProfile& profile : LocalModelProfile::all()) {
        if (profile.contains(upgrade.id)) {
            // The search ends at the first matching profile even if none of its models is
            // downloaded; the caller then falls back to accuracy.
            return profile.bestDownloadedModel(models);
        }
    }
    return std::nullopt;
}

std::optional<WhisperModel> replacementFor(const QString& activeModelId,
                                           const QList<WhisperModel>& downloadedModels) {
    if (const auto profile = LocalModelProfile::profile(activeModelId)) {
        // Staying within the old model's profile comes first; an unknown identifier or a profile
        // with no downloads falls through to accuracy.
        if (auto model = profile->bestDownloadedModel(downloadedModels)) {
            return model;
        }
    }
    return highestAccuracyModel(downloadedModels);
}

bool isDownloaded(const QString& modelId, const QList<WhisperModel>& downloadedModels) {
    return std::any_of(downloadedModels.begin(), downloadedModels.end(),
                       [&](const WhisperModel& model) { return model.id == modelId; });
}

} // namespace

Outcome resolve(const std::optional<QString>& activeModelId,
                const QList<WhisperModel>& downloadedModels,
                const QSet<QString>& inFlightDownloadIds) {
    // Reads the machine's profile at each call; the overload below takes it as an argument and so
    // depends on its inputs alone.
    return resolve(activeModelId, downloadedModels, inFlightDownloadIds,
                   SystemCapabilityProfile::current());
}

Outcome resolve(const std::optional<QString>& activeModelId,
                const QList<WhisperModel>& downloadedModels,
                const QSet<QString>& inFlightDownloadIds, const SystemCapabilityProfile& machine) {
    if (activeModelId) {
        // A model still downloading is absent from downloadedModels, so without the second test
        // its selection would be replaced before the download ends.
        if (isDownloaded(*activeModelId, downloadedModels) ||
            inFlightDownloadIds.contains(*activeModelId)) {
            return Outcome::keep();
        }
        if (downloadedModels.isEmpty()) {
            return Outcome::clear();
        }
        auto replacement = replacementFor(*activeModelId, downloadedModels);
        // The list is not empty here, so the accuracy fallback finds a model; the clear branch
        // only covers the empty optional.
        return replacement ? Outcome::select(std::move(*replacement)) : Outcome::clear();
    }

    if (downloadedModels.isEmpty()) {
        // With no identifier set there is nothing to forget, hence keep and not clear.
        return Outcome::keep();
    }
    auto candidate = recommendedProfileModel(downloadedModels, machine);
    if (!candidate) {
        candidate = highestAccuracyModel(downloadedModels);
    }
    return candidate ? Outcome::select(std::move(*candidate)) : Outcome::keep();
}

} // namespace velmora::ActiveModelReconciliation
