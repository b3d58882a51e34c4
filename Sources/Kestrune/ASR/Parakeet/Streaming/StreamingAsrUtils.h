#pragma once

#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

class Tokenizer;

// The steps the streaming engines share. Stateless: usable from any thread.
namespace StreamingAsrUtils {

// Runs one chunk of samples through an engine; may throw.
using ChunkProcessor = std::function<void(const std::vector<float>& chunk)>;

// Appends the buffer's samples, converted to 16 kHz mono float, to
// `samples`. A conversion failure is passed on and `samples` is unchanged.
void appendAudio(const AudioPCMBuffer& buffer, const AudioConverter& converter,
                 std::vector<float>& samples);

// Empties both lists and sets the counter to 0.
void resetSharedState(std::vector<float>& audioBuffer,
                      std::vector<std::int64_t>& accumulatedTokenIds,
                      std::int64_t& processedChunks);

// The last, partial chunk of a stream. With no samples it returns false and
// processes nothing. Otherwise it pads `audioBuffer` itself with zeros up to
// `chunkSamples`, hands the first `chunkSamples` samples to `processChunk`,
// then empties `audioBuffer` (samples beyond one chunk are dropped) and
// returns true. When `processChunk` throws, the error is passed on and
// `audioBuffer` keeps everything, the added zeros included. Throws
// std::invalid_argument for a negative chunk length.
bool processRemainingAudio(std::vector<float>& audioBuffer, std::int64_t chunkSamples,
                           const ChunkProcessor& processChunk);

// The text of the ids exactly as the tokenizer decodes it.
std::string decodeTokens(std::span<const std::int64_t> ids, const Tokenizer& tokenizer);

} // namespace StreamingAsrUtils
} // namespace kestrune
