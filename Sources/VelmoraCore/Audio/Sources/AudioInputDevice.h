#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// An input device as a device picker lists it.
struct AudioInputDevice {
    // The device number: the sound server's source index.
    quint32 id = 0;
    QString name;
    // The system's default input.
    bool isDefault = false;

    bool operator==(const AudioInputDevice&) const = default;
};

} // namespace velmora
