/*
 * The constructor turns the whole recording into one frame-major mel buffer, and next() then
 * copies overlapping windows out of it. Context and core lengths are first scaled by
 * subsamplingFactor into mel frames. Only startFeat and endFeat change between calls, so a loader
 * serves a single forward pass.
 */
#include "SortformerFeatureLoader.h"

#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace kestrune {

namespace {

constexpr int fftSize = 512;
constexpr float preEmphasis = 0.97F;
constexpr float logFloor = 0x1p-24F;

} // namespace

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config,
                                                 std::span<const float> audio)
    : lc(config.chunkLeftContext * config.subsamplingFactor)
    , rc(config.chunkRightContext * config.subsamplingFactor)
    , chunkLen(config.chunkLen * config.subsamplingFactor)
    , melFeatures(config.melFeatures) {
    AudioMelSpectrogram spectrogram(config.sampleRate, config.melFeatures, fftSize,
                                    config.melStride, config.melWindow, preEmphasis, 1, logFloor,
                                    AudioMelSpectrogram::LogFloorMode::additive, false);
    AudioMelSpectrogram::FlatResult features = spectrogram.computeFlatTransposed(
        audio, 0.0F, AudioMelSpectrogram::PaddingMode::center, std::nullopt);
    featSeq = std::move(features.mel);
    featLength = features.melLength;
    featSeqLength = features.numFrames;
    // Right context is set aside before dividing: 200 valid frames with rc 56 and chunkLen 48 give
    // (200 - 56) / 48 = 3.
    numChunks = chunkLen > 0 ? std::max((featLength - rc) / chunkLen, 0) : 0;
}

std::optional<SortformerFeatureLoader::Chunk> SortformerFeatureLoader::next() {
    endFeat = std::min(featLength, startFeat + chunkLen);
    // With rc above 0, a core cut short by featLength fails here, since nothing follows it.
    if (startFeat >= endFeat || featLength < endFeat + rc) {
        return std::nullopt;
    }
    const int leftOffset = std::min(startFeat, lc);
    // With startFeat 48 and lc 8 the window opens at frame 40; the first chunk has no left
    // context.
    const int first = startFeat - leftOffset;
    const int end = endFeat + rc;
    const auto width = std::size_t(melFeatures);
    Chunk chunk;
    chunk.chunkFeatures.assign(
        std::next(featSeq.begin(), std::ptrdiff_t(std::size_t(first) * width)),
        std::next(featSeq.begin(), std::ptrdiff_t(std::size_t(end) * width)));
    chunk.chunkLength = std::max(std::min(end - first, featSeqLength - first), 0);
    chunk.leftOffset = leftOffset;
    chunk.rightOffset = rc;
    startFeat = endFeat;
    return chunk;
}

} // namespace kestrune
