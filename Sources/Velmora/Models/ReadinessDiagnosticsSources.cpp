/*
 * Reads the current settings, permissions, engine, provider and storage facts into one set of
 * inputs for the diagnostics summary. The available providers and the stored preference decide the
 * resolved provider, whose health is then looked up. Those results, the output destination and the
 * fallback label feed a setup summary, which is placed in the inputs beside the raw facts. Nothing
 * is cached between calls.
 */
#include "ReadinessDiagnosticsSources.h"

#include "AppState.h"
#include "AppWorkspaceReadiness.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/AIProviderSelection.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Presentation/ActiveModeDescription.h"
#include "VelmoraCore/FileTranscription/RunningNotesFormat.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceSetupSummary.h"

namespace velmora {

namespace {

// Gives the chosen model of the selected cloud backend, so cloudGroq yields the groq model. Other
// backends give nullopt; a new cloud backend needs its own case here or it will show no model.
std::optional<QString> cloudModelName(const AppState& appState) {
    switch (appState.selectedBackend()) {
    case TranscriptionBackend::cloudOpenAI:
        return appState.engineChoice().cloudModel(CloudProvider::openAI);
    case TranscriptionBackend::cloudDeepgram:
        return appState.engineChoice().cloudModel(CloudProvider::deepgram);
    case TranscriptionBackend::cloudGroq:
        return appState.engineChoice().cloudModel(CloudProvider::groq);
    default:
        return std::nullopt;
    }
}

std::optional<QString> localModelName(const LocalModelPickerState& picker) {
    if (!picker.selectedModel) {
        return std::nullopt;
    }
    return picker.selectedModel->displayName;
}

} // namespace

// Builds the set in one pass over allAIProviders. A provider that needs no key gets in whatever
// the mode; for the others, local-only mode skips even the key lookup.
std::set<AIProvider> ReadinessDiagnosticsSources::availableAIProviders() const {
    const bool localOnly = preferences.localOnlyMode();
    std::set<AIProvider> available;
    for (const AIProvider provider : allAIProviders) {
        if (!requiresAPIKey(provider)) {
            available.insert(provider);
        } else if (!localOnly) {
            const std::optional<QString> key = apiKeys.getAIAPIKey(provider);
            // An empty stored key counts as no key.
            if (key && !key->isEmpty()) {
                available.insert(provider);
            }
        }
    }
    return available;
}

// The order of the checks is the precedence: with running notes and clipboard-only both on,
// running notes is reported.
WorkspaceOutputDestination ReadinessDiagnosticsSources::outputDestination() const {
    if (preferences.runningNotesEnabled()) {
        // A stored format that does not parse falls back to markdown, so a file can still be
        // resolved.
        const RunningNotesFormat format =
            runningNotesFormatFromRawValue(preferences.runningNotesFormat())
                .value_or(RunningNotesFormat::markdown);
        // Only the last path component is shown: a file resolved to notes/day.md appears as
        // day.md.
        const std::filesystem::path file =
            runningNotes.resolvedFileURL(preferences.runningNotesFilePath(), format);
        return WorkspaceOutputDestination::runningNotes(
            QString::fromStdString(file.filename().string()));
    }
    if (preferences.clipboardOnly()) {
        return WorkspaceOutputDestination::clipboard();
    }
    // Without the permissions pasting needs, the clipboard is reported although clipboard-only is
    // off.
    return permissions.summary().isReadyForPaste() ? WorkspaceOutputDestination::pasteAtCursor()
                                                   : WorkspaceOutputDestination::clipboard();
}

QString
ReadinessDiagnosticsSources::fallbackBackendLabel(const DictationEngineReadiness& localEngine) {
    return localEngine.canTranscribe() ? whisperFallbackLabel : noLocalFallbackLabel;
}

// Gathers shared values into locals first, so the setup summary and the returned inputs are built
// from the same model name, readiness, mode and provider.
ReadinessDiagnosticsPresentationSupport::SummaryInputs
ReadinessDiagnosticsSources::summaryInputs(const VelmoraDataUsageSnapshot& storage) const {
    const LocalModelPickerState picker = AppWorkspaceReadiness::localModelPicker(modelManager);
    const DictationEngineReadiness localEngine = AppWorkspaceReadiness::localEngine(modelManager);
    const bool hasUsableLocalModel = localEngine.canTranscribe();
    const std::optional<QString> modelName = localModelName(picker);
    const WorkspaceReadiness readiness = AppWorkspaceReadiness::evaluate(
        {appState, modelManager, permissions, history, installContext});
    const ActiveModeDescription activeMode = ActiveModeDescription::from(modeManager.activeMode());

    const bool localOnly = preferences.localOnlyMode();
    // An absent preference is replaced by the default the settings show. A stored value that does
    // not parse is not replaced here; the parser's result goes to resolve as it is, together with
    // the local-only flag and the usable providers.
    const std::optional<AIProvider> resolvedAIProvider = AIProviderSelection::resolve(
        aiProviderFromRawValue(preferences.defaultAIProvider().value_or(
            QString(AppPreferencesDefaults::defaultAIProviderShown))),
        localOnly, availableAIProviders());
    // The has_value test must come first, as it guards the dereference. With no resolved provider
    // the result is false and health is not asked.
    const bool isAIProviderReady =
        resolvedAIProvider.has_value() && providerHealth.isAvailable(*resolvedAIProvider);

    // Designated initializers must follow the declaration order of the fields, here and in the
    // return below.
    const WorkspaceSetupSummary setupSummary = WorkspaceSetupSummary::evaluate({
        .readiness = readiness,
        .selectedBackend = appState.selectedBackend(),
        .localModelName = modelName,
        .cloudModelName = cloudModelName(appState),
        .activeMode = activeMode,
        .resolvedAIProvider = resolvedAIProvider,
        .isAIProviderReady = isAIProviderReady,
        .outputDestination = outputDestination(),
        .fallbackBackendLabel = fallbackBackendLabel(localEngine),
    });
    // The storage measurement is passed through as given; this method measures nothing itself.
    return {
        .readiness = readiness,
        .setupSummary = setupSummary,
        .permissionSummary = permissions.summary(),
        .hotkeyDisplay = AppPreferences::hotkeyDisplayString(preferences.defaults()),
        .selectedBackend = appState.selectedBackend(),
        .activeOrDownloadedModelName = modelName,
        .hasUsableLocalModel = hasUsableLocalModel,
        .isModelLoaded = modelManager.isModelLoaded(),
        .activeMode = activeMode,
        .resolvedAIProvider = resolvedAIProvider,
        .isAIProviderReady = isAIProviderReady,
        .storageSnapshot = storage,
        .installContext = installContext,
    };
}

// Needs no state beyond summaryInputs, so the inputs can be inspected separately from the wording
// made of them.
ReadinessDiagnosticsSummary
ReadinessDiagnosticsSources::summary(const VelmoraDataUsageSnapshot& storage) const {
    return ReadinessDiagnosticsPresentationSupport::summary(summaryInputs(storage));
}

} // namespace velmora
