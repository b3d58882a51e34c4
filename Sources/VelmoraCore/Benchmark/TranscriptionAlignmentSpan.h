#pragma once

#include <QString>

namespace velmora {

// A run of consecutive words the word alignment left unmatched on one side.
struct TranscriptionAlignmentSpan {
    // The words joined by single spaces.
    QString text;
    // Zero-based position of the first word in the normalised reference (a
    // dropped span) or candidate (a hallucinated span).
    qsizetype startWordIndex = 0;
    qsizetype wordCount = 0;

    bool operator==(const TranscriptionAlignmentSpan&) const = default;
};

} // namespace velmora
