/*
 * Keeps stored input choices in step with the devices that are present, decides how to recover
 * from a failed start and words the failure for the user. An inventory refresh passes each capture
 * intent through refreshStoredSource, which writes changes straight to the preferences, and then
 * posts a notice that carries the dictation result alone. Startup recovery only returns a decision
 * and changes no preference, so its caller has to act on it. Recovery and failure message share
 * one test for an unopenable device, so they agree on which errors count. Nothing is remembered
 * here between calls.
 */
#include "AudioInputSelectionSupport.h"

#include "VelmoraCore/Audio/Sources/AudioInputHardwareChangeNotification.h"
#include "VelmoraCore/Audio/Sources/AudioSourceResolution.h"
#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <algorithm>

namespace velmora::AudioInputSelectionSupport {
namespace {

// The server's hidden default-device aggregates are suggested only when
// nothing else is listed.
const QString hiddenAggregatePrefix = QStringLiteral("cadefaultdeviceaggregate");

QStringList suggestedAlternativeDeviceNames(const std::optional<QString>& currentDeviceName,
                                            const QStringList& availableDeviceNames) {
    // Trimmed like the listed names below, so stray spaces can't make the failing device look like
    // an alternative to itself.
    const std::optional<QString> current =
        currentDeviceName ? std::optional(currentDeviceName->trimmed()) : std::nullopt;
    QStringList candidates;
    for (const QString& listed : availableDeviceNames) {
        const QString name = listed.trimmed();
        // An empty optional differs from every string, so without a current name all non-blank
        // names stay. The comparison is case-sensitive, and list order and duplicates are kept.
        if (!name.isEmpty() && name != current) {
            candidates.append(name);
        }
    }
    QStringList preferred;
    // Names are lower-cased for this test only, because the prefix is lower-case; the suggestion
    // keeps its own spelling. "CADefaultDeviceAggregate-1" and "USB Mic" leave just "USB Mic".
    std::copy_if(
        candidates.begin(), candidates.end(), std::back_inserter(preferred),
        [](const QString& name) { return !name.toLower().startsWith(hiddenAggregatePrefix); });
    return preferred.isEmpty() ? candidates : preferred;
}

QString unopenableDeviceMessage(const std::optional<QString>& currentDeviceName,
                                const QStringList& availableDeviceNames,
                                bool didRetryWithSystemDefault) {
    // Ends without punctuation, because each return below continues the sentence, either with a
    // full stop or with the device name in brackets.
    const QString head =
        didRetryWithSystemDefault
            ? QStringLiteral("Dantrel already has microphone access and refreshed the audio "
                             "engine, but Linux still couldn't open the current input device")
            : QStringLiteral("Dantrel already has microphone access, but Linux couldn't open the "
                             "current input device");
    const QString name = currentDeviceName.value_or(QString()).trimmed();
    // A missing name and a blank one both end here, which avoids empty brackets in the text. No
    // alternatives are suggested in this case, even if other devices are listed.
    if (name.isEmpty()) {
        return head +
               QStringLiteral(
                   ". Choose another input in Audio Devices or your desktop's sound settings, "
                   "then try again.");
    }
    const QStringList suggestions =
        suggestedAlternativeDeviceNames(currentDeviceName, availableDeviceNames);
    if (suggestions.isEmpty()) {
        return head + QStringLiteral(" (") + name +
               QStringLiteral(
                   "). Choose another input in Audio Devices or your desktop's sound settings, "
                   "then try again.");
    }
    // At most the first two suggestions are named: "USB Mic", "Headset" and "Webcam" give "such as
    // USB Mic or Headset". A single suggestion appears without "or".
    return head + QStringLiteral(" (") + name +
           QStringLiteral(
               "). Choose another input in Audio Devices or your desktop's sound settings, such "
               "as ") +
           suggestions.mid(0, 2).join(QStringLiteral(" or ")) + QStringLiteral(", then try again.");
}

enum class StoredSourceChange { none, madeUnusable };

// Brings the stored source of one purpose up to date with the inputs present
// now, by the rules of clearStoredSelectionIfUnavailable. For dictation the
// number under "selectedAudioDevice" counts as stored too, so a mirror that
// went astray is put right.
StoredSourceChange refreshStoredSource(const AppPreferences& preferences, AudioCaptureIntent intent,
                                       const QList<AudioInputSourceDevice>& availableSources) {
    // This is a local copy, so a change to it counts only once setAudioSourceConfiguration has
    // stored it.
    AudioSourceConfiguration configuration = preferences.audioSourceConfiguration(intent);
    // Returns before the number under "selectedAudioDevice" is looked at, so without a stored
    // source that number is left as it is.
    if (!configuration.source) {
        return StoredSourceChange::none;
    }
    // For purposes other than dictation this is the source's own number, so the checks on it below
    // add nothing there. For dictation it can differ from the source or be absent.
    const std::optional<quint32> mirrored = intent == AudioCaptureIntent::dictation
                                                ? preferredDeviceID(preferences.defaults().string(
                                                      AppPreferences::Keys::selectedAudioDevice))
                                                : configuration.source->coreAudioDeviceID;
    const AudioSourceResolution resolution =
        AudioSourceResolution::resolve(configuration.source, availableSources);
    switch (resolution.kind) {
    case AudioSourceResolution::Kind::systemDefault:
        return StoredSourceChange::none;
    case AudioSourceResolution::Kind::present:
        // Writes only when something differs, so an unchanged inventory causes no preference
        // write. If the source and the mirror say 41 and the device is now 57, both tests fail and
        // 57 is stored; a source at 57 with a mirror still at 41 is stored again too.
        if (configuration.source->coreAudioDeviceID != resolution.deviceID() ||
            mirrored != resolution.deviceID()) {
            configuration.source->coreAudioDeviceID = resolution.deviceID();
            preferences.setAudioSourceConfiguration(configuration, intent);
        }
        // A new number is not reported, because the choice still leads to the same device.
        return StoredSourceChange::none;
    case AudioSourceResolution::Kind::unavailable:
        break;
    }
    if (AudioSourceResolution::stableName(*configuration.source)) {
        // Remembered by name until the device comes back.
        if (!configuration.source->coreAudioDeviceID && !mirrored) {
            // A later refresh with the device still missing ends here, so the loss is reported
            // once and not on each hardware change.
            return StoredSourceChange::none;
        }
        // Also reached when the mirror alone still holds a number; the reset then changes nothing,
        // and the store below is what brings the mirror in line.
        configuration.source->coreAudioDeviceID.reset();
        preferences.setAudioSourceConfiguration(configuration, intent);
        return StoredSourceChange::madeUnusable;
    }
    // For other purposes a source without a name stays stored unchanged, its old number included.
    if (intent != AudioCaptureIntent::dictation) {
        return StoredSourceChange::none;
    }
    clearStoredSelection(preferences, intent);
    return StoredSourceChange::madeUnusable;
}

} // namespace

bool meansCurrentInputDeviceCannotBeOpened(const PlatformError& error,
                                           const AudioInputEngine& engine) {
    // The domain is tested first because a code has meaning only within its domain; the same
    // number from elsewhere must not reach the engine's check.
    return error.domain() == audioEngineErrorDomain && engine.isUnopenableSourceError(error.code());
}

std::optional<quint32> preferredDeviceID(const std::optional<QString>& storedValue) {
    return AppPreferences::selectedAudioDeviceID(storedValue);
}

bool clearStoredSelection(const AppPreferences& preferences, AudioCaptureIntent intent) {
    const bool hadLegacySelection =
        preferences.defaults().string(AppPreferences::Keys::selectedAudioDevice).has_value();
    // Both values are read before the clear below, which would otherwise erase what the result
    // reports.
    const bool hadSource = preferences.audioSourceConfiguration(intent).source.has_value();
    preferences.clearAudioSourceConfiguration(intent);
    return hadLegacySelection || hadSource;
}

bool clearStoredSelectionIfUnavailable(const AppPreferences& preferences,
                                       const QList<AudioInputSourceDevice>& availableSources) {
    bool madeDictationUnusable = false;
    // No early exit: the other purposes need their stored numbers refreshed even though the
    // dictation outcome alone is returned.
    for (const AudioCaptureIntent intent : allAudioCaptureIntents) {
        const StoredSourceChange change =
            refreshStoredSource(preferences, intent, availableSources);
        if (intent == AudioCaptureIntent::dictation) {
            madeDictationUnusable = change == StoredSourceChange::madeUnusable;
        }
    }
    return madeDictationUnusable;
}

HardwareInventoryRefreshResult
handleHardwareInventoryRefresh(const AppPreferences& preferences, NotificationCenter& center,
                               const QList<AudioInputSourceDevice>& availableSources) {
    // Runs before the post, so an observer that reads the preferences on the notice finds them
    // already updated. The notice goes out even when nothing was cleared.
    const bool cleared = clearStoredSelectionIfUnavailable(preferences, availableSources);
    center.post(
        QString(AudioInputHardwareChangeNotification::vlAudioInputDevicesChanged),
        {{QString(AudioInputHardwareChangeNotification::didClearStoredSelectionKey), cleared}});
    return HardwareInventoryRefreshResult{cleared};
}

bool didClearStoredSelection(const QVariantMap& userInfo) {
    const QVariant value =
        userInfo.value(QString(AudioInputHardwareChangeNotification::didClearStoredSelectionKey));
    // The type check comes first because QVariant would convert other values: the number 1 or the
    // text "yes" would otherwise count as true. A missing key gives an invalid variant, which
    // fails the check as well.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

StartupRecoveryAction startupRecoveryAction(const PlatformError& error,
                                            const AudioInputEngine& engine,
                                            std::optional<quint32> selectedDeviceID,
                                            std::optional<quint32> defaultDeviceID) {
    if (error.domain() != audioEngineErrorDomain) {
        return StartupRecoveryAction::none();
    }
    // An absent default counts as different from a selected device: 57 against 41 or against none
    // is true, 57 against 57 is false. Without a selection it is false whatever the default is.
    const bool differs = selectedDeviceID.has_value() && selectedDeviceID != defaultDeviceID;
    // Retries even when the selection already is the default or there is none; differs then only
    // keeps the stored choice from being cleared.
    if (meansCurrentInputDeviceCannotBeOpened(error, engine)) {
        return StartupRecoveryAction::retryWithSystemDefault(differs);
    }
    // For other engine failures a retry makes sense only if it reaches another device. On the
    // default it would repeat the same start, so there is none.
    return differs ? StartupRecoveryAction::retryWithSystemDefault(true)
                   : StartupRecoveryAction::none();
}

QString startupFailureMessage(const PlatformError& error, const AudioInputEngine& engine,
                              const std::optional<QString>& currentDeviceName,
                              const QStringList& availableDeviceNames,
                              bool didRetryWithSystemDefault) {
    if (meansCurrentInputDeviceCannotBeOpened(error, engine)) {
        return unopenableDeviceMessage(currentDeviceName, availableDeviceNames,
                                       didRetryWithSystemDefault);
    }
    const QString description = error.description().trimmed();
    // Keeps the message from ending in a bare colon when the error has no usable description.
    if (description.isEmpty()) {
        return QStringLiteral("Dantrel couldn't start the microphone. Try again.");
    }
    return QStringLiteral("Dantrel couldn't start the microphone: ") + description;
}

} // namespace velmora::AudioInputSelectionSupport
