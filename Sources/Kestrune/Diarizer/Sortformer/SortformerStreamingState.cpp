/*
 * Sizes the streaming buffers from the configuration when a stream starts and empties them when it
 * ends.
 */
#include "SortformerStreamingState.h"

#include <algorithm>
#include <cstddef>

namespace kestrune {

namespace {

// Negative counts become 0 before the cast, which would otherwise wrap them to a huge size:
// frameValues(-1, 512) gives 0.
std::size_t frameValues(int frames, int width) {
    return std::size_t(std::max(frames, 0)) * std::size_t(std::max(width, 0));
}

} // namespace

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(frameValues(1, config.preEncoderDims), 0.0F) {
    // Reserving sets capacity only, so both arrays still start with no frames.
    spkcache.reserve(
        frameValues(config.spkcacheLen + config.spkcacheUpdatePeriod, config.preEncoderDims));
    fifo.reserve(frameValues(config.chunkLen + config.fifoLen, config.preEncoderDims));
}

void SortformerStreamingState::cleanup() {
    spkcache.clear();
    spkcacheLength = 0;
    spkcachePreds.reset();
    fifo.clear();
    fifoLength = 0;
    fifoPreds.reset();
    meanSilenceEmbedding.clear();
    silenceFrameCount = 0;
}

} // namespace kestrune
