#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace velmora {

// The cases of AudioChannelProjectionError.
enum class AudioChannelProjectionErrorCase {
    // The channel rule names a channel the buffer does not have.
    channelUnavailable,
    // The buffer holds no samples that can be read.
    unsupportedBufferFormat,
};

// A buffer that cannot be reduced to one channel. what() returns the
// user-facing description in UTF-8.
class AudioChannelProjectionError : public kestrune::CaseError<AudioChannelProjectionErrorCase> {
public:
    using Case = AudioChannelProjectionErrorCase;

    static AudioChannelProjectionError channelUnavailable(qint64 channel) {
        return AudioChannelProjectionError(Case::channelUnavailable, channel);
    }
    static AudioChannelProjectionError unsupportedBufferFormat() {
        return AudioChannelProjectionError(Case::unsupportedBufferFormat, std::nullopt);
    }

    // "Input <n> is not available on the selected audio source."
    static QString channelUnavailableDescription(qint64 channel);

    // The channel asked for, counted from 1, of channelUnavailable.
    std::optional<qint64> channel() const noexcept { return channel_; }
    QString message() const;

private:
    AudioChannelProjectionError(Case errorCase, std::optional<qint64> channel);

    std::optional<qint64> channel_;
};

} // namespace velmora
