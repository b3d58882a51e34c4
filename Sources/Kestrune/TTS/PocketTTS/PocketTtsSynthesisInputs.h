#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "PocketTtsConstantsBundle.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What the synthesis loop feeds the flow language model: text embeddings,
// the frame budget of a chunk and the sequence and BOS arrays. Arrays are
// new float32 arrays on every call.
namespace kestrune::PocketTtsSynthesizer {

// One row of 1,024 values per token id, in order; an id outside the table
// is logged and clamped to the nearest row. Throws PocketTTSError
// (processingFailed) when ids are given and the table holds no whole row.
std::vector<std::vector<float>> embedTokens(std::span<const std::int64_t> tokenIds,
                                            const PocketTtsConstantsBundle& constants);

// (words + 2) × 12.5 frames, truncated; words are the non-empty pieces
// between U+0020 characters.
std::int64_t estimateMaxFrames(std::string_view text);

// [1, 1, 32]: the first 32 values. Throws PocketTTSError (processingFailed)
// for fewer values.
ml::MLMultiArray createSequenceFromLatent(std::span<const float> latent);

// [1, 1, 32] positive quiet NaNs: the start of generation.
ml::MLMultiArray createNaNSequence();

// [32]: the first 32 values. Throws as createSequenceFromLatent().
ml::MLMultiArray createBosEmbedding(std::span<const float> bosEmbedding);

} // namespace kestrune::PocketTtsSynthesizer
