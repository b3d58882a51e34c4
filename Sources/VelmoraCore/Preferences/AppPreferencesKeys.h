/*
 * Supplies the fixed strings under which settings are stored, as compile-time constants that need
 * no instance and hold no state. AppPreferences reaches them through its Keys alias, and a write
 * makes the store emit valueChanged with the key that was written. AppPreferencesDefaults holds
 * the values for absent keys, but some settings have no entry there, and a few entries add a
 * suffix for a unit or for display. The views point at string literals, so they stay valid for the
 * whole run.
 */
#pragma once

#include <QLatin1StringView>

namespace velmora {

// The catalogue of setting keys. Each constant's name is its key string; the
// strings are a stored format and never change. Views and services that bind
// a key directly take it from here.
struct AppPreferencesKeys {
    static constexpr QLatin1StringView showMenuBarIcon{"showMenuBarIcon"};
    static constexpr QLatin1StringView showDockIcon{"showDockIcon"};
    static constexpr QLatin1StringView openMainWindowOnLaunch{"openMainWindowOnLaunch"};
    static constexpr QLatin1StringView localOnlyMode{"localOnlyMode"};
    static constexpr QLatin1StringView selectedLanguage{"selectedLanguage"};
    static constexpr QLatin1StringView hasCompletedOnboarding{"hasCompletedOnboarding"};
    // Has no default: until it is written, the accessor returns an empty optional.
    static constexpr QLatin1StringView onboardedProductSeries{"onboardedProductSeries"};
    static constexpr QLatin1StringView guidedOnboardingVerificationEnabled{
        "guidedOnboardingVerificationEnabled"};
    static constexpr QLatin1StringView diagnosticsCollectionEnabled{"diagnosticsCollectionEnabled"};
    static constexpr QLatin1StringView smartModePreviewDismissed{"smartModePreviewDismissed"};
    static constexpr QLatin1StringView modeGuideCollapsed{"modeGuideCollapsed"};
    static constexpr QLatin1StringView analyticsOptIn{"analyticsOptIn"};
    // The accessor creates and stores this value on first read, so that read is also a write and
    // emits valueChanged.
    static constexpr QLatin1StringView analyticsAnonymousID{"analyticsAnonymousID"};
    static constexpr QLatin1StringView dantrelCloudFeatureEnabled{"dantrelCloudFeatureEnabled"};
    static constexpr QLatin1StringView dantrelDeviceID{"dantrelDeviceID"};
    static constexpr QLatin1StringView audioSourceConfigurations{"audioSourceConfigurations"};
    // Legacy device number kept as text, used for dictation when audioSourceConfigurations has no
    // entry for it. "+7" reads as 7, while "4294967296" is one past the 32-bit range and reads as
    // none.
    static constexpr QLatin1StringView selectedAudioDevice{"selectedAudioDevice"};
    static constexpr QLatin1StringView silenceAutoStop{"silenceAutoStop"};
    static constexpr QLatin1StringView silenceThreshold{"silenceThreshold"};
    // Counted in seconds; the default is silenceDurationSeconds, 3.0.
    static constexpr QLatin1StringView silenceDuration{"silenceDuration"};
    static constexpr QLatin1StringView maxRecordingDuration{"maxRecordingDuration"};
    static constexpr QLatin1StringView streamingEnabled{"streamingEnabled"};
    // The accessor is named commitOnceStreamingEnabled, but the stored key has no such ending.
    static constexpr QLatin1StringView commitOnceStreaming{"commitOnceStreaming"};
    static constexpr QLatin1StringView diarizationEnabled{"diarizationEnabled"};
    static constexpr QLatin1StringView transcriptionEnginePreference{
        "transcriptionEnginePreference"};
    // While this is absent the accessor returns none, yet the engine settings show "Local
    // (whisper.cpp)"; the shown text does not mean that a value is stored.
    static constexpr QLatin1StringView selectedBackend{"selectedBackend"};
    static constexpr QLatin1StringView selectedCloudModels{"selectedCloudModels"};
    static constexpr QLatin1StringView activeWhisperModelId{"activeWhisperModelId"};
    static constexpr QLatin1StringView whisperTemperature{"whisperTemperature"};
    static constexpr QLatin1StringView whisperBeamSize{"whisperBeamSize"};
    static constexpr QLatin1StringView whisperEntropyThreshold{"whisperEntropyThreshold"};
    static constexpr QLatin1StringView autoLearnVocabulary{"autoLearnVocabulary"};
    static constexpr QLatin1StringView customReplacements{"customReplacements"};
    static constexpr QLatin1StringView removeFillerWords{"removeFillerWords"};
    static constexpr QLatin1StringView autoCapitalize{"autoCapitalize"};
    static constexpr QLatin1StringView autoPunctuate{"autoPunctuate"};
    static constexpr QLatin1StringView smartCapitalization{"smartCapitalization"};
    static constexpr QLatin1StringView outputFormat{"outputFormat"};
    static constexpr QLatin1StringView clipboardOnly{"clipboardOnly"};
    static constexpr QLatin1StringView autoPasteAfterTranscription{"autoPasteAfterTranscription"};
    static constexpr QLatin1StringView textInsertionMethod{"textInsertionMethod"};
    // Counted in milliseconds, unlike the two recording durations, which are in seconds.
    static constexpr QLatin1StringView textInsertionDelay{"textInsertionDelay"};
    static constexpr QLatin1StringView restoreClipboardAfterPaste{"restoreClipboardAfterPaste"};
    static constexpr QLatin1StringView runningNotesEnabled{"runningNotesEnabled"};
    static constexpr QLatin1StringView runningNotesFilePath{"runningNotesFilePath"};
    static constexpr QLatin1StringView runningNotesFormat{"runningNotesFormat"};
    static constexpr QLatin1StringView translationEnabled{"translationEnabled"};
    static constexpr QLatin1StringView translationTargetLanguage{"translationTargetLanguage"};
    static constexpr QLatin1StringView defaultAIProvider{"defaultAIProvider"};
    static constexpr QLatin1StringView automaticAppProfiles{"automaticAppProfiles"};
    static constexpr QLatin1StringView perAppModeEnabled{"perAppModeEnabled"};
    static constexpr QLatin1StringView modeShortcuts{"modeShortcuts"};
    static constexpr QLatin1StringView ollamaBaseURL{"ollamaBaseURL"};
    static constexpr QLatin1StringView ollamaSelectedModel{"ollamaSelectedModel"};
    // Storing an empty map removes this key, whereas an emptied audioSourceConfigurations stays as
    // an empty object.
    static constexpr QLatin1StringView cloudProviderConsentAcknowledgements{
        "cloudProviderConsentAcknowledgements"};
    // Read together with hotkeyModifiers to form one chord; with nothing stored, the defaults 49
    // and 524288 give Alt+Space.
    static constexpr QLatin1StringView hotkeyKeyCode{"hotkeyKeyCode"};
    static constexpr QLatin1StringView hotkeyModifiers{"hotkeyModifiers"};
    static constexpr QLatin1StringView hotkeyInteractionBehavior{"hotkeyInteractionBehavior"};
    // Legacy setting, consulted only when hotkeyInteractionBehavior has no stored behaviour, so it
    // must stay readable for stores that hold nothing newer.
    static constexpr QLatin1StringView recordingMode{"recordingMode"};
    static constexpr QLatin1StringView commandModeKeyCode{"commandModeKeyCode"};
    static constexpr QLatin1StringView commandModeModifiers{"commandModeModifiers"};
    static constexpr QLatin1StringView workflowShortcuts{"workflowShortcuts"};
    static constexpr QLatin1StringView workspaceShortcuts{"workspaceShortcuts"};
    static constexpr QLatin1StringView historyShortcuts{"historyShortcuts"};
    static constexpr QLatin1StringView interfaceShortcuts{"interfaceShortcuts"};
    static constexpr QLatin1StringView externalURLRecordingEnabled{"externalURLRecordingEnabled"};
    static constexpr QLatin1StringView showPillDuringRecording{"showPillDuringRecording"};
    static constexpr QLatin1StringView recordingDisplayStyle{"recordingDisplayStyle"};
    static constexpr QLatin1StringView playSoundOnComplete{"playSoundOnComplete"};
    static constexpr QLatin1StringView notificationsEnabled{"notificationsEnabled"};
    static constexpr QLatin1StringView notificationPreviewEnabled{"notificationPreviewEnabled"};
    static constexpr QLatin1StringView watchFolderEnabled{"watchFolderEnabled"};
    static constexpr QLatin1StringView watchFolderPath{"watchFolderPath"};
    // Decimal megabytes: the default 500 becomes 500,000,000 bytes, and 0 or a negative number
    // means no limit.
    static constexpr QLatin1StringView retainedRecordingsStorageLimitMB{
        "retainedRecordingsStorageLimitMB"};
    // The default 10000 becomes 10,000,000,000 bytes, which is beyond 32 bits, so byte counts need
    // qint64. Above 9,223,372,036,854 MB the product no longer fits there either, and the byte
    // limit reads as none.
    static constexpr QLatin1StringView meetingAssetsStorageLimitMB{"meetingAssetsStorageLimitMB"};
};

} // namespace velmora
