#pragma once

#include <cstdint>
#include <optional>

namespace kestrune {

// An allowed range of speaker counts, with the exact count when the range
// is a single value.
struct SpeakerCountConstraints {
    std::optional<std::int64_t> numSpeakers;
    // At least 1.
    std::int64_t minSpeakers = 1;
    // At least minSpeakers.
    std::int64_t maxSpeakers = 1;

    // One consistent range from the three optional requests, bounded by the
    // number of embeddings that can be clustered. An exact count wins over
    // the bounds; a least count above the greatest is clamped to it.
    static SpeakerCountConstraints resolve(std::int64_t numEmbeddings,
                                           std::optional<std::int64_t> numSpeakers,
                                           std::optional<std::int64_t> minSpeakers,
                                           std::optional<std::int64_t> maxSpeakers);

    friend bool operator==(const SpeakerCountConstraints&,
                           const SpeakerCountConstraints&) = default;
};

} // namespace kestrune
