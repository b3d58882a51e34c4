/*
 * Writes a channel policy as a JSON object keyed by its kind and reads it back. Both directions
 * take the key from keyOf(), so the two cannot drift apart, and errors from the AudioJsonSupport
 * readers reach the caller unchanged.
 */
#include "AudioChannelPolicy.h"

#include "VelmoraCore/Contracts/Audio/AudioJsonSupport.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"

#include <array>

namespace velmora {
namespace {

// These names are the stored form: changing one makes values written earlier unreadable.
const QString automaticKey = QStringLiteral("automaticActiveChannel");
const QString specificKey = QStringLiteral("specificChannel");
const QString mixKey = QStringLiteral("mixActiveChannels");
const QString channelKey = QStringLiteral("_0");

const QString& keyOf(AudioChannelPolicy::Kind kind) {
    switch (kind) {
    case AudioChannelPolicy::Kind::automaticActiveChannel:
        return automaticKey;
    case AudioChannelPolicy::Kind::specificChannel:
        return specificKey;
    case AudioChannelPolicy::Kind::mixActiveChannels:
        return mixKey;
    }
    Q_UNREACHABLE();
    return automaticKey;
}

} // namespace

const QString AudioChannelPolicy::invalidNumberOfKeysDescription =
    QStringLiteral("Invalid number of keys found, expected one.");

std::optional<qint64> AudioChannelPolicy::channel() const {
    // channel_ is 0 for the other kinds, which must not pass for a channel number.
    if (kind_ != Kind::specificChannel) {
        return std::nullopt;
    }
    return channel_;
}

QJsonObject AudioChannelPolicy::toJson() const {
    QJsonObject payload;
    // specificChannel(2) becomes {"specificChannel": {"_0": 2}}, while mixActiveChannels() becomes
    // {"mixActiveChannels": {}}.
    if (kind_ == Kind::specificChannel) {
        payload.insert(channelKey, channel_);
    }
    return QJsonObject{{keyOf(kind_), payload}};
}

AudioChannelPolicy AudioChannelPolicy::fromJson(const QJsonObject& object) {
    constexpr std::array allKinds{Kind::automaticActiveChannel, Kind::specificChannel,
                                  Kind::mixActiveChannels};
    std::optional<Kind> named;
    for (const Kind kind : allKinds) {
        if (!object.contains(keyOf(kind))) {
            continue;
        }
        // Clearing the first match lets "none" and "several" share the error below. Without the
        // break, a third name would be taken as the only one.
        if (named) {
            named.reset(); // a second kind name
            break;
        }
        named = kind;
    }
    if (!named) {
        throw AudioSourceDecodingError(AudioSourceDecodingError::Kind::typeMismatch,
                                       invalidNumberOfKeysDescription);
    }
    const QJsonObject payload = AudioJsonSupport::requiredObject(object, keyOf(*named));
    if (*named == Kind::specificChannel) {
        return specificChannel(AudioJsonSupport::requiredInteger(payload, channelKey));
    }
    // The 0 is what the factory functions store too, so a policy read back compares equal to the
    // one written.
    return AudioChannelPolicy(*named, 0);
}

} // namespace velmora
