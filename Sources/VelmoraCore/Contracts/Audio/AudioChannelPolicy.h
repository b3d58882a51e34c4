#pragma once

#include <QJsonObject>
#include <QtGlobal>

#include <optional>

namespace velmora {

// How the channels of a multichannel input become the one signal that is
// recorded, metered and diagnosed. Channels are numbered from 1.
class AudioChannelPolicy {
public:
    enum class Kind {
        // Use the loudest channel.
        automaticActiveChannel,
        // Use exactly one channel, whether or not the device has it.
        specificChannel,
        // Mix the channels that carry signal.
        mixActiveChannels,
    };

    static AudioChannelPolicy automaticActiveChannel() {
        return AudioChannelPolicy(Kind::automaticActiveChannel, 0);
    }
    static AudioChannelPolicy specificChannel(qint64 channel) {
        return AudioChannelPolicy(Kind::specificChannel, channel);
    }
    static AudioChannelPolicy mixActiveChannels() {
        return AudioChannelPolicy(Kind::mixActiveChannels, 0);
    }

    Kind kind() const noexcept { return kind_; }
    // The chosen channel of a specificChannel policy; none for the others.
    std::optional<qint64> channel() const;

    // Equal when the kinds are, and for specificChannel the channels too.
    bool operator==(const AudioChannelPolicy&) const = default;

    // An object with one key, the kind's name, whose value is an empty
    // object, or {"_0": channel} for specificChannel.
    QJsonObject toJson() const;
    // Exactly one of the three kind names must be a key (other keys are not
    // counted), and its value an object; for specificChannel that object must
    // hold "_0" as an integer. Throws AudioSourceDecodingError; with none or
    // several kind names it is a typeMismatch described as
    // invalidNumberOfKeysDescription.
    static AudioChannelPolicy fromJson(const QJsonObject& object);

    static const QString invalidNumberOfKeysDescription;

private:
    AudioChannelPolicy(Kind kind, qint64 channel) : kind_(kind), channel_(channel) {}

    Kind kind_;
    qint64 channel_; // 0 unless specificChannel
};

} // namespace velmora
