/*
 * Turns token ids, text and latents into the values a generation loop is fed. The two array
 * builders that take a span share firstValues(), which checks the length before it allocates, so
 * short input throws with no array made. Nothing is kept between calls.
 */
#include "PocketTtsSynthesisInputs.h"

#include "PocketTTSError.h"
#include "PocketTtsConstants.h"
#include "PocketTtsSynthesizerLogger.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kestrune::PocketTtsSynthesizer {

namespace {

constexpr std::int64_t latentDim = PocketTtsConstants::latentDim;

ml::MLMultiArray firstValues(std::span<const float> values, std::vector<std::int64_t> shape,
                             std::string_view what) {
    if (static_cast<std::int64_t>(values.size()) < latentDim) {
        throw PocketTTSError::processingFailed(std::string(what) + " has " +
                                               std::to_string(values.size()) +
                                               " values, expected " + std::to_string(latentDim));
    }
    // The copy below writes latentDim floats through a raw pointer, so the shape must hold that
    // many elements, as {1, 1, latentDim} and {latentDim} do, and the type must stay float32.
    ml::MLMultiArray array(std::move(shape), ml::MLMultiArrayDataType::float32);
    std::copy_n(values.begin(), latentDim, reinterpret_cast<float*>(array.dataPointer()));
    return array;
}

} // namespace

std::vector<std::vector<float>> embedTokens(std::span<const std::int64_t> tokenIds,
                                            const PocketTtsConstantsBundle& constants) {
    const std::int64_t width = PocketTtsConstants::embeddingDim;
    // Integer division drops a partial last row, so each index below rows has a full row behind
    // it: at a width of 1,024, 2,500 values give 2 rows.
    const auto rows = static_cast<std::int64_t>(constants.textEmbedTable.size()) / width;
    std::vector<std::vector<float>> embeddings;
    if (tokenIds.empty()) {
        return embeddings;
    }
    // Without this check the clamp below would get an upper bound of -1 under its lower bound of
    // 0, which is undefined for std::clamp.
    if (rows < 1) {
        throw PocketTTSError::processingFailed("text embedding table holds no row");
    }
    embeddings.reserve(tokenIds.size());
    for (const std::int64_t id : tokenIds) {
        std::int64_t row = id;
        if (id < 0 || id >= rows) {
            logger().warning("Token ID " + std::to_string(id) + " out of range [0, " +
                             std::to_string(rows) + "), clamping");
            row = std::clamp<std::int64_t>(id, 0, rows - 1);
        }
        const auto start = constants.textEmbedTable.begin() + row * width;
        embeddings.emplace_back(start, start + width);
    }
    return embeddings;
}

std::int64_t estimateMaxFrames(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    for (const char character : text) {
        // Tabs and line breaks count as part of a word, so "a b\tc" is two words.
        if (character == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    // Empty text still gets 25 frames, and one word gets 37 from 37.5.
    return static_cast<std::int64_t>((static_cast<double>(words) + 2.0) * 12.5);
}

ml::MLMultiArray createSequenceFromLatent(std::span<const float> latent) {
    return firstValues(latent, {1, 1, latentDim}, "latent");
}

ml::MLMultiArray createNaNSequence() {
    ml::MLMultiArray array({1, 1, latentDim}, ml::MLMultiArrayDataType::float32);
    std::fill_n(reinterpret_cast<float*>(array.dataPointer()), latentDim,
                std::numeric_limits<float>::quiet_NaN());
    return array;
}

ml::MLMultiArray createBosEmbedding(std::span<const float> bosEmbedding) {
    return firstValues(bosEmbedding, {latentDim}, "BOS embedding");
}

} // namespace kestrune::PocketTtsSynthesizer
