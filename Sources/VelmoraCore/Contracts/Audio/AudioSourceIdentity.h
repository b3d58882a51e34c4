#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// A remembered input device. The device number is the sound server's source
// index when the device was chosen (it can change when devices come and go);
// the device UID is the source name, which stays the same.
// AudioSourceResolution finds the device by its name, and by its number only
// when it has no name.
struct AudioSourceIdentity {
    std::optional<quint32> coreAudioDeviceID;
    std::optional<QString> deviceUID;
    // The identifier of the microphone that corresponds to this input; none
    // for inputs that are not microphones.
    std::optional<QString> avCaptureUniqueID;
    // The name shown to the user.
    QString displayName;

    bool operator==(const AudioSourceIdentity&) const = default;

    // {"coreAudioDeviceID", "deviceUID", "avCaptureUniqueID", "displayName"};
    // the optional keys are written only when present.
    QJsonObject toJson() const;
    // "displayName" is required; the other keys may be absent or null.
    // Throws AudioSourceDecodingError.
    static AudioSourceIdentity fromJson(const QJsonObject& object);
};

} // namespace velmora
