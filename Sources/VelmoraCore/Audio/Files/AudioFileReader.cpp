/*
 * Wraps an FFmpeg decoder as a forward-only source of audio frames. The constructor opens the
 * file, turns video away, starts decoding and caches length, channel count and rate, so these
 * getters never go back to the decoder.
 */
#include "AudioFileReader.h"

#include "VelmoraCore/Platform/Audio/FFmpegAudioDecoder.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

const QString AudioFileReader::movieFileErrorDomain = QStringLiteral("AudioFileReader");

AudioFileReader::AudioFileReader(const std::filesystem::path& path)
    : decoder_(std::make_unique<FFmpegAudioDecoder>(path)) {
    if (decoder_->hasVideoStream()) {
        throw PlatformError(movieFileErrorDomain, movieFileErrorCode,
                            QStringLiteral("The file holds video and is not an audio file."));
    }
    decoder_->startDecoding();
    length_ = decoder_->frameCount();
    channelCount_ = decoder_->channelCount();
    sampleRate_ = decoder_->sampleRate();
}

AudioFileReader::~AudioFileReader() = default;

qint64 AudioFileReader::read(std::span<float* const> channels, qint64 frameCapacity) {
    const qint64 frames = decoder_->read(channels, frameCapacity);
    // Moves on only after the decoder has returned, so a read that throws leaves the position as
    // it was.
    framePosition_ += frames;
    return frames;
}

} // namespace velmora
