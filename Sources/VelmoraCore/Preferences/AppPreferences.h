#pragma once

#include "VelmoraCore/Contracts/Audio/AudioCaptureIntent.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"
#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"
#include "VelmoraCore/Preferences/TextInsertionMethod.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Typed access to the settings in a UserDefaultsStore. Holds nothing but the
// store: every accessor reads or writes the store when it is called, so any
// two AppPreferences over the same store agree, and copies are cheap. Absent
// or wrongly typed values read as the setting's default; no accessor fails.
// Usable from any thread.
//
// Every write emits UserDefaultsStore::valueChanged once, with the key
// written; connect to defaults() to follow changes.
class AppPreferences {
public:
    using Keys = AppPreferencesKeys;
    using StringMap = QMap<QString, QString>;
    using IntegerMap = QMap<QString, qint64>;

    explicit AppPreferences(std::shared_ptr<UserDefaultsStore> defaults);

    // The preferences over the application's own store.
    static AppPreferences shared();

    UserDefaultsStore& defaults() const { return *defaults_; }
    const std::shared_ptr<UserDefaultsStore>& defaultsPointer() const { return defaults_; }

    // Launch, menu bar and taskbar.
    bool showMenuBarIcon() const;
    void setShowMenuBarIcon(bool value) const;
    bool showDockIcon() const;
    void setShowDockIcon(bool value) const;
    bool openMainWindowOnLaunch() const;
    void setOpenMainWindowOnLaunch(bool value) const;

    // Engines and languages.
    bool localOnlyMode() const;
    void setLocalOnlyMode(bool value) const;
    QString selectedLanguage() const;
    void setSelectedLanguage(const QString& value) const;
    // Raw values; callers parse them and decide what an unknown value means.
    std::optional<QString> transcriptionEnginePreference() const;
    void setTranscriptionEnginePreference(const std::optional<QString>& value) const;
    std::optional<QString> selectedBackend() const;
    void setSelectedBackend(const std::optional<QString>& value) const;
    // Cloud provider raw value to chosen model identifier.
    StringMap selectedCloudModels() const;
    void setSelectedCloudModels(const StringMap& value) const;
    void updateSelectedCloudModels(const std::function<void(StringMap&)>& change) const;
    bool streamingEnabled() const;
    void setStreamingEnabled(bool value) const;
    bool commitOnceStreamingEnabled() const;
    void setCommitOnceStreamingEnabled(bool value) const;
    bool diarizationEnabled() const;
    void setDiarizationEnabled(bool value) const;

