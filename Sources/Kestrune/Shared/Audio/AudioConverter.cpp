/*
 * Turns files, PCM buffers, sample buffers and plain spans into float samples at the target sample
 * rate. A file is read in chunks that are averaged to mono and pushed through one
 * MonoResamplingPass. Buffers not yet in the target format go through convertBuffer, which picks
 * that pass or linear interpolation by channel count, while spans go to resampleMono directly.
 * Equal rates skip resampling. Conversion state lives in locals, so nothing carries over from one
 * call to the next.
 */
#include "AudioConverter.h"

#include "AudioConverterError.h"
#include "ChannelAverage.h"
#include "FFmpegAudioDecoder.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "MonoResamplingPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kestrune {
namespace {

// Frames read from a file at a time: about one second, at least this many.
constexpr std::int64_t minimumFileChunkFrames = 4096;
// The status of a sample-buffer copy that finds fewer bytes than the buffer's
// sample count needs (the copy reports the destination as too small).
constexpr std::int32_t sampleBufferTooShortStatus = -12737;

} // namespace

// An absent format means mono float at 16000 Hz.
AudioConverter::AudioConverter(std::optional<AudioFormat> targetFormat, bool debug)
    : logger_(std::string(LoggerCategories::audioConverter))
    , targetFormat_(targetFormat.value_or(AudioFormat::monoFloat(16000)))
    , debug_(debug) {}

AudioConverter::AudioConverter(double sampleRate, bool debug)
    : AudioConverter(AudioFormat::monoFloat(sampleRate), debug) {}

std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& path) const {
    FFmpegAudioDecoder decoder(path);
    decoder.startDecoding();
    const int rate = decoder.sampleRate();
    const int channels = std::max(decoder.channelCount(), 1);
    const std::int64_t chunk = std::max<std::int64_t>(rate, minimumFileChunkFrames);
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size
    // to reserve.
    const auto expectedFrames = std::size_t(std::max<std::int64_t>(decoder.frameCount(), 0));

    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels),
                                           std::vector<float>(static_cast<std::size_t>(chunk)));
    // Two sets of pointers to the same planes: the decoder writes through one and the average
    // reads through the other. They stay valid because the planes are not resized afterwards.
    std::vector<float*> writable;
    std::vector<const float*> readable;
    for (std::vector<float>& plane : planes) {
        writable.push_back(plane.data());
        readable.push_back(plane.data());
    }
    // Each chunk is averaged to mono and goes straight on into the one
    // resampling pass, so the whole signal at the file's rate is never held.
    std::optional<MonoResamplingPass> pass;
    if (double(rate) != targetFormat_.sampleRate) {
        pass.emplace(rate, targetFormat_.sampleRate, expectedFrames);
    }
    std::vector<float> mono;
    mono.reserve(pass ? std::size_t(chunk) : expectedFrames);
    while (true) {
        const std::int64_t frames = decoder.read(writable, chunk);
        if (frames == 0) {
            break;
        }
        // With a pass, each chunk overwrites mono from the start; without one, chunks are
        // appended, because mono is then the result.
        const std::size_t start = pass ? 0 : mono.size();
        // Also shrinks mono after a short read, so the pass is not given samples left from the
        // chunk before.
        mono.resize(start + std::size_t(frames));
        ChannelAverage::average(readable, std::size_t(frames), mono.data() + start);
        if (pass) {
            pass->push(mono);
        }
    }
    if (!pass) {
        return mono;
    }
    // With no input there is nothing to finish, and the ratio in logConversion would divide by
    // zero.
    if (pass->inputFrames() == 0) {
        return {};
    }
    std::vector<float> result = pass->finish();
    logConversion(pass->inputFrames(), result.size());
    return result;
}

std::vector<float> AudioConverter::resampleBuffer(const AudioPCMBuffer& buffer) const {
    if (isTargetFormat(buffer.format())) {
        // Channel 0 is the whole signal when the target is mono.
        const std::span<const float> samples = buffer.floatChannel(0);
        return {samples.begin(), samples.end()};
    }
    return convertBuffer(buffer, targetFormat_);
}

std::vector<float> AudioConverter::resample(std::span<const float> samples,
                                            double sampleRate) const {
    if (samples.empty()) {
        return {};
    }
    // The rates are compared exactly, so even a tiny difference leads to resampling.
    if (sampleRate == targetFormat_.sampleRate) {
        return {samples.begin(), samples.end()};
    }
    return resampleMono(samples, sampleRate, targetFormat_.sampleRate);
}

std::vector<float>
AudioConverter::resampleSampleBuffer(const AudioSampleBuffer& sampleBuffer) const {
    return convertBuffer(extractAudioPCMBuffer(sampleBuffer), targetFormat_);
}

AudioPCMBuffer AudioConverter::extractAudioPCMBuffer(const AudioSampleBuffer& sampleBuffer) {
    if (!sampleBuffer.formatDescription) {
        throw AudioConverterError(AudioConverterError::Case::sampleBufferFormatMissing);
    }
    const AudioFormat& format = *sampleBuffer.formatDescription;
    if (!format.isValid()) {
        throw AudioConverterError(AudioConverterError::Case::failedToCreateSourceFormat);
    }
    // Reached only with a format that is present and valid; each earlier check throws its own
    // case, so the caller can tell the causes apart.
    std::optional<AudioPCMBuffer> buffer = AudioPCMBuffer::make(format, sampleBuffer.sampleCount);
    if (!buffer) {
        throw AudioConverterError(AudioConverterError::Case::failedToCreateBuffer);
    }
    buffer->setFrameLength(sampleBuffer.sampleCount);
    if (sampleBuffer.sampleCount > 0) {
        const std::size_t planeBytes = buffer->plane(0).size();
        // The data holds the planes one after another, all as long as the first. Two planes of
        // 4096 bytes need 8192 bytes, and the second is read from offset 4096. Surplus bytes are
        // ignored.
        if (sampleBuffer.data.size() < planeBytes * std::size_t(buffer->planeCount())) {
            throw AudioConverterError::sampleBufferCopyFailed(sampleBufferTooShortStatus);
        }
        for (int plane = 0; plane < buffer->planeCount(); ++plane) {
            std::memcpy(buffer->mutablePlane(plane).data(),
                        sampleBuffer.data.data() + planeBytes * std::size_t(plane), planeBytes);
        }
    }
    return std::move(*buffer);
}

