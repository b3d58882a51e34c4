#pragma once

#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsPresentationSupport.h"
#include "VelmoraCore/Presentation/WorkspaceOutputDestination.h"
#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>

#include <set>

namespace velmora {

class AIEnhancementProviderHealth;
class APIKeyManager;
class AppState;
class ModeManager;
class PermissionsManager;
class RunningNotesStore;
class TranscriptionHistoryManager;
class WhisperModelManager;

// What the diagnostics page judges the dictation setup by, read from the
// objects that publish it: the permissions, the install, the engine and its
// models, the active mode, the language-model providers with their keys and
// health, where finished text goes, and a storage measurement made
// elsewhere. Everything is read again on each call.
struct ReadinessDiagnosticsSources {
    static inline const QString noLocalFallbackLabel = QStringLiteral("No local fallback yet");
    static inline const QString whisperFallbackLabel = QStringLiteral("Whisper");

    const AppState& appState;
    const WhisperModelManager& modelManager;
    const PermissionsManager& permissions;
    const ModeManager& modeManager;
    const TranscriptionHistoryManager& history;
    // The settings read: local-only mode, the default provider, the output
    // destination and the hotkey.
    AppPreferences preferences;
    const APIKeyManager& apiKeys;
    AIEnhancementProviderHealth& providerHealth;
    const RunningNotesStore& runningNotes;
    const AppInstallContext& installContext;

    // The local server always; with local-only mode off, also every provider
    // whose stored key is not empty (each key read once).
    std::set<AIProvider> availableAIProviders() const;
    // Running notes first, then clipboard-only, then insertion when paste is
    // possible, else the clipboard.
    WorkspaceOutputDestination outputDestination() const;
    // Linux has no platform recognizer, so the fallback is Whisper once
    // its readiness says it can transcribe.
    static QString fallbackBackendLabel(const DictationEngineReadiness& localEngine);

    ReadinessDiagnosticsPresentationSupport::SummaryInputs
    summaryInputs(const VelmoraDataUsageSnapshot& storage) const;
    ReadinessDiagnosticsSummary summary(const VelmoraDataUsageSnapshot& storage) const;
};

} // namespace velmora
