/*
 * Picks one winning class per frame and writes that class's table row as 0 or 1 per speaker. Both
 * conversions go through argMax and the same table, so they agree on every frame. The optimized
 * one needs batches of equal length and hands over to the fallback when they differ or its scratch
 * array cannot be made.
 */
#include "PowersetConversion.h"

#include "Kestrune/Shared/Errors/DiarizerError.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrune {

int PowersetConversion::argMax(const std::vector<float>& row) {
    // -1 means no number seen yet, so the first one is taken even if negative, as log scores are.
    // A row of NaN, -3, -0.5, -0.5 gives class 2: the strict comparison keeps the earlier of equal
    // scores.
    int best = -1;
    float bestScore = 0;
    const std::size_t count = std::min(row.size(), std::size_t(classCount));
    for (std::size_t index = 0; index < count; ++index) {
        const float score = row[index];
        if (std::isnan(score)) {
            continue;
        }
        if (best < 0 || score > bestScore) {
            best = static_cast<int>(index);
            bestScore = score;
        }
    }
    return best < 0 ? 0 : best;
}

PowersetConversion::Scores
PowersetConversion::powersetConversionOptimized(const Scores& scores,
                                                const ml::ANEMemoryOptimizer& memoryOptimizer) {
    const auto batches = static_cast<std::int64_t>(scores.size());
    const auto frames = static_cast<std::int64_t>(scores.empty() ? 0 : scores.front().size());
    std::optional<ml::MLMultiArray> scratch;
    // Only a DiarizerError leads to the fallback; other exceptions reach the caller.
    try {
        scratch = memoryOptimizer.createAlignedArray({batches, frames, speakerCount},
                                                     ml::MLMultiArrayDataType::float32);
    } catch (const DiarizerError&) {
        return powersetConversionFallback(scores);
    }
    // The scratch array is rectangular and sized from the first batch. A shorter batch would be
    // indexed past its end in the loop below and a longer one cut off, so uneven input is
    // converted without the array.
    for (std::size_t batch = 0; batch < scores.size(); ++batch) {
        if (static_cast<std::int64_t>(scores[batch].size()) != frames) {
            return powersetConversionFallback(scores);
        }
    }

    auto* values = reinterpret_cast<float*>(scratch->dataPointer());
    // Offsets use the array's own strides, counted in floats, rather than assuming packed rows.
    // With strides 1000, 4 and 1, speaker 1 of frame 2 in batch 1 lies at 1000 + 8 + 1 = 1009.
    const std::vector<std::int64_t>& strides = scratch->strides();
    for (std::int64_t batch = 0; batch < batches; ++batch) {
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            const auto& row = scores[std::size_t(batch)][std::size_t(frame)];
            // argMax stays within 0 to 6, so the lookup cannot leave the table. Class 5, for
            // example, writes 1, 0, 1.
            const auto& active = table[std::size_t(argMax(row))];
            float* target = values + batch * strides[0] + frame * strides[1];
            for (int speaker = 0; speaker < speakerCount; ++speaker) {
                target[speaker * strides[2]] = active[std::size_t(speaker)] ? 1.0f : 0.0f;
            }
        }
    }

    Scores result(scores.size());
    for (std::int64_t batch = 0; batch < batches; ++batch) {
        result[std::size_t(batch)].resize(std::size_t(frames));
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            const float* source = values + batch * strides[0] + frame * strides[1];
            std::vector<float>& target = result[std::size_t(batch)][std::size_t(frame)];
            target.resize(speakerCount);
            for (int speaker = 0; speaker < speakerCount; ++speaker) {
                target[std::size_t(speaker)] = source[speaker * strides[2]];
            }
        }
    }
    return result;
}

PowersetConversion::Scores PowersetConversion::powersetConversionFallback(const Scores& scores) {
    Scores result(scores.size());
    for (std::size_t batch = 0; batch < scores.size(); ++batch) {
        result[batch].reserve(scores[batch].size());
        for (const std::vector<float>& row : scores[batch]) {
            const auto& active = table[std::size_t(argMax(row))];
            // Appends a row of three zeros and refers to it. Batches are sized one by one here, so
            // each may have its own frame count.
            std::vector<float>& target = result[batch].emplace_back(speakerCount, 0.0f);
            for (int speaker = 0; speaker < speakerCount; ++speaker) {
                target[std::size_t(speaker)] = active[std::size_t(speaker)] ? 1.0f : 0.0f;
            }
        }
    }
    return result;
}

} // namespace kestrune
