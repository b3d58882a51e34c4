/*
 * Builds the wording for a failed reduction to one channel; the constructor and message() both go
 * through describe, so what() and message() carry the same text.
 */
#include "AudioChannelProjectionError.h"

namespace velmora {
namespace {

QString describe(AudioChannelProjectionError::Case errorCase, std::optional<qint64> channel) {
    switch (errorCase) {
    case AudioChannelProjectionError::Case::channelUnavailable:
        // The factory for this case passes a number, so 0 is just a fallback for an empty
        // optional.
        return AudioChannelProjectionError::channelUnavailableDescription(channel.value_or(0));
    case AudioChannelProjectionError::Case::unsupportedBufferFormat:
        return QStringLiteral("Dantrel could not read audio samples from the selected source.");
    }
    // A new case needs its own return above, since reaching this point is undefined in release
    // builds.
    Q_UNREACHABLE();
    return {};
}

} // namespace

AudioChannelProjectionError::AudioChannelProjectionError(Case errorCase,
                                                         std::optional<qint64> channel)
    : CaseError(errorCase, describe(errorCase, channel).toStdString()), channel_(channel) {}

QString AudioChannelProjectionError::channelUnavailableDescription(qint64 channel) {
    return QStringLiteral("Input %1 is not available on the selected audio source.").arg(channel);
}

QString AudioChannelProjectionError::message() const {
    return describe(errorCase(), channel_);
}

} // namespace velmora
