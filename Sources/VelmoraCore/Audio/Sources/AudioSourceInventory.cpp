/*
 * Turns the sound server's source list into input device records. The two functions that take a
 * server ask it for its inputs on each call and answer a PlatformError with an empty result.
 * inputSources() works on plain values and needs no server; it first collects the non-monitor
 * sources, because every record is then matched against that list.
 */
#include "AudioSourceInventory.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <algorithm>

namespace velmora::AudioSourceInventory {
namespace {

// A microphone as the capture side knows it: its identifier and its name.
struct CaptureDevice {
    QString uniqueID;
    QString localizedName;
};

std::vector<CaptureDevice> captureDevices(const std::vector<PulseSource>& sources) {
    std::vector<CaptureDevice> devices;
    for (const PulseSource& source : sources) {
        if (!source.isMonitor) {
            devices.push_back(CaptureDevice{source.name, source.description});
        }
    }
    return devices;
}

// Tries the identifier first and the name second. A monitor is not itself in devices, so it
// usually falls through to the name test, where the first device in server order wins if several
// share the description.
std::optional<QString> matchingCaptureUniqueID(const std::optional<QString>& uid,
                                               const QString& name,
                                               const std::vector<CaptureDevice>& devices) {
    if (uid) {
        const bool known = std::any_of(devices.begin(), devices.end(),
                                       [&](const auto& device) { return device.uniqueID == *uid; });
        if (known) {
            return uid;
        }
    }
    const auto sameName = std::find_if(devices.begin(), devices.end(), [&](const auto& device) {
        return device.localizedName == name;
    });
    if (sameName == devices.end()) {
        return std::nullopt;
    }
    return sameName->uniqueID;
}

bool isVirtualDevice(const QString& name, const std::optional<QString>& uid) {
    // The markers are lower case, hence toLower(). The space keeps a marker from matching across
    // the seam: "Loop" and "back" give "loop back", which does not contain "loopback".
    const QString text = (name + QLatin1Char(' ') + uid.value_or(QString())).toLower();
    return std::any_of(virtualDeviceMarkers.begin(), virtualDeviceMarkers.end(),
                       [&](const char* marker) { return text.contains(QLatin1String(marker)); });
}

} // namespace

QList<AudioInputSourceDevice> inputSources(const std::vector<PulseSource>& sources,
                                           const std::optional<QString>& defaultSourceName) {
    const std::vector<CaptureDevice> devices = captureDevices(sources);
    QList<AudioInputSourceDevice> records;
    for (const PulseSource& source : sources) {
        if (source.channelCount < 1 || source.description.isEmpty()) {
            continue;
        }
        // An empty name becomes no uid, so it cannot pass for a stable name, and the capture match
        // goes by description alone.
        const std::optional<QString> uid =
            source.name.isEmpty() ? std::nullopt : std::optional(source.name);
        records.append(AudioInputSourceDevice{
            .id = source.index,
            .uid = uid,
            .avCaptureUniqueID = matchingCaptureUniqueID(uid, source.description, devices),
            .name = source.description,
            .inputChannelCount = source.channelCount,
            .isDefault = defaultSourceName.has_value() && source.name == *defaultSourceName,
            .isVirtual =
                source.isMonitor || !source.isHardware || isVirtualDevice(source.description, uid),
        });
    }
    return records;
}

QList<AudioInputSourceDevice> availableInputSources(const AudioDeviceServer& server) {
    try {
        const AudioDeviceServer::Inputs inputs = server.inputs();
        return inputSources(inputs.sources, inputs.defaultSourceName);
    } catch (const PlatformError&) {
        return {};
    }
}

std::optional<quint32> defaultInputDeviceID(const AudioDeviceServer& server) {
    try {
        const AudioDeviceServer::Inputs inputs = server.inputs();
        if (!inputs.defaultSourceName) {
            return std::nullopt;
        }
        // Searches the unfiltered list, so the index may belong to a source that inputSources()
        // leaves out for lack of channels or a description. A default name that no source bears
        // ends in none.
        for (const PulseSource& source : inputs.sources) {
            if (source.name == *inputs.defaultSourceName) {
                return source.index;
            }
        }
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmora::AudioSourceInventory
