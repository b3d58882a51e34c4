#pragma once

#include <QString>

namespace velmora {

// What the loop pruner made of a transcript.
struct TranscriptionLoopPruningResult {
    // The pruned transcript, or the input unchanged when nothing was removed.
    QString text;
    // True exactly when removedRepeatCount is above zero.
    bool didPrune = false;
    // Removed copies over all passes: a run of N copies contributes N - 1.
    qint64 removedRepeatCount = 0;

    bool operator==(const TranscriptionLoopPruningResult&) const = default;
};

} // namespace velmora
