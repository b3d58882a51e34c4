/*
 * Cuts a long run of samples into overlapping ranges and later joins the per-range frames into one
 * matrix. The two halves must be given the same overlap: the cut measures it in samples, the join
 * converts it to frames to know how many frames two neighbours share. Shared frames are averaged
 * and the rest appended, so results must arrive in the order of their ranges.
 */
#include "CtcChunkPlan.h"

#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/LogAddExp.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace kestrune {

std::vector<CtcChunkPlan::Chunk>
CtcChunkPlan::chunks(std::int64_t sampleCount, std::int64_t chunkSize, std::int64_t overlap) {
    // An overlap below the chunk size keeps the stride at 1 or more, without which the loop below
    // would not move forward.
    if (overlap < 0 || overlap >= chunkSize) {
        throw ASRError::processingFailed("CTC chunk overlap of " + std::to_string(overlap) +
                                         " samples must be below the chunk size of " +
                                         std::to_string(chunkSize) + " samples");
    }
    std::vector<Chunk> result;
    if (sampleCount <= 0) {
        return result;
    }
    const std::int64_t stride = chunkSize - overlap;
    std::int64_t start = 0;
    for (;;) {
        // 500000 samples with chunks of 240000 and an overlap of 32000 give [0, 240000), [208000,
        // 448000) and [416000, 500000).
        result.push_back({start, std::min(start + chunkSize, sampleCount)});
        if (start + chunkSize >= sampleCount) {
            break;
        }
        start += stride;
        if (start >= sampleCount) {
            break;
        }
    }
    return result;
}

// Adding the probabilities in the log domain and subtracting ln 2 halves the sum: ln 0.2 and ln
// 0.4 give ln 0.3.
std::vector<float> CtcChunkPlan::averaged(const std::vector<float>& a,
                                          const std::vector<float>& b) {
    constexpr float ln2 = std::numbers::ln2_v<float>;
    const std::size_t count = std::min(a.size(), b.size());
    std::vector<float> result(count);
    for (std::size_t v = 0; v < count; ++v) {
        // logAddExp keeps negative infinity where both are.
        result[v] = logAddExp(a[v], b[v]) - ln2;
    }
    return result;
}

CtcLogProbResult CtcChunkPlan::merge(std::span<const CtcLogProbResult> results,
                                     std::int64_t overlap, std::int64_t sampleRate,
                                     std::int64_t sampleCount) {
    // The negated comparison also turns away a NaN duration.
    if (results.empty() || !(results.front().frameDuration > 0.0) || sampleRate <= 0) {
        return {};
    }
    const double frameDuration = results.front().frameDuration;
    // The cast truncates: 32000 samples at 16000 Hz are 2 s, which at 0.03 s per frame is 66.67
    // and counts as 66.
    const auto overlapFrames = static_cast<std::int64_t>(
        (static_cast<double>(overlap) / static_cast<double>(sampleRate)) / frameDuration);

    std::vector<std::vector<float>> merged;
    for (std::size_t index = 0; index < results.size(); ++index) {
        const std::vector<std::vector<float>>& frames = results[index].logProbs;
        if (frames.empty()) {
            continue;
        }
        if (index == 0) {
            merged = frames;
            continue;
        }
        // Limited to the frames joined so far, so that an empty first result leaves nothing to
        // average and the next one is appended whole.
        const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(
            std::max<std::int64_t>(overlapFrames, 0), static_cast<std::int64_t>(merged.size())));
        const std::size_t m = std::min(k, frames.size());
        if (k >= 1) {
            for (std::size_t j = 0; j < m; ++j) {
                std::vector<float>& tail = merged[merged.size() - m + j];
                if (!tail.empty() && !frames[j].empty()) {
                    tail = averaged(tail, frames[j]);
                }
            }
        }
        if (k < frames.size()) {
            merged.insert(merged.end(), frames.begin() + static_cast<std::ptrdiff_t>(m),
                          frames.end());
        }
    }
    CtcLogProbResult result;
    result.totalFrames = static_cast<std::int64_t>(merged.size());
    result.logProbs = std::move(merged);
    result.frameDuration = frameDuration;
    result.audioSamplesUsed = sampleCount;
    return result;
}

} // namespace kestrune
