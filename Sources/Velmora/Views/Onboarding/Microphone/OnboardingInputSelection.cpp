/*
 * Translates between the picker's text values, the stored dictation source and the devices listed
 * now. selection() turns a configuration into a picker value and applying() turns a picker value
 * back into a configuration; apply() wraps the latter in a read and a write of the preferences.
 * Devices are matched by number, so two with the same name stay distinct. The label and summary
 * functions only read what they are given.
 */
#include "OnboardingInputSelection.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Permissions/SystemSettingsOpener.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <algorithm>
#include <optional>

namespace velmora::OnboardingInputSelection {
namespace {

// The result points into the caller's list, so it is valid only while that list lives unchanged.
// Null means that no device is flagged.
const AudioInputDevice* defaultDevice(const QList<AudioInputDevice>& devices) {
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [](const AudioInputDevice& device) { return device.isDefault; });
    return found != devices.end() ? &*found : nullptr;
}

// Null when the number is not listed; the same lifetime rule holds as for defaultDevice().
const AudioInputDevice* listedDevice(const QList<AudioInputDevice>& devices, quint32 id) {
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [id](const AudioInputDevice& device) { return device.id == id; });
    return found != devices.end() ? &*found : nullptr;
}

// Plain decimal digits that fit in 32 bits; no sign, blanks or other bases.
std::optional<quint32> deviceNumber(const QString& text) {
    // toUInt() alone would accept a leading plus or surrounding blanks, hence the check of each
    // character. std::all_of is true for an empty range, so empty text is turned away separately.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar character) {
            return character >= QLatin1Char('0') && character <= QLatin1Char('9');
        })) {
        return std::nullopt;
    }
    bool parsed = false;
    const uint number = text.toUInt(&parsed, 10);
    // Overflow shows up here: "4294967295" is accepted, while "4294967296" fails to parse and
    // gives no number.
    return parsed ? std::optional<quint32>(number) : std::nullopt;
}

} // namespace

QString defaultAudioDeviceName(const QList<AudioInputDevice>& devices) {
    const AudioInputDevice* device = defaultDevice(devices);
    return device != nullptr ? device->name : QStringLiteral("System Default");
}

QString systemDefaultInputPickerLabel(const QList<AudioInputDevice>& devices) {
    const AudioInputDevice* device = defaultDevice(devices);
    return device != nullptr
               ? QStringLiteral("Computer Default (") + device->name + QLatin1Char(')')
               : QStringLiteral("Computer Default");
}

// A source without a device number reads the same as no source at all.
QString selection(const AudioSourceConfiguration& dictation) {
    if (!dictation.source || !dictation.source->coreAudioDeviceID) {
        return QString();
    }
    return QString::number(*dictation.source->coreAudioDeviceID);
}

QString summary(const AudioSourceConfiguration& dictation, const QList<AudioInputDevice>& devices) {
    if (!dictation.source) {
        return defaultAudioDeviceName(devices) + QStringLiteral(" (computer default)");
    }
    const AudioSourceIdentity& source = *dictation.source;
    // With number 7 stored as "Desk Mic" and now listed as "Studio Mic", the live name is used. If
    // 7 is not listed, or the source has no number, control falls through to the stored name.
    if (source.coreAudioDeviceID) {
        if (const AudioInputDevice* device = listedDevice(devices, *source.coreAudioDeviceID)) {
            return device->name + QStringLiteral(" (") + AppBranding::displayName +
                   QStringLiteral(" only)");
        }
    }
    return source.displayName + QStringLiteral(" (not currently available)");
}

// Works on its own copy of the configuration. Feeding back the selection() of a device that is no
// longer listed clears the source, so a caller should apply a value only when the user picks it.
AudioSourceConfiguration applying(const QString& selection, AudioSourceConfiguration dictation,
                                  const QList<AudioInputDevice>& devices) {
    const std::optional<quint32> number = deviceNumber(selection);
    const AudioInputDevice* device = number ? listedDevice(devices, *number) : nullptr;
    if (device != nullptr) {
        dictation.source = AudioSourceIdentity{.coreAudioDeviceID = device->id,
                                               .deviceUID = std::nullopt,
                                               .avCaptureUniqueID = std::nullopt,
                                               .displayName = device->name};
    } else {
        dictation.source.reset();
    }
    dictation.storesSeparateTrack = false;
    return dictation;
}

// Starts from the stored configuration so that the fields applying() does not touch survive the
// write.
void apply(const AppPreferences& preferences, const QString& selection,
           const QList<AudioInputDevice>& devices) {
    preferences.setAudioSourceConfiguration(
        applying(selection, preferences.audioSourceConfiguration(AudioCaptureIntent::dictation),
                 devices),
        AudioCaptureIntent::dictation);
}

void openInputSettings() {
    SystemSettingsOpener().open(SystemSettingsOpener::Anchors::soundInput);
}

} // namespace velmora::OnboardingInputSelection
