/*
 * Forwards each call to the decoding object opened by the FFmpeg back end and throws failed
 * statuses as PlatformError. A failed open throws from the constructor, which is why the other
 * methods use decoding_ without a null check.
 */
#include "FFmpegAudioDecoder.h"

#include "FFmpegBackendLoader.h"

#include <cmath>

namespace kestrune {

FFmpegAudioDecoder::FFmpegAudioDecoder(const std::filesystem::path& path) {
    throwIfFailed(requireFFmpegBackend("FFmpeg").openDecoding(path, decoding_));
}

FFmpegAudioDecoder::~FFmpegAudioDecoder() = default;

bool FFmpegAudioDecoder::hasAudioStream() const noexcept {
    return decoding_->hasAudioStream();
}

bool FFmpegAudioDecoder::hasVideoStream() const noexcept {
    return decoding_->hasVideoStream();
}

double FFmpegAudioDecoder::durationSeconds() const noexcept {
    return decoding_->durationSeconds();
}

// Estimated from the duration, not counted by decoding: 1.5 s at 44100 Hz gives 66150. An unknown
// (NaN), infinite or non-positive duration gives 0, as llround has no meaningful result for NaN or
// infinity.
std::int64_t FFmpegAudioDecoder::frameCount() const noexcept {
    const double seconds = durationSeconds();
    if (!std::isfinite(seconds) || seconds <= 0.0 || sampleRate() <= 0) {
        return 0;
    }
    return std::llround(seconds * sampleRate());
}

int FFmpegAudioDecoder::channelCount() const noexcept {
    return decoding_->channelCount();
}

int FFmpegAudioDecoder::sampleRate() const noexcept {
    return decoding_->sampleRate();
}

void FFmpegAudioDecoder::startDecoding() {
    throwIfFailed(decoding_->startDecoding());
}

std::int64_t FFmpegAudioDecoder::read(std::span<float* const> channels,
                                      std::int64_t frameCapacity) {
    std::int64_t written = 0;
    throwIfFailed(decoding_->read(channels, frameCapacity, written));
    return written;
}

} // namespace kestrune
