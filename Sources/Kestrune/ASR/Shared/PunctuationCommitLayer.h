#pragma once

#include "CommitLayerUpdate.h"
#include "Kestrune/Shared/Time/Scheduler.h"
#include "Kestrune/Shared/Time/WallClock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace kestrune {

// Splits a streaming recognizer's changing hypotheses into committed text,
// which never changes again, and ghost text, the tentative tail. Each text
// given to processPartialText() is the hypothesis of the speech not yet
// committed: it replaces the ghost text, and the part up to its last
// punctuation mark is committed at once. The caller commits the whole tail
// at an end of utterance or on request, and, when so configured, the tail
// is committed after a quiet debounce time.
//
// Thread-safe: text changes run one at a time. The update callback runs
// inside the operation that made the update (the debounce commit on the
// scheduler's thread); a callback that calls back into the layer gets
// ReentrantCallError. Characters are user-perceived characters.
class PunctuationCommitLayer {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate& update)>;

    // Throws std::invalid_argument for a debounce time that is negative, not
    // a number, infinite, or too long to count in 64-bit nanoseconds.
    // Each mark is one user-perceived character.
    PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks,
                           bool commitOnTimeout,
                           std::shared_ptr<Scheduler> scheduler = Scheduler::shared(),
                           std::shared_ptr<const WallClock> clock = WallClock::systemShared());
    ~PunctuationCommitLayer();
    PunctuationCommitLayer(const PunctuationCommitLayer&) = delete;
    PunctuationCommitLayer& operator=(const PunctuationCommitLayer&) = delete;

    // Seconds.
    double debounceTimeout() const;
    const std::set<std::string>& punctuationMarks() const;
    bool commitOnTimeout() const;

    // The newest hypothesis of the uncommitted speech. Commits it up to and
    // including its last punctuation mark, followed by the whitespace after
    // the mark (one space when there is none); the rest becomes the ghost
    // text. Without a mark the whole text becomes the ghost text and the
    // debounce timer starts.
    CommitLayerUpdate processPartialText(std::string_view text);
    // Commits the whole ghost text; reports the end of utterance even when
    // there was nothing to commit.
    CommitLayerUpdate processEOU();
    // Commits the whole ghost text on request; reported likewise.
    CommitLayerUpdate manualCommit();
    // Empties both texts, stops the timer and reports three empty texts.
    void reset();

    // Replaces any earlier callback.
    void setUpdateCallback(UpdateCallback callback);

    // When the last update was made; the creation time before the first.
    std::chrono::system_clock::time_point lastUpdateTime() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kestrune
