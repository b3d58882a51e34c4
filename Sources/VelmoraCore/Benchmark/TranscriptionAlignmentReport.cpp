/*
 * Derives totals and a length ratio from the report's fields on each call, so results follow any
 * change to them.
 */
#include "TranscriptionAlignmentReport.h"

#include <limits>
#include <numeric>

namespace velmora {

namespace {

qsizetype totalWords(const std::vector<TranscriptionAlignmentSpan>& spans) {
    // The typed zero makes the sum run in qsizetype; a plain 0 would run it in int.
    return std::accumulate(
        spans.begin(), spans.end(), qsizetype{0},
        [](qsizetype sum, const TranscriptionAlignmentSpan& span) { return sum + span.wordCount; });
}

} // namespace

qsizetype TranscriptionAlignmentReport::droppedWordCount() const {
    return totalWords(droppedSpans);
}

qsizetype TranscriptionAlignmentReport::hallucinatedWordCount() const {
    return totalWords(hallucinationSpans);
}

double TranscriptionAlignmentReport::wordCountRatio() const {
    if (referenceWordCount >= 1) {
        // Nine candidate words against twelve give 0.75; integer division would give 0.
        return double(candidateWordCount) / double(referenceWordCount);
    }
    return candidateWordCount == 0 ? 1.0 : std::numeric_limits<double>::infinity();
}

} // namespace velmora
