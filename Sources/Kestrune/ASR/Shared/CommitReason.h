#pragma once

#include <string>

namespace kestrune {

// Why the punctuation commit layer committed text.
struct CommitReason {
    enum class Kind {
        // The hypothesis held a punctuation mark; `mark` is the one that
        // ended the committed part.
        punctuation,
        // No hypothesis arrived for the debounce time.
        debounceTimeout,
        // The caller asked for a commit.
        manualCommit,
        // The caller reported the end of an utterance.
        endOfUtterance,
    };

    Kind kind = Kind::manualCommit;
    // The mark of a punctuation commit, one user-perceived character;
    // empty for the other kinds.
    std::string mark;

    static CommitReason punctuation(std::string mark) {
        return {Kind::punctuation, std::move(mark)};
    }
    static CommitReason debounceTimeout() { return {Kind::debounceTimeout, {}}; }
    static CommitReason manualCommit() { return {Kind::manualCommit, {}}; }
    static CommitReason endOfUtterance() { return {Kind::endOfUtterance, {}}; }

    friend bool operator==(const CommitReason&, const CommitReason&) = default;
};

} // namespace kestrune
