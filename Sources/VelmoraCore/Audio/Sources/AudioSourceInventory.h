#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioDeviceServer.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The input devices present now, asked afresh from the sound server on every
// call. Usable from any thread.
namespace velmora::AudioSourceInventory {

// Lower-case name parts that mark a software device, whatever their case in
// the device's name or stable name.
inline constexpr std::array<const char*, 7> virtualDeviceMarkers{
    "aggregate", "blackhole", "loopback", "multi-output", "soundflower", "virtual", "vb-cable",
};

// Every source with at least one channel and a name, in the server's order.
// Empty when the server cannot be reached.
QList<AudioInputSourceDevice> availableInputSources(const AudioDeviceServer& server);

// The device number of the server's default source; none when it cannot be
// read. (Source indexes start at 0, so 0 is a real device number here.)
std::optional<quint32> defaultInputDeviceID(const AudioDeviceServer& server);

// The records availableInputSources() makes of a server's source list and
// default source name:
// - sources without channels or without a name (description) are left out;
// - uid is the source name, avCaptureUniqueID the source name of the
//   microphone (a source that is not a monitor) with that name, else of the
//   first microphone whose description equals the record's name;
// - isVirtual marks monitors, sources the server does not drive as a sound
//   card, and names or stable names that hold one of virtualDeviceMarkers;
// - isDefault marks the source named defaultSourceName.
QList<AudioInputSourceDevice> inputSources(const std::vector<PulseSource>& sources,
                                           const std::optional<QString>& defaultSourceName);

} // namespace velmora::AudioSourceInventory
