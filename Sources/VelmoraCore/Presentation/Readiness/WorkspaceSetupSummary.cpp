/*
 * Builds the engine, fallback, output and mode lines and the blocker sentence from one set of
 * inputs, keeping no state between calls. Small functions turn parts of the inputs into finished
 * lines, and evaluate puts them in the order the header promises. The engine line is worked out in
 * two steps: first from the chosen backend and the model names, then corrected by the readiness
 * verdict. The blocker sentence reads that same readiness.
 */
#include "WorkspaceSetupSummary.h"

namespace velmora {

namespace {

using Item = WorkspaceSetupSummary::Item;
using Inputs = WorkspaceSetupSummary::Inputs;

const QString separator = QStringLiteral(" · ");

Item engineItem(TranscriptionBackend backend, const std::optional<QString>& localModelName,
                const std::optional<QString>& cloudModelName) {
    const QString title = QStringLiteral("Engine");
    switch (backend) {
    case TranscriptionBackend::whisperLocal:
        // An absent name and an empty one are treated alike, so the value below does not end in a
        // separator with nothing after it.
        if (!localModelName || localModelName->isEmpty()) {
            return {title, QStringLiteral("Whisper"),
                    QStringLiteral("Download a local model to finish preparing Whisper."), true};
        }
        return {title, QStringLiteral("Whisper") + separator + *localModelName,
                QStringLiteral("On-device Whisper dictation is ready."), false};
    case TranscriptionBackend::parakeet:
        return {title, QStringLiteral("Parakeet"),
                QStringLiteral("On-device Parakeet (TorchScript) dictation is selected."), false};
    // Flagged whatever the model names say, because choosing this backend cannot lead to dictation
    // on Linux.
    case TranscriptionBackend::appleSpeech:
        return {title, platformRecognizerDisplayName,
                QStringLiteral("The platform speech recognizer is selected, but Linux has none. "
                               "Choose Whisper or Parakeet to dictate on this computer."),
                true};
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
    case TranscriptionBackend::dantrelCloud: {
        QString value = displayName(backend);
        // A name made only of blanks counts as none and leaves the backend's name alone, while " x
        // " is shown as "x" after the separator.
        const QString model = cloudModelName.value_or(QString()).trimmed();
        if (!model.isEmpty()) {
            value += separator + model;
        }
        return {title, value, QStringLiteral("Cloud dictation is selected for live transcription."),
                false};
    }
    }
    // The switch has no default, so a compiler can warn when a new backend lacks a case. Reaching
    // this point is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

Item fallbackItem(TranscriptionBackend backend, const QString& fallbackBackendLabel) {
    const QString title = QStringLiteral("Fallback");
    // The label is used only for cloud backends; for the others whatever the caller passed is
    // ignored.
    if (isCloud(backend)) {
        return {title, fallbackBackendLabel,
                QStringLiteral("Used when the selected cloud engine is unavailable."), false};
    }
    return {title, QStringLiteral("Current engine only"),
            QStringLiteral("Your current dictation engine already runs on-device."), false};
}

Item modeItem(const ActiveModeDescription& mode, const std::optional<AIProvider>& provider,
              bool isAIProviderReady) {
    const QString title = QStringLiteral("Mode");
    // Tested before aiEnabled, so a smart mode is not flagged when its provider is not ready: the
    // local cleaning still runs.
    if (mode.isSmartMode) {
        return {
            title, mode.name,
            isAIProviderReady
                ? QStringLiteral("Smart cleans text locally and adds AI refinement when available.")
                : QStringLiteral("Smart cleans text locally after transcription."),
            false};
    }
    if (!mode.aiEnabled) {
        return {title, mode.name + QStringLiteral(" · Raw transcript"),
                QStringLiteral("No AI enhancement is applied after transcription."), false};
    }
    const QString providerName =
        provider ? toRawValue(*provider) : QStringLiteral("AI unavailable");
    const QString hints = mode.promptHints.value_or(QString()).trimmed();
    // The flag follows isAIProviderReady alone, not whether a provider was given. Hints made only
    // of blanks give way to the standard sentence.
    return {title, mode.name + separator + providerName,
            hints.isEmpty() ? QStringLiteral("AI enhancement runs after transcription.") : hints,
            !isAIProviderReady};
}

std::optional<QString> blockerSentence(const WorkspaceReadiness& readiness) {
    // Every kind but ready ends here, installWarning included, so optional upgrades are not
    // mentioned while something more important is open.
    if (readiness.state.kind() != WorkspaceReadiness::State::Kind::ready) {
        return readiness.headline;
    }
    if (!readiness.recommendedPermissions.isEmpty()) {
        return QStringLiteral("Optional upgrades: ") +
               readiness.recommendedPermissions.join(QStringLiteral(", "));
    }
    return std::nullopt;
}

// The engine's line never calls ready an engine the readiness says cannot
// transcribe (a model that would not load, a missing key): it says why.
Item checkedEngineItem(const Inputs& inputs) {
    Item item = engineItem(inputs.selectedBackend, inputs.localModelName, inputs.cloudModelName);
    // A line that already asks for attention keeps its own advice, such as downloading a model.
    // Otherwise only the detail and the flag change; the value still names the engine.
    if (const std::optional<DictationEngineReadiness>& engine = inputs.readiness.engine;
        engine && !engine->canTranscribe() && !item.needsAttention) {
        item.detail = engine->detail();
        item.needsAttention = true;
    }
    return item;
}

} // namespace

WorkspaceSetupSummary WorkspaceSetupSummary::evaluate(const Inputs& inputs) {
    return {
        {
            checkedEngineItem(inputs),
            fallbackItem(inputs.selectedBackend, inputs.fallbackBackendLabel),
            {QStringLiteral("Output"), inputs.outputDestination.title(),
             inputs.outputDestination.detail(), false},
            modeItem(inputs.activeMode, inputs.resolvedAIProvider, inputs.isAIProviderReady),
        },
        blockerSentence(inputs.readiness),
    };
}

} // namespace velmora
