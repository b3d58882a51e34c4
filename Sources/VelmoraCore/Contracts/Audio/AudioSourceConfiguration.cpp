/*
 * Supplies the starting configuration for a capture purpose and converts configurations to and
 * from stored JSON. The channel policy and the source encode their own nested objects; the code
 * here places them under their keys and decides which may be missing. Reading builds the result
 * only from fields that passed their checks, so a failure never yields a half-filled value.
 */
#include "AudioSourceConfiguration.h"

#include "VelmoraCore/Contracts/Audio/AudioJsonSupport.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"

namespace velmora {
namespace {
const QString intentKey = QStringLiteral("intent");
const QString sourceKey = QStringLiteral("source");
const QString channelPolicyKey = QStringLiteral("channelPolicy");
const QString separateTrackKey = QStringLiteral("storesSeparateTrack");
} // namespace

const QString AudioSourceConfiguration::systemDefaultSourceName = QStringLiteral("System Default");

AudioSourceConfiguration AudioSourceConfiguration::defaultFor(AudioCaptureIntent intent) {
    const bool isMeeting = intent == AudioCaptureIntent::meetingMicrophone ||
                           intent == AudioCaptureIntent::meetingSystemAudio;
    return AudioSourceConfiguration{
        .intent = intent,
        .source = std::nullopt,
        .channelPolicy = AudioChannelPolicy::automaticActiveChannel(),
        .storesSeparateTrack = isMeeting,
    };
}

QJsonObject AudioSourceConfiguration::toJson() const {
    QJsonObject object{
        {intentKey, toRawValue(intent)},
        {channelPolicyKey, channelPolicy.toJson()},
        {separateTrackKey, storesSeparateTrack},
    };
    // Leaving the key out stands for the system's default input; fromJson() reads a null there the
    // same way.
    if (source) {
        object.insert(sourceKey, source->toJson());
    }
    return object;
}

AudioSourceConfiguration AudioSourceConfiguration::fromJson(const QJsonObject& object) {
    using namespace AudioJsonSupport;
    // The text is kept apart from the parsed intent so the error can quote it.
    const QString intentText = requiredString(object, intentKey);
    const std::optional<AudioCaptureIntent> intent = audioCaptureIntentFromRawValue(intentText);
    if (!intent) {
        throw AudioSourceDecodingError(
            AudioSourceDecodingError::Kind::dataCorrupted,
            QStringLiteral("Cannot read a capture intent from \"%1\".").arg(intentText));
    }
    std::optional<AudioSourceIdentity> source;
    const QJsonValue sourceValue = object.value(sourceKey);
    // An absent key reads as Undefined, which is not null, so both tests are needed. Any other
    // non-object, such as a string, makes requiredObject() throw instead of silently selecting the
    // default input.
    if (!sourceValue.isUndefined() && !sourceValue.isNull()) {
        source = AudioSourceIdentity::fromJson(requiredObject(object, sourceKey));
    }
    // Braced initialisers run in order, so when several fields are bad the error names the first
    // of intent, source, channelPolicy and storesSeparateTrack.
    return AudioSourceConfiguration{
        .intent = *intent,
        .source = std::move(source),
        .channelPolicy = AudioChannelPolicy::fromJson(requiredObject(object, channelPolicyKey)),
        .storesSeparateTrack = requiredBoolean(object, separateTrackKey),
    };
}

} // namespace velmora
