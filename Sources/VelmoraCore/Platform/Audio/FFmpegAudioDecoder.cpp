/*
 * Wraps the kestrune decoder, held for the object's whole life, and forwards each call to it.
 * Opening, startDecoding() and read() pass through mapFailures(), while the noexcept queries
 * forward directly. startDecoding() has to come before the first read().
 */
#include "FFmpegAudioDecoder.h"

#include "Kestrune/Shared/Audio/FFmpegAudioDecoder.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <utility>

namespace velmora {

namespace {

// Runs one call of the package's decoder, reporting its failures as the
// program's PlatformError with the same domain, code and text.
template <typename Call>
auto mapFailures(Call&& call) {
    // Returns whatever the call returns, so one helper serves the new decoder, the frame count and
    // the void startDecoding().
    try {
        return std::forward<Call>(call)();
    } catch (const kestrune::PlatformError& error) {
        throw PlatformError(QString::fromStdString(error.domain()), error.code(),
                            QString::fromStdString(error.description()));
    }
}

} // namespace

// Opening happens in the initializer, so a failure leaves no object behind, and the other methods
// can use decoder_ without a null test.
FFmpegAudioDecoder::FFmpegAudioDecoder(const std::filesystem::path& path)
    : decoder_(mapFailures([&] { return std::make_unique<kestrune::FFmpegAudioDecoder>(path); })) {}

// Placed where the decoder's type is complete, as unique_ptr needs to delete it.
FFmpegAudioDecoder::~FFmpegAudioDecoder() = default;

bool FFmpegAudioDecoder::hasAudioStream() const noexcept {
    return decoder_->hasAudioStream();
}

bool FFmpegAudioDecoder::hasVideoStream() const noexcept {
    return decoder_->hasVideoStream();
}

double FFmpegAudioDecoder::durationSeconds() const noexcept {
    return decoder_->durationSeconds();
}

qint64 FFmpegAudioDecoder::frameCount() const noexcept {
    return decoder_->frameCount();
}

int FFmpegAudioDecoder::channelCount() const noexcept {
    return decoder_->channelCount();
}

int FFmpegAudioDecoder::sampleRate() const noexcept {
    return decoder_->sampleRate();
}

void FFmpegAudioDecoder::startDecoding() {
    mapFailures([&] { decoder_->startDecoding(); });
}

qint64 FFmpegAudioDecoder::read(std::span<float* const> channels, qint64 frameCapacity) {
    return mapFailures([&] { return decoder_->read(channels, frameCapacity); });
}

} // namespace velmora
