#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// An output device as a device picker lists it.
struct AudioOutputDevice {
    // The device number: the sound server's sink index.
    quint32 id = 0;
    QString name;
    // The system's default output.
    bool isDefault = false;

    bool operator==(const AudioOutputDevice&) const = default;
};

} // namespace velmora
