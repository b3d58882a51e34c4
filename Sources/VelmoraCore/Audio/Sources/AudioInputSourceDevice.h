#pragma once

#include "VelmoraCore/Contracts/Audio/AudioSourceIdentity.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// One present input device of the inventory, with what is needed to
// remember and recognise it.
struct AudioInputSourceDevice {
    // The device number: the sound server's source index; also the record's
    // identity.
    quint32 id = 0;
    // The stable device name (the server's source name).
    std::optional<QString> uid;
    // The identifier of the microphone this input is; none for inputs that
    // are not microphones.
    std::optional<QString> avCaptureUniqueID;
    // The name shown to the user.
    QString name;
    // At least 1 in a listed record.
    qint64 inputChannelCount = 0;
    // The system's current default input.
    bool isDefault = false;
    // A software device rather than a sound card's input.
    bool isVirtual = false;

    bool operator==(const AudioInputSourceDevice&) const = default;

    // The identity a configuration remembers for this device.
    AudioSourceIdentity sourceIdentity() const {
        return AudioSourceIdentity{id, uid, avCaptureUniqueID, name};
    }
};

} // namespace velmora
