#include "CtcGreedyDecoder.h"

#include "CtcTokenText.h"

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
    std::int64_t previous = -1;
    for (std::size_t t = 0; t < frameCount; ++t) {
        const std::optional<std::int64_t> best = bestIndex(t);
        if (!best) {
            continue;
        }
        if (*best != blankId && *best != previous) {
            ids.push_back(*best);
        }
        previous = *best;
    }
    return ids;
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
            std::int64_t best = 0;
            float bestValue = -std::numeric_limits<float>::infinity();
            for (std::size_t v = 0; v < frame.size(); ++v) {
                if (frame[v] > bestValue) {
                    bestValue = frame[v];
                    best = static_cast<std::int64_t>(v);
                }
            }
            return best;
        });
    return decodeCtcTokenIds(ids, vocabulary);
}

} // namespace kestrune
