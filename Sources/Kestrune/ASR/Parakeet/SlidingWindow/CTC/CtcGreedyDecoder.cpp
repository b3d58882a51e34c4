/*
 * Turns per-frame CTC scores into token ids by taking the best id of each frame; the two text
 * decoders then pass those ids to decodeCtcTokenIds. All entry points share one collapsing loop,
 * which receives a callable that names the best id of a frame, and they differ in how that
 * callable reads the scores. No state outlives a call.
 */
#include "CtcGreedyDecoder.h"

#include "CtcTokenText.h"
#include "Kestrune/ML/TorchBackend.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace kestrune {

namespace {

// The ids of the best entry per frame, repeats collapsed and blanks dropped.
// A frame without a best entry repeats the previous one.
template <typename BestIndex>
std::vector<std::int64_t> collapsedBestIds(std::size_t frameCount, std::int64_t blankId,
                                           BestIndex bestIndex) {
    std::vector<std::int64_t> ids;
    // The callables in use return indexes from 0 up, so -1 equals none of them and the first
    // non-blank id is kept.
    std::int64_t previous = -1;
    for (std::size_t t = 0; t < frameCount; ++t) {
        const std::optional<std::int64_t> best = bestIndex(t);
        if (!best) {
            continue;
        }
        if (*best != blankId && *best != previous) {
            ids.push_back(*best);
        }
        // Set for blanks and repeats too: with blank 0, the best ids 5 5 0 5 give 5 5. If blanks
        // did not update it, the last 5 would be dropped as a repeat.
        previous = *best;
    }
    return ids;
}

// The index of the first highest score; 0 when none is a number above
// negative infinity.
template <typename Score>
std::int64_t bestScoreIndex(std::int64_t count, Score score) {
    std::int64_t best = 0;
    float bestValue = -std::numeric_limits<float>::infinity();
    for (std::int64_t v = 0; v < count; ++v) {
        const float value = score(v);
        // The strict comparison keeps the first of equal scores, and it is false for NaN, so a NaN
        // never wins.
        if (value > bestValue) {
            bestValue = value;
            best = v;
        }
    }
    return best;
}

} // namespace

std::string ctcGreedyDecode(const CtcFrames& logProbs, const ParakeetVocabulary& vocabulary,
                            std::int64_t blankId) {
    const std::vector<std::int64_t> ids = collapsedBestIds(
        logProbs.size(), blankId, [&](std::size_t t) -> std::optional<std::int64_t> {
            const std::vector<float>& frame = logProbs[t];
            if (frame.empty()) {
                return std::nullopt;
            }
            return std::max_element(frame.begin(), frame.end()) - frame.begin();
        });
    return decodeCtcTokenIds(ids, vocabulary);
}

std::string ctcGreedyDecode(const ml::MLMultiArray& logProbs, const ParakeetVocabulary& vocabulary,
                            std::int64_t blankId) {
    const CtcFrames frames = ctcFramesFromMultiArray(logProbs);
    const std::vector<std::int64_t> ids =
        collapsedBestIds(frames.size(), blankId, [&](std::size_t t) -> std::optional<std::int64_t> {
            const std::vector<float>& frame = frames[t];
            return bestScoreIndex(static_cast<std::int64_t>(frame.size()), [&](std::int64_t v) {
                return frame[static_cast<std::size_t>(v)];
            });
        });
    return decodeCtcTokenIds(ids, vocabulary);
}

std::vector<std::int64_t> ctcGreedyIds(const ml::MLMultiArray& logits, std::int64_t blankId,
                                       std::int64_t frameLimit) {
    const std::int64_t width = logits.shape().at(2);
    // std::clamp needs frameLimit to be 0 or more; F = 10 with a limit of 6 reads 6 frames.
    const std::int64_t frames = std::clamp<std::int64_t>(logits.shape().at(1), 0, frameLimit);
    // Only with contiguous float32 storage does row + v count floats from the data pointer. For
    // any other layout the pointer below is not read, and value() resolves each index.
    const bool direct = logits.dataType() == ml::MLMultiArrayDataType::float32 &&
                        logits.strides() == ml::contiguousStrides(logits.shape());
    const auto* scores = reinterpret_cast<const float*>(logits.dataPointer());
    return collapsedBestIds(
        static_cast<std::size_t>(frames), blankId,
        [&](std::size_t t) -> std::optional<std::int64_t> {
            const std::int64_t row = static_cast<std::int64_t>(t) * width;
            if (direct) {
                return bestScoreIndex(width, [&](std::int64_t v) { return scores[row + v]; });
            }
            return bestScoreIndex(
                width, [&](std::int64_t v) { return static_cast<float>(logits.value(row + v)); });
        });
}

} // namespace kestrune
