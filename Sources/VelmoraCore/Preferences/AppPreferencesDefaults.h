#pragma once

#include <QLatin1StringView>
#include <QtGlobal>

namespace velmora {

// The value in force while a setting's key is absent, named like its key in
// AppPreferencesKeys. AppPreferences applies these in its accessors; code
// that reads a key without an accessor applies the same value. Keys that stay
// absent until written (optional texts, maps) have no entry here; the local
// language-model server's base address is owned by the AI provider
// configuration.
struct AppPreferencesDefaults {
    static constexpr bool showMenuBarIcon = true;
    static constexpr bool showDockIcon = false;
    static constexpr bool openMainWindowOnLaunch = false;
    static constexpr bool localOnlyMode = false;
    static constexpr QLatin1StringView selectedLanguage{"auto"};
    static constexpr bool hasCompletedOnboarding = false;
    static constexpr bool guidedOnboardingVerificationEnabled = true;
    static constexpr bool diagnosticsCollectionEnabled = false;
    static constexpr bool smartModePreviewDismissed = false;
    static constexpr bool modeGuideCollapsed = false;
    static constexpr bool analyticsOptIn = false;
    static constexpr bool dantrelCloudFeatureEnabled = true;

    static constexpr bool silenceAutoStop = false;
    static constexpr double silenceThreshold = 0.02;
    static constexpr double silenceDurationSeconds = 3.0;
    // 0 means no limit.
    static constexpr double maxRecordingDurationSeconds = 0.0;

    static constexpr bool streamingEnabled = false;
    static constexpr bool commitOnceStreaming = false;
    static constexpr bool diarizationEnabled = false;
    // What the engine settings show while "selectedBackend" is absent.
    static constexpr QLatin1StringView selectedBackendShown{"Local (whisper.cpp)"};

    static constexpr double whisperTemperature = 0.0;
    // 0 means greedy decoding.
    static constexpr qint64 whisperBeamSize = 0;
    static constexpr double whisperEntropyThreshold = 2.4;

    static constexpr bool autoLearnVocabulary = false;
    static constexpr bool removeFillerWords = false;
    static constexpr bool autoCapitalize = true;
    static constexpr bool autoPunctuate = true;
    static constexpr bool smartCapitalization = true;
    static constexpr QLatin1StringView outputFormat{"plain"};
    static constexpr bool clipboardOnly = false;
    static constexpr bool autoPasteAfterTranscription = true;
    static constexpr double textInsertionDelayMilliseconds = 50.0;
    static constexpr bool restoreClipboardAfterPaste = true;

    static constexpr bool runningNotesEnabled = false;
    static constexpr QLatin1StringView runningNotesFormat{"markdown"};
    static constexpr bool translationEnabled = false;
    static constexpr QLatin1StringView translationTargetLanguage{"en"};
    // What the AI settings and readiness views show while "defaultAIProvider"
    // is absent.
    static constexpr QLatin1StringView defaultAIProviderShown{"OpenAI"};
    static constexpr bool automaticAppProfiles = true;
    static constexpr bool perAppModeEnabled = false;

    // Platform key codes and modifier masks: the recording hotkey is
    // Option-Space, the command-mode hotkey Command-Option-C.
    static constexpr qint64 hotkeyKeyCode = 49;
    static constexpr qint64 hotkeyModifiers = 524288;
    static constexpr qint64 commandModeKeyCode = 8;
    static constexpr qint64 commandModeModifiers = 1572864;

    static constexpr bool externalURLRecordingEnabled = false;
    static constexpr bool showPillDuringRecording = true;
    static constexpr bool playSoundOnComplete = true;
    static constexpr bool notificationsEnabled = true;
    static constexpr bool notificationPreviewEnabled = false;
    static constexpr bool watchFolderEnabled = false;

    static constexpr qint64 retainedRecordingsStorageLimitMB = 500;
    static constexpr qint64 meetingAssetsStorageLimitMB = 10000;
};

} // namespace velmora
