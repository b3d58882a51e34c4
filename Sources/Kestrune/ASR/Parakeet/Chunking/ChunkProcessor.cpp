/*
 * Works out how a recording is cut into chunks and measures the audio near possible cuts.
 * chunkLayout() sizes a chunk and gets its stride from strideSamples(), the distance
 * regularChunkStarts() then takes as its step. The two loudness measurements read short stretches
 * of the shared source through readSamples(), and no method here changes the object after
 * construction.
 */
#include "ChunkProcessor.h"

#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {

constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;
// Blocks of the warm-up test: 20 ms each, over at most 200 ms.
constexpr std::int64_t warmupBlockSamples = 320;
constexpr std::int64_t warmupWindowSamples = 3200;
constexpr float warmupQuietRms = 0.003F;

// Integer division drops the remainder, rounding towards zero to a multiple of the frame length.
std::int64_t wholeFrames(std::int64_t samples) {
    return samples / frameSamples * frameSamples;
}

} // namespace

ChunkProcessor::ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource,
                               std::int64_t totalSamples, double overlapSeconds,
                               std::int64_t melContextSamples, std::int64_t noMelWarmupPrefixFrames)
    : sampleSource_(std::move(sampleSource))
    , totalSamples_(totalSamples)
    , logger_(std::string(LoggerCategories::chunkProcessor))
    , overlapSeconds_(overlapSeconds)
    , melContextSamples_(melContextSamples)
    , noMelWarmupPrefixFrames_(noMelWarmupPrefixFrames) {
    if (!sampleSource_) {
        throw std::invalid_argument("ChunkProcessor needs a sample source");
    }
}

ChunkProcessor::ChunkLayout
ChunkProcessor::chunkLayout(bool melChunkContext,
                            std::optional<AsrModelVersion> modelVersion) const {
    const std::int64_t context = melChunkContext ? melContextSamples_ : 0;
    // Taking the maximum before rounding keeps a chunk at one frame or more, however large the mel
    // context is.
    const std::int64_t chunkSamples = wholeFrames(std::max<std::int64_t>(
        ASRConstants::maxModelSamples - ASRConstants::melHopSize - context, frameSamples));
    // Mel context and warm-up prefix exclude each other. A missing model version compares unequal
    // to v3 and so gets no prefix.
    const bool warmsUp = !melChunkContext && modelVersion == AsrModelVersion::v3;
    return {chunkSamples, strideSamples(chunkSamples), context,
            warmsUp ? noMelWarmupPrefixFrames_ * frameSamples : 0};
}

std::int64_t ChunkProcessor::strideSamples(std::int64_t chunkSamples) const {
    // The overlap is capped at half a chunk before it becomes an integer, so
    // no configured value can overflow the conversion; a NaN counts as none.
    double wanted = overlapSeconds_ * 16000.0;
    if (std::isnan(wanted)) {
        wanted = 0;
    }
    const double halfChunk = double(chunkSamples / 2);
    const double lowest = -double(std::int64_t(1) << 52);
    // Rounding down can shorten the overlap: with 80 ms frames (1280 samples at 16 kHz), 1.5 s is
    // 24000 samples and becomes 18 frames, or 23040.
    const std::int64_t overlap = wholeFrames(std::int64_t(std::clamp(wanted, lowest, halfChunk)));
    return wholeFrames(std::max(chunkSamples - overlap, frameSamples));
}

std::vector<ChunkProcessor::ChunkStartDecision>
ChunkProcessor::regularChunkStarts(std::int64_t strideSamples) const {
    // Sample 0 is a start even for an empty recording. With a stride of 100, 250 samples give 0,
    // 100 and 200, while 200 samples give only 0 and 100.
    std::vector<ChunkStartDecision> starts{{0, false}};
    if (strideSamples < 1) {
        return starts;
    }
    for (std::int64_t start = strideSamples; start < totalSamples_; start += strideSamples) {
        starts.push_back({start, false});
    }
    return starts;
}

std::vector<float> ChunkProcessor::readSamples(std::int64_t offset, std::int64_t count,
                                               std::int64_t capacity) const {
    std::vector<float> samples;
    samples.reserve(std::size_t(std::max<std::int64_t>({count, capacity, 0})));
    samples.resize(std::size_t(std::max<std::int64_t>(count, 0)), 0.0F);
    // A count of zero or less gives an empty buffer without touching the source.
    if (!samples.empty()) {
        sampleSource_->copySamples(samples.data(), offset, count);
    }
    return samples;
}

float ChunkProcessor::boundaryEnergyScore(std::int64_t centre,
                                          std::int64_t halfWindowSamples) const {
    const std::int64_t first = std::max<std::int64_t>(centre - halfWindowSamples, 0);
    const std::int64_t end = std::min(centre + halfWindowSamples, totalSamples_);
    if (end <= first) {
        return 0;
    }
    float sum = 0;
    for (const float sample : readSamples(first, end - first)) {
        sum += sample * sample;
    }
    // Divides by the clipped length, so windows at the edges stay comparable: centre 100 with
    // half-width 400 covers samples 0 to 499 and divides by 500, not 800.
    return sum / float(end - first);
}

bool ChunkProcessor::shouldUseWarmupPrefix(std::int64_t start) const {
    for (std::int64_t position = start; position < start + warmupWindowSamples;) {
        // The recording ends inside the window, so it cannot be all quiet for 200 ms. With 1000
        // quiet samples left, blocks of 320, 320, 320 and 40 pass before this returns true.
        if (position >= totalSamples_) {
            return true;
        }
        const std::int64_t count = std::min(warmupBlockSamples, totalSamples_ - position);
        float sum = 0;
        for (const float sample : readSamples(position, count)) {
            sum += sample * sample;
        }
        if (std::sqrt(sum / float(count)) >= warmupQuietRms) {
            return true;
        }
        position += count;
    }
    return false;
}

} // namespace kestrune
