#pragma once

#include "VelmoraCore/Benchmark/TranscriptionAlignmentSpan.h"

#include <vector>

namespace velmora {

// The word alignment of a candidate against its reference.
struct TranscriptionAlignmentReport {
    // Runs of reference words left unmatched (deleted or substituted).
    std::vector<TranscriptionAlignmentSpan> droppedSpans;
    // Runs of candidate words left unmatched (inserted or substituting).
    std::vector<TranscriptionAlignmentSpan> hallucinationSpans;
    qsizetype referenceWordCount = 0;
    qsizetype candidateWordCount = 0;

    bool operator==(const TranscriptionAlignmentReport&) const = default;

    qsizetype droppedWordCount() const;
    qsizetype hallucinatedWordCount() const;
    // candidate / reference word counts; for an empty reference 1.0 when the
    // candidate is empty too, else positive infinity.
    double wordCountRatio() const;
};

} // namespace velmora
