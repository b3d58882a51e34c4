#include "AppPreferences.h"

#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/JsonValueSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(preferencesLog, "com.dantrel.AppPreferences")

using Defaults = AppPreferencesDefaults;
using Keys = AppPreferencesKeys;

std::optional<QString> stringEntry(const QJsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Decodes the JSON object held in data, each of whose values must be of the
// kind entry accepts; on failure describes what is wrong in error.
template <typename Value, typename DecodeEntry>
std::optional<QMap<QString, Value>> decodeJsonMap(const QByteArray& data, DecodeEntry entry,
                                                  const QString& expectedKind, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("the data is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    QMap<QString, Value> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<Value> value = entry(it.value());
        if (!value) {
            error = QStringLiteral("the value for \"%1\" is not %2").arg(it.key(), expectedKind);
            return std::nullopt;
        }
        map.insert(it.key(), *value);
    }
    return map;
}

template <typename Value, typename DecodeEntry>
QMap<QString, Value> readJsonMap(const UserDefaultsStore& store, QLatin1StringView key,
                                 DecodeEntry entry, const QString& expectedKind,
                                 const char* failureMessage) {
    const std::optional<QByteArray> data = store.data(key);
    if (!data) {
        return {};
    }
    QString error;
    std::optional<QMap<QString, Value>> map =
        decodeJsonMap<Value>(*data, entry, expectedKind, error);
    if (!map) {
        qCCritical(preferencesLog).noquote() << QString::fromLatin1(failureMessage).arg(error);
        return {};
    }
    return std::move(*map);
}

template <typename Value>
QByteArray encodeJsonMap(const QMap<QString, Value>& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<qint64> megabytesToBytes(qint64 megabytes) {
    constexpr qint64 bytesPerMegabyte = 1'000'000;
    if (megabytes < 1 || megabytes > std::numeric_limits<qint64>::max() / bytesPerMegabyte) {
        return std::nullopt;
    }
    return megabytes * bytesPerMegabyte;
}

QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

AppPreferences::AppPreferences(std::shared_ptr<UserDefaultsStore> defaults)
    : defaults_(std::move(defaults)) {}

AppPreferences AppPreferences::shared() {
    return RootInstance<AppPreferences>::installed("AppPreferences");
}

// Stored forms.

bool AppPreferences::booleanOr(QLatin1StringView key, bool fallback) const {
    const QVariant value = defaults_->object(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QString AppPreferences::stringOr(QLatin1StringView key, QLatin1StringView fallback) const {
    return defaults_->string(key).value_or(fallback);
}

qint64 AppPreferences::integerOr(QLatin1StringView key, qint64 fallback) const {
    const QVariant value = defaults_->object(key);
    return value.typeId() == QMetaType::LongLong ? value.toLongLong() : fallback;
}

std::optional<QString> AppPreferences::optionalString(QLatin1StringView key) const {
    return defaults_->string(key);
}

void AppPreferences::setOptionalString(QLatin1StringView key,
                                       const std::optional<QString>& value) const {
    if (value) {
        defaults_->setString(key, *value);
    } else {
        defaults_->removeObject(key);
    }
}

QString AppPreferences::identifierCreatedOnFirstRead(QLatin1StringView key) const {
    return defaults_->stringStoringIfAbsent(key, newIdentifier);
}

// Launch, menu bar and taskbar.

bool AppPreferences::showMenuBarIcon() const {
    return booleanOr(Keys::showMenuBarIcon, Defaults::showMenuBarIcon);
}

void AppPreferences::setShowMenuBarIcon(bool value) const {
    defaults_->setBoolean(Keys::showMenuBarIcon, value);
}

bool AppPreferences::showDockIcon() const {
    return booleanOr(Keys::showDockIcon, Defaults::showDockIcon);
}

void AppPreferences::setShowDockIcon(bool value) const {
    defaults_->setBoolean(Keys::showDockIcon, value);
}

bool AppPreferences::openMainWindowOnLaunch() const {
    return booleanOr(Keys::openMainWindowOnLaunch, Defaults::openMainWindowOnLaunch);
}

void AppPreferences::setOpenMainWindowOnLaunch(bool value) const {
    defaults_->setBoolean(Keys::openMainWindowOnLaunch, value);
}

// Engines and languages.

bool AppPreferences::localOnlyMode() const {
    return booleanOr(Keys::localOnlyMode, Defaults::localOnlyMode);
}

void AppPreferences::setLocalOnlyMode(bool value) const {
    defaults_->setBoolean(Keys::localOnlyMode, value);
}

QString AppPreferences::selectedLanguage() const {
    return stringOr(Keys::selectedLanguage, Defaults::selectedLanguage);
}

void AppPreferences::setSelectedLanguage(const QString& value) const {
    defaults_->setString(Keys::selectedLanguage, value);
}

std::optional<QString> AppPreferences::transcriptionEnginePreference() const {
    return optionalString(Keys::transcriptionEnginePreference);
}

void AppPreferences::setTranscriptionEnginePreference(const std::optional<QString>& value) const {
    setOptionalString(Keys::transcriptionEnginePreference, value);
}

std::optional<QString> AppPreferences::selectedBackend() const {
    return optionalString(Keys::selectedBackend);
}

void AppPreferences::setSelectedBackend(const std::optional<QString>& value) const {
    setOptionalString(Keys::selectedBackend, value);
}

AppPreferences::StringMap AppPreferences::selectedCloudModels() const {
    return readJsonMap<QString>(*defaults_, Keys::selectedCloudModels, stringEntry,
                                QStringLiteral("a string"),
                                "Failed to decode cloud model selections: %1");
}

void AppPreferences::setSelectedCloudModels(const StringMap& value) const {
    defaults_->setData(Keys::selectedCloudModels, encodeJsonMap(value));
}

void AppPreferences::updateSelectedCloudModels(
    const std::function<void(StringMap&)>& change) const {
    StringMap models = selectedCloudModels();
    change(models);
    setSelectedCloudModels(models);
}

bool AppPreferences::streamingEnabled() const {
    return defaults_->boolean(Keys::streamingEnabled);
}

void AppPreferences::setStreamingEnabled(bool value) const {
    defaults_->setBoolean(Keys::streamingEnabled, value);
}

bool AppPreferences::commitOnceStreamingEnabled() const {
    return defaults_->boolean(Keys::commitOnceStreaming);
}

void AppPreferences::setCommitOnceStreamingEnabled(bool value) const {
    defaults_->setBoolean(Keys::commitOnceStreaming, value);
}

bool AppPreferences::diarizationEnabled() const {
    return defaults_->boolean(Keys::diarizationEnabled);
}

void AppPreferences::setDiarizationEnabled(bool value) const {
    defaults_->setBoolean(Keys::diarizationEnabled, value);
}

// Onboarding.

bool AppPreferences::hasCompletedOnboarding() const {
    return booleanOr(Keys::hasCompletedOnboarding, Defaults::hasCompletedOnboarding);
}

void AppPreferences::setHasCompletedOnboarding(bool value) const {
    defaults_->setBoolean(Keys::hasCompletedOnboarding, value);
}

std::optional<QString> AppPreferences::onboardedProductSeries() const {
    return optionalString(Keys::onboardedProductSeries);
}

void AppPreferences::setOnboardedProductSeries(const std::optional<QString>& value) const {
    setOptionalString(Keys::onboardedProductSeries, value);
}

bool AppPreferences::guidedOnboardingVerificationEnabled() const {
    return booleanOr(Keys::guidedOnboardingVerificationEnabled,
                     Defaults::guidedOnboardingVerificationEnabled);
}

void AppPreferences::setGuidedOnboardingVerificationEnabled(bool value) const {
    defaults_->setBoolean(Keys::guidedOnboardingVerificationEnabled, value);
}

// Diagnostics, analytics and the maker's service.

bool AppPreferences::diagnosticsCollectionEnabled() const {
    return booleanOr(Keys::diagnosticsCollectionEnabled, Defaults::diagnosticsCollectionEnabled);
}

void AppPreferences::setDiagnosticsCollectionEnabled(bool value) const {
    defaults_->setBoolean(Keys::diagnosticsCollectionEnabled, value);
}

bool AppPreferences::analyticsOptIn() const {
    return booleanOr(Keys::analyticsOptIn, Defaults::analyticsOptIn);
}

void AppPreferences::setAnalyticsOptIn(bool value) const {
    defaults_->setBoolean(Keys::analyticsOptIn, value);
}

QString AppPreferences::analyticsAnonymousID() const {
    return identifierCreatedOnFirstRead(Keys::analyticsAnonymousID);
}

bool AppPreferences::dantrelCloudFeatureEnabled() const {
    return booleanOr(Keys::dantrelCloudFeatureEnabled, Defaults::dantrelCloudFeatureEnabled);
}

void AppPreferences::setDantrelCloudFeatureEnabled(bool value) const {
    defaults_->setBoolean(Keys::dantrelCloudFeatureEnabled, value);
}

QString AppPreferences::dantrelDeviceID() const {
    return identifierCreatedOnFirstRead(Keys::dantrelDeviceID);
}

// Output and insertion.

bool AppPreferences::smartCapitalization() const {
    return booleanOr(Keys::smartCapitalization, Defaults::smartCapitalization);
}

void AppPreferences::setSmartCapitalization(bool value) const {
    defaults_->setBoolean(Keys::smartCapitalization, value);
}

QString AppPreferences::outputFormat() const {
    return stringOr(Keys::outputFormat, Defaults::outputFormat);
}

void AppPreferences::setOutputFormat(const QString& value) const {
    defaults_->setString(Keys::outputFormat, value);
}

bool AppPreferences::clipboardOnly() const {
    return defaults_->boolean(Keys::clipboardOnly);
}

void AppPreferences::setClipboardOnly(bool value) const {
    defaults_->setBoolean(Keys::clipboardOnly, value);
}

bool AppPreferences::autoPasteAfterTranscription() const {
    return booleanOr(Keys::autoPasteAfterTranscription, Defaults::autoPasteAfterTranscription);
}

void AppPreferences::setAutoPasteAfterTranscription(bool value) const {
    defaults_->setBoolean(Keys::autoPasteAfterTranscription, value);
}

TextInsertionMethod AppPreferences::textInsertionMethod() const {
    return textInsertionMethodFromRawValue(
               optionalString(Keys::textInsertionMethod).value_or(QString()))
        .value_or(TextInsertionMethod::automatic);
}

void AppPreferences::setTextInsertionMethod(TextInsertionMethod value) const {
    defaults_->setString(Keys::textInsertionMethod, toRawValue(value));
}

bool AppPreferences::restoreClipboardAfterPaste() const {
    return booleanOr(Keys::restoreClipboardAfterPaste, Defaults::restoreClipboardAfterPaste);
}

void AppPreferences::setRestoreClipboardAfterPaste(bool value) const {
    defaults_->setBoolean(Keys::restoreClipboardAfterPaste, value);
}

bool AppPreferences::runningNotesEnabled() const {
    return booleanOr(Keys::runningNotesEnabled, Defaults::runningNotesEnabled);
}

void AppPreferences::setRunningNotesEnabled(bool value) const {
    defaults_->setBoolean(Keys::runningNotesEnabled, value);
}

std::optional<QString> AppPreferences::runningNotesFilePath() const {
    return optionalString(Keys::runningNotesFilePath);
}

void AppPreferences::setRunningNotesFilePath(const std::optional<QString>& value) const {
    setOptionalString(Keys::runningNotesFilePath, value);
}

QString AppPreferences::runningNotesFormat() const {
    return stringOr(Keys::runningNotesFormat, Defaults::runningNotesFormat);
}

void AppPreferences::setRunningNotesFormat(const QString& value) const {
    defaults_->setString(Keys::runningNotesFormat, value);
}

bool AppPreferences::translationEnabled() const {
    return defaults_->boolean(Keys::translationEnabled);
}

void AppPreferences::setTranslationEnabled(bool value) const {
    defaults_->setBoolean(Keys::translationEnabled, value);
}

QString AppPreferences::translationTargetLanguage() const {
    return stringOr(Keys::translationTargetLanguage, Defaults::translationTargetLanguage);
}

void AppPreferences::setTranslationTargetLanguage(const QString& value) const {
    defaults_->setString(Keys::translationTargetLanguage, value);
}

// Language models.

std::optional<QString> AppPreferences::defaultAIProvider() const {
    return optionalString(Keys::defaultAIProvider);
}

void AppPreferences::setDefaultAIProvider(const std::optional<QString>& value) const {
    setOptionalString(Keys::defaultAIProvider, value);
}

bool AppPreferences::automaticAppProfiles() const {
    return booleanOr(Keys::automaticAppProfiles, Defaults::automaticAppProfiles);
}

void AppPreferences::setAutomaticAppProfiles(bool value) const {
    defaults_->setBoolean(Keys::automaticAppProfiles, value);
}

AppPreferences::IntegerMap AppPreferences::cloudProviderConsentAcknowledgements() const {
    return readJsonMap<qint64>(*defaults_, Keys::cloudProviderConsentAcknowledgements,
                               JsonValueSupport::wholeNumber, QStringLiteral("an integer"),
                               "Failed to decode cloud provider consent acknowledgements: %1");
}

void AppPreferences::setCloudProviderConsentAcknowledgements(const IntegerMap& value) const {
    if (value.isEmpty()) {
        defaults_->removeObject(Keys::cloudProviderConsentAcknowledgements);
    } else {
        defaults_->setData(Keys::cloudProviderConsentAcknowledgements, encodeJsonMap(value));
    }
}

void AppPreferences::updateCloudProviderConsentAcknowledgements(
    const std::function<void(IntegerMap&)>& change) const {
    IntegerMap acknowledgements = cloudProviderConsentAcknowledgements();
    change(acknowledgements);
    setCloudProviderConsentAcknowledgements(acknowledgements);
}

// Hotkey, recording display and notifications.

HotkeyInteractionBehavior AppPreferences::hotkeyInteractionBehavior() const {
    if (const std::optional<QString> stored = optionalString(Keys::hotkeyInteractionBehavior)) {
        if (const auto behavior = hotkeyInteractionBehaviorFromRawValue(*stored)) {
            return *behavior;
        }
    }
    return hotkeyInteractionBehaviorFromLegacyRecordingMode(optionalString(Keys::recordingMode));
}

void AppPreferences::setHotkeyInteractionBehavior(HotkeyInteractionBehavior value) const {
    defaults_->setString(Keys::hotkeyInteractionBehavior, toRawValue(value));
}

bool AppPreferences::externalURLRecordingEnabled() const {
    return booleanOr(Keys::externalURLRecordingEnabled, Defaults::externalURLRecordingEnabled);
}

void AppPreferences::setExternalURLRecordingEnabled(bool value) const {
    defaults_->setBoolean(Keys::externalURLRecordingEnabled, value);
}

bool AppPreferences::showPillDuringRecording() const {
    return booleanOr(Keys::showPillDuringRecording, Defaults::showPillDuringRecording);
}

void AppPreferences::setShowPillDuringRecording(bool value) const {
    defaults_->setBoolean(Keys::showPillDuringRecording, value);
}

RecordingDisplayStyle AppPreferences::recordingDisplayStyle() const {
    return recordingDisplayStyleFromRawValue(
               optionalString(Keys::recordingDisplayStyle).value_or(QString()))
        .value_or(RecordingDisplayStyle::panel);
}

void AppPreferences::setRecordingDisplayStyle(RecordingDisplayStyle value) const {
    defaults_->setString(Keys::recordingDisplayStyle, toRawValue(value));
}

bool AppPreferences::notificationPreviewEnabled() const {
    return booleanOr(Keys::notificationPreviewEnabled, Defaults::notificationPreviewEnabled);
}

void AppPreferences::setNotificationPreviewEnabled(bool value) const {
    defaults_->setBoolean(Keys::notificationPreviewEnabled, value);
}

// Storage limits.

qint64 AppPreferences::retainedRecordingsStorageLimitMB() const {
    return integerOr(Keys::retainedRecordingsStorageLimitMB,
                     Defaults::retainedRecordingsStorageLimitMB);
}

void AppPreferences::setRetainedRecordingsStorageLimitMB(qint64 value) const {
    defaults_->setInteger(Keys::retainedRecordingsStorageLimitMB, value);
}

qint64 AppPreferences::meetingAssetsStorageLimitMB() const {
    return integerOr(Keys::meetingAssetsStorageLimitMB, Defaults::meetingAssetsStorageLimitMB);
}

void AppPreferences::setMeetingAssetsStorageLimitMB(qint64 value) const {
    defaults_->setInteger(Keys::meetingAssetsStorageLimitMB, value);
}

std::optional<qint64> AppPreferences::retainedRecordingStorageLimitBytes() const {
    return megabytesToBytes(retainedRecordingsStorageLimitMB());
}

std::optional<qint64> AppPreferences::meetingAssetStorageLimitBytes() const {
    return megabytesToBytes(meetingAssetsStorageLimitMB());
}

// Stored audio sources and the recording hotkey's texts.

namespace {} // namespace

AppPreferences::AudioSourceMap AppPreferences::audioSourceConfigurations() const {
    const std::optional<QByteArray> data = defaults_->data(Keys::audioSourceConfigurations);
    if (!data) {
        return {};
    }
    const auto fail = [](const QString& error) {
        qCCritical(preferencesLog).noquote()
            << QStringLiteral("Failed to decode audio source configurations: %1").arg(error);
        return AudioSourceMap();
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return fail(parseError.errorString());
    }
    if (!document.isObject()) {
        return fail(QStringLiteral("the data is not a JSON object"));
    }
    const QJsonObject object = document.object();
    AudioSourceMap configurations;
    try {
        for (auto entry = object.begin(); entry != object.end(); ++entry) {
            if (!entry.value().isObject()) {
                return fail(
                    QStringLiteral("the value for \"%1\" is not an object").arg(entry.key()));
            }
            configurations.insert(entry.key(),
                                  AudioSourceConfiguration::fromJson(entry.value().toObject()));
        }
    } catch (const AudioSourceDecodingError& error) {
        return fail(error.description());
    }
    return configurations;
}

void AppPreferences::setAudioSourceConfigurations(const AudioSourceMap& configurations) const {
    QJsonObject object;
    for (auto entry = configurations.begin(); entry != configurations.end(); ++entry) {
        object.insert(entry.key(), entry.value().toJson());
    }
    defaults_->setData(Keys::audioSourceConfigurations,
                       QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<quint32>
AppPreferences::selectedAudioDeviceID(const std::optional<QString>& storedValue) {
    if (!storedValue || storedValue->isEmpty()) {
        return std::nullopt;
    }
    const QStringView digits = storedValue->startsWith(QLatin1Char('+'))
                                   ? QStringView(*storedValue).mid(1)
                                   : QStringView(*storedValue);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar character) {
            return character >= QLatin1Char('0') && character <= QLatin1Char('9');
        })) {
        return std::nullopt;
    }
    bool fits = false;
    const quint32 number = digits.toUInt(&fits);
    return fits ? std::optional(number) : std::nullopt;
}

AudioSourceConfiguration AppPreferences::audioSourceConfiguration(AudioCaptureIntent intent) const {
    const AudioSourceMap configurations = audioSourceConfigurations();
    if (const auto stored = configurations.constFind(toRawValue(intent));
        stored != configurations.constEnd()) {
        return *stored;
    }
    if (intent == AudioCaptureIntent::dictation) {
        if (const std::optional<quint32> device =
                selectedAudioDeviceID(optionalString(Keys::selectedAudioDevice))) {
            return AudioSourceConfiguration{
                .intent = AudioCaptureIntent::dictation,
                .source =
                    AudioSourceIdentity{
                        .coreAudioDeviceID = device,
                        .deviceUID = std::nullopt,
                        .avCaptureUniqueID = std::nullopt,
                        .displayName = QStringLiteral("Audio Device %1").arg(*device),
                    },
                .channelPolicy = AudioChannelPolicy::automaticActiveChannel(),
                .storesSeparateTrack = false,
            };
        }
    }
    return AudioSourceConfiguration::defaultFor(intent);
}

void AppPreferences::setAudioSourceConfiguration(const AudioSourceConfiguration& configuration,
                                                 AudioCaptureIntent intent) const {
    AudioSourceMap configurations = audioSourceConfigurations();
    configurations.insert(toRawValue(intent), configuration);
    setAudioSourceConfigurations(configurations);
    if (intent != AudioCaptureIntent::dictation) {
        return;
    }
    const std::optional<quint32> device =
        configuration.source ? configuration.source->coreAudioDeviceID : std::nullopt;
    setOptionalString(Keys::selectedAudioDevice,
                      device ? std::optional(QString::number(*device)) : std::nullopt);
}

void AppPreferences::clearAudioSourceConfiguration(AudioCaptureIntent intent) const {
    AudioSourceMap configurations = audioSourceConfigurations();
    configurations.remove(toRawValue(intent));
    setAudioSourceConfigurations(configurations);
    if (intent == AudioCaptureIntent::dictation) {
        defaults_->removeObject(Keys::selectedAudioDevice);
    }
}

AppPreferences::StoredHotkey AppPreferences::storedHotkey(const UserDefaultsStore& defaults) {
    qint64 keyCode = defaults.integer(Keys::hotkeyKeyCode);
    if (keyCode == 0) {
        keyCode = KeyCodes::space;
    }
    // Modifier flags are never negative; such a value reads like no value.
    qint64 modifiers = std::max<qint64>(defaults.integer(Keys::hotkeyModifiers), 0);
    if (modifiers == 0) {
        modifiers = KeyCodes::optionFlag;
    }
    return {keyCode, static_cast<quint64>(modifiers)};
}

QString AppPreferences::hotkeyDisplayString(const UserDefaultsStore& defaults) {
    const StoredHotkey hotkey = storedHotkey(defaults);
    return ShortcutChordLabel::text(hotkey.keyCode, hotkey.modifiers);
}

QString AppPreferences::hotkeyDisplayPhrase(const UserDefaultsStore& defaults) {
    return hotkeyDisplayString(defaults);
}

} // namespace velmora
