#pragma once

#include "CommitReason.h"

#include <chrono>
#include <optional>
#include <string>

namespace kestrune {

// One change of the punctuation commit layer's texts.
struct CommitLayerUpdate {
    // All committed text so far; it never changes again.
    std::string committedText;
    // The tentative tail that the next hypothesis may still rewrite.
    std::string ghostText;
    // What to display: the committed text followed by the ghost text.
    std::string totalText;
    // Why the update was made; absent for updates that only replace the
    // ghost text, and for a reset.
    std::optional<CommitReason> lastCommitReason;
    std::chrono::system_clock::time_point timestamp;

    friend bool operator==(const CommitLayerUpdate&, const CommitLayerUpdate&) = default;
};

} // namespace kestrune