// All four properties must match, since resampleBuffer then copies the samples without converting
// anything.
bool AudioConverter::isTargetFormat(const AudioFormat& format) const {
    return format.sampleRate == targetFormat_.sampleRate &&
           format.channelCount == targetFormat_.channelCount &&
           format.commonFormat == targetFormat_.commonFormat &&
           format.interleaved == targetFormat_.interleaved;
}

std::vector<float> AudioConverter::resampleMono(std::span<const float> samples, double fromRate,
                                                double toRate) const {
    // Estimates the output length only to refuse impossible sizes before any work: 8000 samples
    // from 8000 Hz to 16000 Hz give 16000. The negated test below also catches NaN, and a source
    // rate of 0 gives infinity, which exceeds the limit.
    const double estimate = std::ceil(toRate / fromRate * double(samples.size()));
    if (!(estimate >= 0) || estimate > std::numeric_limits<std::uint32_t>::max()) {
        throw AudioConverterError(AudioConverterError::Case::failedToCreateBuffer);
    }
    MonoResamplingPass pass(fromRate, toRate, samples.size());
    pass.push(samples);
    std::vector<float> result = pass.finish();
    logConversion(samples.size(), result.size());
    return result;
}

void AudioConverter::logConversion(std::size_t inputFrames, std::size_t outputFrames) const {
    if (debug_) {
        // The ratio is output over input, so halving the rate shows about 0.5. The callers here
        // make sure that inputFrames is not 0.
        logger_.debug("Audio conversion: " + std::to_string(inputFrames) + " samples → " +
                      std::to_string(outputFrames) + " samples, ratio: " +
                      FloatText::decimal(double(outputFrames) / double(inputFrames)));
    }
}

std::vector<float> AudioConverter::convertBuffer(const AudioPCMBuffer& buffer,
                                                 const AudioFormat& format) const {
    // Three or more channels are interpolated linearly; one or two are averaged and go through the
    // resampling pass.
    if (buffer.format().channelCount >= 3) {
        return linearResample(buffer, format);
    }
    std::vector<float> mono = buffer.monoAverage();
    // An empty signal returns here too, before resampleMono could log a ratio for it.
    if (mono.empty() || buffer.format().sampleRate == format.sampleRate) {
        return mono;
    }
    return resampleMono(mono, buffer.format().sampleRate, format.sampleRate);
}

std::vector<float> AudioConverter::linearResample(const AudioPCMBuffer& buffer,
                                                  const AudioFormat& format) const {
    // Comes before the rate comparison, so a buffer without float channel data is refused even
    // when no resampling is needed.
    if (!buffer.hasFloatChannelData()) {
        throw AudioConverterError(AudioConverterError::Case::failedToCreateBuffer);
    }
    std::vector<float> mono = buffer.monoAverage();
    const double inputRate = buffer.format().sampleRate;
    const double outputRate = format.sampleRate;
    if (inputRate == outputRate) {
        return mono;
    }
    // Input frames per output frame, the inverse of the ratio in logConversion: 48000 Hz to 16000
    // Hz gives 3.
    const double ratio = inputRate / outputRate;
    const auto frames = static_cast<std::int64_t>(mono.size());
    // Rounds down, unlike the estimate in resampleMono: 100 frames at ratio 3 give 33.
    const double length = std::trunc(double(frames) / ratio);
    if (!(length >= 0) || length > std::numeric_limits<std::uint32_t>::max()) {
        throw AudioConverterError(AudioConverterError::Case::failedToCreateBuffer);
    }
    std::vector<float> output(std::size_t(length), 0.0F);
    for (std::size_t index = 0; index < output.size(); ++index) {
        const double position = ratio * double(index);
        const auto sourceIndex = static_cast<std::int64_t>(position);
        // Interpolation needs a right neighbour, so the last frame is excluded. At ratio 1.5,
        // output 1 lies at position 1.5 and takes half of mono[1] and half of mono[2].
        if (sourceIndex < frames - 1) {
            const auto fraction = static_cast<float>(position - double(sourceIndex));
            output[index] = (1.0F - fraction) * mono[std::size_t(sourceIndex)] +
                            mono[std::size_t(sourceIndex) + 1] * fraction;
        } else if (sourceIndex < frames) {
            // The last input sample is repeated as it is. With 4 frames at ratio 0.5, output 7
            // lies at 3.5 and takes mono[3]. A position past the end would keep the 0 from the
            // initial fill.
            output[index] = mono[std::size_t(sourceIndex)];
        }
    }
    if (debug_) {
        logger_.debug("Manual resampling: " + std::to_string(buffer.format().channelCount) +
                      " channels → mono, " + FloatText::decimal(inputRate) + "Hz → " +
                      FloatText::decimal(outputRate) + "Hz");
    }
    return output;
}

} // namespace kestrune
