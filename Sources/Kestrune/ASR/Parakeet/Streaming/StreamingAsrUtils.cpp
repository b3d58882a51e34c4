/*
 * Holds the stateless steps of a streaming engine: converting and queueing audio, clearing shared
 * state, flushing the last chunk and decoding ids. The caller owns all buffers and counters and
 * must do its own locking, since the functions change them in place.
 */
#include "StreamingAsrUtils.h"

#include "Tokenizer.h"

#include <stdexcept>

namespace kestrune::StreamingAsrUtils {

void appendAudio(const AudioPCMBuffer& buffer, const AudioConverter& converter,
                 std::vector<float>& samples) {
    const std::vector<float> converted = converter.resampleBuffer(buffer);
    samples.insert(samples.end(), converted.begin(), converted.end());
}

void resetSharedState(std::vector<float>& audioBuffer,
                      std::vector<std::int64_t>& accumulatedTokenIds,
                      std::int64_t& processedChunks) {
    audioBuffer.clear();
    accumulatedTokenIds.clear();
    processedChunks = 0;
}

bool processRemainingAudio(std::vector<float>& audioBuffer, std::int64_t chunkSamples,
                           const ChunkProcessor& processChunk) {
    if (chunkSamples < 0) {
        throw std::invalid_argument("A chunk cannot hold a negative number of samples.");
    }
    if (audioBuffer.empty()) {
        return false;
    }
    const auto chunkLength = static_cast<std::size_t>(chunkSamples);
    // With a chunk of 2560 samples, 1000 pending samples gain 1560 zeros, while 3000 samples are
    // not padded and only the first 2560 are processed.
    if (audioBuffer.size() < chunkLength) {
        audioBuffer.resize(chunkLength, 0.0f);
    }
    const std::vector<float> chunk(audioBuffer.begin(),
                                   audioBuffer.begin() + static_cast<std::ptrdiff_t>(chunkLength));
    processChunk(chunk);
    audioBuffer.clear();
    return true;
}

std::string decodeTokens(std::span<const std::int64_t> ids, const Tokenizer& tokenizer) {
    return tokenizer.decode(ids);
}

} // namespace kestrune::StreamingAsrUtils
