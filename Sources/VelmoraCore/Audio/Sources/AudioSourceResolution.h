#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceIdentity.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace velmora {

// Where a remembered input device is among the inputs present now.
//
// A source index changes whenever the sound server restarts, a device is
// replugged or a module is reloaded, so a remembered source is found by its
// stable name (deviceUID) when it has one, whatever its index is now; a
// stored index never overrides the name, even when it names another input.
// Only a source without a name (an old or hand-written value) is found by its
// stored index. Every place that chooses, records from or shows a remembered
// source goes through resolve().
struct AudioSourceResolution {
    enum class Kind {
        // No source is remembered, or it names neither a device nor an index:
        // the system's default input.
        systemDefault,
        // The source is present now as device.
        present,
        // The source is not present now.
        unavailable,
    };

    Kind kind = Kind::systemDefault;
    // The present input, for present only.
    std::optional<AudioInputSourceDevice> device;

    bool operator==(const AudioSourceResolution&) const = default;

    static AudioSourceResolution resolve(const std::optional<AudioSourceIdentity>& source,
                                         const QList<AudioInputSourceDevice>& presentSources);

    // The source's stable name, the sound server's source name; none when
    // it has none (or an empty one), and it is then found by its index.
    static std::optional<QString> stableName(const AudioSourceIdentity& source);

    // The device number to record from now: the present input's current
    // index; none for the system default and for an unavailable source.
    std::optional<quint32> deviceID() const;

    // The identity to store for the input a picker shows under this device
    // number (the inventory record's, with its stable name); none when no
    // present input has that number.
    static std::optional<AudioSourceIdentity>
    identityForChosenDevice(quint32 deviceID, const QList<AudioInputSourceDevice>& presentSources);
};

} // namespace velmora
