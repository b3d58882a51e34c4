#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace velmora {

// A buffer that cannot be reduced to one channel. what() returns the
// user-facing description in UTF-8.
class AudioChannelProjectionError : public std::runtime_error {
public:
    enum class Case {
        // The channel rule names a channel the buffer does not have.
        channelUnavailable,
        // The buffer holds no samples that can be read.
        unsupportedBufferFormat,
    };

    static AudioChannelProjectionError channelUnavailable(qint64 channel) {
        return AudioChannelProjectionError(Case::channelUnavailable, channel);
    }
    static AudioChannelProjectionError unsupportedBufferFormat() {
        return AudioChannelProjectionError(Case::unsupportedBufferFormat, std::nullopt);
    }

    // "Input <n> is not available on the selected audio source."
    static QString channelUnavailableDescription(qint64 channel);

    Case errorCase() const noexcept { return case_; }
    // The channel asked for, counted from 1, of channelUnavailable.
    std::optional<qint64> channel() const noexcept { return channel_; }
    QString message() const;

private:
    AudioChannelProjectionError(Case errorCase, std::optional<qint64> channel);

    Case case_;
    std::optional<qint64> channel_;
};

} // namespace velmora
