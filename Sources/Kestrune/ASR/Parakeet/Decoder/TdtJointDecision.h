#pragma once

#include <optional>
#include <vector>

namespace kestrune {

// What one joint-network run predicted.
struct TdtJointDecision {
    // The blank id means no token.
    int token = 0;
    // As the model gave it, unclamped.
    float probability = 0;
    // Index into TdtConfig::durationBins.
    int durationBin = 0;
    // Both present with equal lengths, or both absent.
    std::optional<std::vector<int>> topKIds;
    std::optional<std::vector<float>> topKLogits;

    friend bool operator==(const TdtJointDecision&, const TdtJointDecision&) = default;
};

} // namespace kestrune
