#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// Arithmetic on speaker embeddings shared by the speaker record, the speaker
// operations and the speaker database.
namespace kestrune::EmbeddingMath {

// Σ v[i]², in 32-bit floats.
float sumOfSquares(std::span<const float> vector);

// The component-wise mean of the vectors as long as the first one (the
// others are skipped), not normalised; nothing when there are no vectors or
// the first is empty.
template <typename Range, typename Projection>
std::optional<std::vector<float>> meanOfFirstLength(const Range& items, Projection embeddingOf) {
    auto item = std::begin(items);
    if (item == std::end(items)) {
        return std::nullopt;
    }
    const std::vector<float>& first = embeddingOf(*item);
    if (first.empty()) {
        return std::nullopt;
    }
    std::vector<float> sum(first.size(), 0.0f);
    std::size_t count = 0;
    for (; item != std::end(items); ++item) {
        const std::vector<float>& embedding = embeddingOf(*item);
        if (embedding.size() != sum.size()) {
            continue;
        }
        for (std::size_t index = 0; index < sum.size(); ++index) {
            sum[index] += embedding[index];
        }
        ++count;
    }
    const auto divisor = static_cast<float>(count);
    for (float& value : sum) {
        value /= divisor;
    }
    return sum;
}

} // namespace kestrune::EmbeddingMath
