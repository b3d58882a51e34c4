/*
 * Converts a remembered input device to and from a JSON object; both directions share one set of
 * key constants, so what is written can be read back.
 */
#include "AudioSourceIdentity.h"

#include "VelmoraCore/Contracts/Audio/AudioJsonSupport.h"

namespace velmora {
namespace {
const QString deviceIDKey = QStringLiteral("coreAudioDeviceID");
const QString deviceUIDKey = QStringLiteral("deviceUID");
const QString captureUniqueIDKey = QStringLiteral("avCaptureUniqueID");
const QString displayNameKey = QStringLiteral("displayName");
} // namespace

QJsonObject AudioSourceIdentity::toJson() const {
    QJsonObject object{{displayNameKey, displayName}};
    // Tests presence, not value, so device number 0 is still written; qint64 holds the whole
    // quint32 range.
    if (coreAudioDeviceID) {
        object.insert(deviceIDKey, static_cast<qint64>(*coreAudioDeviceID));
    }
    if (deviceUID) {
        object.insert(deviceUIDKey, *deviceUID);
    }
    if (avCaptureUniqueID) {
        object.insert(captureUniqueIDKey, *avCaptureUniqueID);
    }
    return object;
}

AudioSourceIdentity AudioSourceIdentity::fromJson(const QJsonObject& object) {
    using namespace AudioJsonSupport;
    // Braced initialisers run in the order written, so the first helper that throws decides which
    // error the caller sees.
    return AudioSourceIdentity{
        .coreAudioDeviceID = optionalUnsigned32(object, deviceIDKey),
        .deviceUID = optionalString(object, deviceUIDKey),
        .avCaptureUniqueID = optionalString(object, captureUniqueIDKey),
        .displayName = requiredString(object, displayNameKey),
    };
}

} // namespace velmora
