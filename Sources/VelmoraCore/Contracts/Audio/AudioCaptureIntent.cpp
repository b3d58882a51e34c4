/*
 * Converts capture intents to their stored text and back. Reading searches allAudioCaptureIntents,
 * so a new intent needs both a case in the switch here and an entry in that array to survive a
 * round trip.
 */
#include "AudioCaptureIntent.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(AudioCaptureIntent intent) {
    switch (intent) {
    case AudioCaptureIntent::dictation:
        return QStringLiteral("dictation");
    case AudioCaptureIntent::meetingMicrophone:
        return QStringLiteral("meetingMicrophone");
    case AudioCaptureIntent::meetingSystemAudio:
        return QStringLiteral("meetingSystemAudio");
    case AudioCaptureIntent::advanced:
        return QStringLiteral("advanced");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<AudioCaptureIntent> audioCaptureIntentFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allAudioCaptureIntents, rawValue);
}

} // namespace velmora
