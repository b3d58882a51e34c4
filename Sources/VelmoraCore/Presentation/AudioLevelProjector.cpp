/*
 * Computes bar heights from audio levels without keeping any state between calls. project() clamps
 * a history, mixes it bucket by bucket and smooths the result. blend() and envelope() each make
 * one step from the previous bars toward new targets, so the caller has to pass the last result
 * back in to animate.
 */
#include "AudioLevelProjector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::AudioLevelProjector {

namespace {

// Not greater than 0 (NaN included) gives 0, greater than 1 gives 1.
float clampLevel(float value) {
    // Written as a negated test because any comparison with NaN is false; value <= 0 would let NaN
    // through.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

// The bucket must not be empty, or the mean divides by zero; project() calls this only for a start
// inside the levels. The weights add up to 1, so levels 0.2 and 1.0 give 0.78 + 0.6 * 0.22 =
// 0.912.
float bucketBar(std::span<const float> bucket) {
    float peak = 0.0f;
    float sum = 0.0f;
    for (const float level : bucket) {
        peak = std::max(peak, level);
        sum += level;
    }
    const float mean = sum / static_cast<float>(bucket.size());
    return std::min(peak * 0.78f + mean * 0.22f, 1.0f);
}

// An end bar stands in for its missing neighbour, which keeps the weights at a sum of 1. Results
// go to a separate vector so that each bar reads unsmoothed neighbours: 0, 1, 0 becomes 0.1, 0.8,
// 0.1.
std::vector<float> smoothed(const std::vector<float>& bars) {
    std::vector<float> out(bars.size());
    for (std::size_t j = 0; j < bars.size(); ++j) {
        const float left = j > 0 ? bars[j - 1] : bars[j];
        const float right = j + 1 < bars.size() ? bars[j + 1] : bars[j];
        out[j] = clampLevel(bars[j] * 0.8f + left * 0.1f + right * 0.1f);
    }
    return out;
}

bool sameShape(std::span<const float> previous, std::span<const float> target) {
    return !previous.empty() && previous.size() == target.size();
}

} // namespace

std::vector<float> project(std::span<const float> levels, int targetCount) {
    if (targetCount < 1) {
        return {};
    }
    const auto barCount = static_cast<std::size_t>(targetCount);
    if (levels.empty()) {
        return std::vector<float>(barCount, 0.0f);
    }
    std::vector<float> clamped(levels.size());
    std::ranges::transform(levels, clamped.begin(), clampLevel);

    const std::size_t n = clamped.size();
    // Rounded up so that the buckets cover every level: 10 levels in 4 bars give buckets of 3, 3,
    // 3 and 1, while a size of 2 would drop the last two.
    const auto bucketSize = std::max<std::size_t>(
        static_cast<std::size_t>(std::ceil(static_cast<double>(n) / targetCount)), 1);

    std::vector<float> bars(barCount);
    for (std::size_t i = 0; i < barCount; ++i) {
        const std::size_t start = i * bucketSize;
        // Rounding up can use up the levels early, and the remaining bars then repeat the last
        // one. With 5 levels in 4 bars the size is 2, and the fourth bar would start at 6.
        if (start >= n) {
            bars[i] = i > 0 ? bars[i - 1] : 0.0f;
            continue;
        }
        const std::size_t end = std::min(n, start + bucketSize);
        bars[i] = bucketBar(std::span(clamped).subspan(start, end - start));
    }
    return smoothed(bars);
}

std::vector<float> blend(std::span<const float> previous, std::span<const float> target,
                         float blendFactor) {
    std::vector<float> result(target.size());
    if (!sameShape(previous, target)) {
        std::ranges::transform(target, result.begin(), clampLevel);
        return result;
    }
    const float factor = clampLevel(blendFactor);
    for (std::size_t i = 0; i < target.size(); ++i) {
        const float p = clampLevel(previous[i]);
        const float t = clampLevel(target[i]);
        // Factor 0 keeps the previous bar and 1 jumps to the target; 0.2 toward 0.6 at 0.25 gives
        // 0.3.
        result[i] = clampLevel(p + factor * (t - p));
    }
    return result;
}

std::vector<float> envelope(std::span<const float> previous, std::span<const float> target,
                            float riseFactor, float fallFactor, float floor) {
    const float rise = clampLevel(riseFactor);
    const float fall = clampLevel(fallFactor);
    const float minimum = clampLevel(floor);
    std::vector<float> result(target.size());
    if (!sameShape(previous, target)) {
        std::ranges::transform(target, result.begin(),
                               [minimum](float t) { return std::max(clampLevel(t), minimum); });
        return result;
    }
    for (std::size_t i = 0; i < target.size(); ++i) {
        const float p = clampLevel(previous[i]);
        const float t = clampLevel(target[i]);
        const float factor = t > p ? rise : fall;
        const float value = std::min(p + factor * (t - p), 1.0f);
        // The floor applies after the move, so a bar falling from 0.5 toward 0 at 0.5 reaches 0.25
        // but shows 0.3 with a floor of 0.3.
        result[i] = value >= minimum ? value : minimum;
    }
    return result;
}

std::vector<float> mirrored(std::span<const float> levels) {
    std::vector<float> result(levels.size() * 2);
    std::ranges::transform(levels, result.begin(), clampLevel);
    // Needs the first half already filled and clamped. The last level appears twice in the middle:
    // 0.2, 0.7 becomes 0.2, 0.7, 0.7, 0.2.
    std::reverse_copy(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(levels.size()),
                      result.begin() + static_cast<std::ptrdiff_t>(levels.size()));
    return result;
}

} // namespace velmora::AudioLevelProjector