    // Onboarding.
    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool value) const;
    std::optional<QString> onboardedProductSeries() const;
    void setOnboardedProductSeries(const std::optional<QString>& value) const;
    bool guidedOnboardingVerificationEnabled() const;
    void setGuidedOnboardingVerificationEnabled(bool value) const;

    // Diagnostics, analytics and the maker's service.
    bool diagnosticsCollectionEnabled() const;
    void setDiagnosticsCollectionEnabled(bool value) const;
    bool analyticsOptIn() const;
    void setAnalyticsOptIn(bool value) const;
    // Created and stored on first read: an upper-case UUID text.
    QString analyticsAnonymousID() const;
    bool dantrelCloudFeatureEnabled() const;
    void setDantrelCloudFeatureEnabled(bool value) const;
    QString dantrelDeviceID() const;

    // Output and insertion.
    bool smartCapitalization() const;
    void setSmartCapitalization(bool value) const;
    QString outputFormat() const;
    void setOutputFormat(const QString& value) const;
    bool clipboardOnly() const;
    void setClipboardOnly(bool value) const;
    bool autoPasteAfterTranscription() const;
    void setAutoPasteAfterTranscription(bool value) const;
    TextInsertionMethod textInsertionMethod() const;
    void setTextInsertionMethod(TextInsertionMethod value) const;
    bool restoreClipboardAfterPaste() const;
    void setRestoreClipboardAfterPaste(bool value) const;
    bool runningNotesEnabled() const;
    void setRunningNotesEnabled(bool value) const;
    // None means the default running-notes file.
    std::optional<QString> runningNotesFilePath() const;
    void setRunningNotesFilePath(const std::optional<QString>& value) const;
    QString runningNotesFormat() const;
    void setRunningNotesFormat(const QString& value) const;
    bool translationEnabled() const;
    void setTranslationEnabled(bool value) const;
    QString translationTargetLanguage() const;
    void setTranslationTargetLanguage(const QString& value) const;

    // Language models.
    // Raw value of the default provider; callers parse it.
    std::optional<QString> defaultAIProvider() const;
    void setDefaultAIProvider(const std::optional<QString>& value) const;
    bool automaticAppProfiles() const;
    void setAutomaticAppProfiles(bool value) const;
    // Consent key ("<provider>::<content type>") to the acknowledged
    // disclosure version. Storing an empty map removes the key.
    IntegerMap cloudProviderConsentAcknowledgements() const;
    void setCloudProviderConsentAcknowledgements(const IntegerMap& value) const;
    void updateCloudProviderConsentAcknowledgements(
        const std::function<void(IntegerMap&)>& change) const;

    // Hotkey, recording display and notifications.
    // The stored behaviour; without one, the legacy "recordingMode" decides.
    HotkeyInteractionBehavior hotkeyInteractionBehavior() const;
    void setHotkeyInteractionBehavior(HotkeyInteractionBehavior value) const;
    bool externalURLRecordingEnabled() const;
    void setExternalURLRecordingEnabled(bool value) const;
    // Whether the recording pill shows while recording; a stored value that
    // is no Boolean reads as the default (true).
    bool showPillDuringRecording() const;
    void setShowPillDuringRecording(bool value) const;
    RecordingDisplayStyle recordingDisplayStyle() const;
    void setRecordingDisplayStyle(RecordingDisplayStyle value) const;
    bool notificationPreviewEnabled() const;
    void setNotificationPreviewEnabled(bool value) const;

    // Storage limits, in decimal megabytes; below 1 means no limit.
    qint64 retainedRecordingsStorageLimitMB() const;
    void setRetainedRecordingsStorageLimitMB(qint64 value) const;
    qint64 meetingAssetsStorageLimitMB() const;
    void setMeetingAssetsStorageLimitMB(qint64 value) const;
    // The limits in bytes (1 MB = 1,000,000 bytes); none when there is no
    // limit, or when the byte count would not fit in 64 bits.
    std::optional<qint64> retainedRecordingStorageLimitBytes() const;
    std::optional<qint64> meetingAssetStorageLimitBytes() const;

    // Stored audio sources and the recording hotkey's texts.
    // The input source of a capture purpose. Without a stored entry,
    // dictation falls back to the device number under the legacy
    // "selectedAudioDevice", and every purpose to its default configuration.
    // A stored map that cannot be read counts as empty (and is logged).
    AudioSourceConfiguration audioSourceConfiguration(AudioCaptureIntent intent) const;
    // Stores the configuration under the purpose (its own intent field is
    // not compared). For dictation, "selectedAudioDevice" follows: the
    // source's device number, or removed without one.
    void setAudioSourceConfiguration(const AudioSourceConfiguration& configuration,
                                     AudioCaptureIntent intent) const;
    // Removes the purpose's entry (an emptied map stays as an empty object);
    // for dictation also "selectedAudioDevice".
    void clearAudioSourceConfiguration(AudioCaptureIntent intent) const;
    // The stored "selectedAudioDevice" text as a device number: decimal digits
    // after an optional "+", at most 4,294,967,295; none for anything else.
    static std::optional<quint32> selectedAudioDeviceID(const std::optional<QString>& storedValue);
    // The recording hotkey as every surface shows a chord
    // (ShortcutChordLabel): "Alt+Space" with nothing stored, "Shift+Super+R",
    // "Right Super" for a modifier key alone. Over the given store.
    static QString hotkeyDisplayString(const UserDefaultsStore& defaults);
    // The hotkey where a sentence spells it out; the same text, so a chord
    // reads alike wherever it appears.
    static QString hotkeyDisplayPhrase(const UserDefaultsStore& defaults);

private:
    // The stored recording hotkey, Alt and Space where nothing is stored.
    struct StoredHotkey {
        qint64 keyCode = 0;
        quint64 modifiers = 0;
    };
    static StoredHotkey storedHotkey(const UserDefaultsStore& defaults);
    using AudioSourceMap = QMap<QString, AudioSourceConfiguration>;
    AudioSourceMap audioSourceConfigurations() const;
    void setAudioSourceConfigurations(const AudioSourceMap& configurations) const;

    bool booleanOr(QLatin1StringView key, bool fallback) const;
    QString stringOr(QLatin1StringView key, QLatin1StringView fallback) const;
    qint64 integerOr(QLatin1StringView key, qint64 fallback) const;
    std::optional<QString> optionalString(QLatin1StringView key) const;
    void setOptionalString(QLatin1StringView key, const std::optional<QString>& value) const;
    QString identifierCreatedOnFirstRead(QLatin1StringView key) const;

    std::shared_ptr<UserDefaultsStore> defaults_;
};

} // namespace velmora
