#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The counters and phase times of one embedding extraction, and the two
// summary lines made from them.
struct EmbeddingExtractionStatistics {
    using Duration = std::chrono::steady_clock::duration;

    // Windows whose filter-bank input was built.
    std::int64_t windows = 0;
    // Speaker slots looked at, S per window with frames and speakers.
    std::int64_t evaluations = 0;
    // Accepted (window, speaker) pairs, computed or reused.
    std::int64_t valid = 0;
    // Reused embeddings.
    std::int64_t skipped = 0;
    std::int64_t fallbackMasks = 0;
    std::int64_t emptyMasks = 0;
    std::int64_t fbankBatches = 0;
    std::int64_t pldaBatches = 0;
    std::int64_t pldaTransformed = 0;
    // The chosen weight sums of the accepted pairs.
    double totalActive = 0;

    Duration fbankTotal{};
    Duration maskPrepTotal{};
    Duration resampleTotal{};
    Duration embeddingTotal{};
    Duration pldaTotal{};

    // "Embedding extractor produced no valid speaker masks" without a valid
    // pair, else "Embedding masks generated: <results> (meanActiveFrames=…,
    // fallbackMasks=…, emptyMasks=…)".
    std::string maskSummary(std::size_t resultCount) const;
    // The "Embedding timings: …" line, or nothing when no window, no
    // evaluation and no PLDA projection happened.
    std::optional<std::string> timingLine() const;
};

} // namespace kestrune
