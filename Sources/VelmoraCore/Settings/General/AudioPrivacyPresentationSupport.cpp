/*
 * Words the audio settings from a source configuration and a list of output devices. The output
 * description and the picker's default selection both go through firstDefault, so they refer to
 * the same device when given the same list.
 */
#include "AudioPrivacyPresentationSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <algorithm>

namespace velmora::AudioPrivacyPresentationSupport {

namespace {

// Returns a pointer into the caller's list, null when no device is flagged default. It stays valid
// only while that list lives unmodified, so the callers here use it at once.
const AudioOutputDevice* firstDefault(const QList<AudioOutputDevice>& devices) {
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [](const AudioOutputDevice& device) { return device.isDefault; });
    return found == devices.end() ? nullptr : &*found;
}

} // namespace

std::optional<QString> inputScopeDescription(const AudioSourceConfiguration& configuration) {
    if (!configuration.source) {
        return std::nullopt;
    }
    return AppBranding::displayName + QStringLiteral(" only");
}

QString outputDescription(const QList<AudioOutputDevice>& devices) {
    const AudioOutputDevice* device = firstDefault(devices);
    return device != nullptr ? device->name : AudioSourceConfiguration::systemDefaultSourceName;
}

QString outputPickerLabel(const AudioOutputDevice& device) {
    return device.isDefault ? device.name + QStringLiteral(" (Current Default)") : device.name;
}

QString outputSelectionValue(const AudioOutputDevice& device) {
    return QString::number(device.id);
}

QString defaultOutputSelection(const QList<AudioOutputDevice>& devices) {
    const AudioOutputDevice* device = firstDefault(devices);
    // Built with outputSelectionValue so that it equals the picker's value for that device: id 7
    // gives "7" in both places.
    return device != nullptr ? outputSelectionValue(*device) : QString();
}

QString outputSwitchedMessage(const QString& deviceName) {
    return QStringLiteral("Playback output switched to ") + deviceName +
           QStringLiteral(". This also changes the computer's default output device.");
}

} // namespace velmora::AudioPrivacyPresentationSupport
