/*
 * Keeps a committed text that only grows, until a reset, and a ghost text that each hypothesis
 * replaces. The public methods lock the mutex and pass the work to State, which changes the texts
 * and then calls publish() to stamp the update, run the callback and return the result. A
 * hypothesis without a mark starts a timer, whose task takes the same mutex and commits the ghost
 * text if nothing has happened since. Each text operation first outdates the earlier timer, so a
 * late task cannot commit newer text.
 */
#include "PunctuationCommitLayer.h"

#include "Kestrune/Shared/Concurrency/ProcessingMutex.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

// The delay of a debounce time, refused when it is no finite, non-negative
// number of seconds countable in 64-bit nanoseconds.
std::chrono::nanoseconds debounceDelay(double seconds) {
    constexpr double limit = 9223372036854775807.0; // 2^63 - 1, rounded up to 2^63
    // The finite test is needed for NaN, which would pass both comparisons. The limit itself is
    // refused because 2^63 no longer fits: 1e10 seconds gives 1e19 and throws.
    if (!std::isfinite(seconds) || seconds < 0 || seconds * 1e9 >= limit) {
        throw std::invalid_argument(
            "The debounce time must be a finite, non-negative number of seconds that fits in "
            "64-bit nanoseconds.");
    }
    // The cast drops fractions of a nanosecond; 0.25 seconds becomes 250000000.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

bool isWhiteSpaceCharacter(std::string_view character) {
    const std::u32string scalars = UnicodeText::scalars(character);
    // The first scalar decides for the whole character, so a carriage return and line feed joined
    // in one character count as white space.
    return !scalars.empty() && UnicodeText::isWhiteSpace(scalars.front());
}

bool endsWithWhiteSpace(std::string_view text) {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    return !characters.empty() && isWhiteSpaceCharacter(characters.back());
}

// Canonically equivalent spellings of a mark meet under their NFC form.
std::string markKey(std::string_view character) {
    // NFC leaves ASCII unchanged, so the usual marks skip the normalization.
    const bool ascii = std::all_of(character.begin(), character.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    return ascii ? std::string(character) : UnicodeText::normalizedNFC(character);
}

std::set<std::string> markKeys(const std::set<std::string>& marks) {
    std::set<std::string> keys;
    for (const std::string& mark : marks) {
        keys.insert(markKey(mark));
    }
    return keys;
}

// `next` after `committed`, with one space between them when the committed
// text ends in a character that is not white space: a commit that closed
// without punctuation leaves no separator, and the next words must not
// run into its last one.
std::string joined(std::string_view committed, std::string_view next) {
    std::string result(committed);
    // "Hello" and "world" give "Hello world", while "Hi. " and "there" give "Hi. there" without a
    // second space.
    if (!committed.empty() && !next.empty() && !endsWithWhiteSpace(committed)) {
        result += ' ';
    }
    result += next;
    return result;
}

} // namespace

// Lives apart from the layer so that a timer task can refer to it weakly and hold it while it
// runs. It must be owned by a shared_ptr, or weak_from_this() yields nothing to lock.
struct PunctuationCommitLayer::State : std::enable_shared_from_this<State> {
    // Members are set in the order of their declaration, and the parameters have been moved from
    // by the time later members need them. So markKeys reads the member punctuationMarks and must
    // stay declared after it, and lastUpdateTime must follow clock.
    State(double timeout, std::set<std::string> marks, bool commitOnTimeout,
          std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const WallClock> clock)
        : debounceTimeout(timeout)
        , delay(debounceDelay(timeout))
        , punctuationMarks(std::move(marks))
        , markKeys(kestrune::markKeys(punctuationMarks))
        , commitOnTimeout(commitOnTimeout)
        , scheduler(std::move(scheduler))
        , clock(std::move(clock))
        , lastUpdateTime(this->clock->now()) {}

    const double debounceTimeout;
    const std::chrono::nanoseconds delay;
    const std::set<std::string> punctuationMarks;
    const std::set<std::string> markKeys;
    const bool commitOnTimeout;
    const std::shared_ptr<Scheduler> scheduler;
    const std::shared_ptr<const WallClock> clock;

    // Guards the texts, the timer fields and the callback. The fields above are const and
    // lastUpdateTime is atomic, so the getters read them without locking.
    ProcessingMutex mutex;
    std::string committedText;
    std::string ghostText;
    std::shared_ptr<ScheduledTask> debounceTask;
    // Tells a current timer task from an outdated one, as cancelling may come too late for a task
    // that already waits for the mutex.
    std::uint64_t debounceGeneration = 0;
    UpdateCallback updateCallback;
    std::atomic<std::chrono::system_clock::time_point> lastUpdateTime;

    // Call with the mutex held. The count goes up even when no task is pending.
    void invalidateTimer() {
        if (debounceTask) {
            debounceTask->cancel();
            debounceTask.reset();
        }
        ++debounceGeneration;
    }

    void startTimer() {
        invalidateTimer();
        // Taken after invalidateTimer(), so it is the new count. If that is 5, the next text
        // raises the count to 6, and this task finds 6 instead of 5 and does nothing.
        const std::uint64_t generation = debounceGeneration;
        // A weak pointer, so a pending task does not keep the state alive once the layer is gone.
        std::weak_ptr<State> layer = weak_from_this();
        const bool commits = commitOnTimeout;
        debounceTask = scheduler->schedule(delay, [layer = std::move(layer), commits, generation] {
            const std::shared_ptr<State> state = layer.lock();
            // With commitOnTimeout off the task is still scheduled but ends here, before it takes
            // the mutex.
            if (!state || !commits) {
                return;
            }
            const std::lock_guard lock(state->mutex);
            // Compared under the mutex, so no other operation can change the texts between this
            // test and the commit.
            if (state->debounceGeneration == generation) {
                state->commitGhostOnTimeout();
            }
        });
    }

    // The committed text grows by the ghost text, which empties.
    void commitGhostText() {
        committedText = joined(committedText, ghostText);
        ghostText.clear();
    }

    void commitGhostOnTimeout() {
        // A timeout with nothing to commit publishes no update, unlike commitAll().
        if (ghostText.empty()) {
            return;
        }
        commitGhostText();
        publish(CommitReason::debounceTimeout());
    }

    CommitLayerUpdate publish(std::optional<CommitReason> reason) {
        CommitLayerUpdate update{committedText, ghostText, totalText(), std::move(reason),
                                 clock->now()};
        // Stored before the callback runs, so lastUpdateTime() called from the callback already
        // gives this update's time.
        lastUpdateTime.store(update.timestamp);
        if (updateCallback) {
            updateCallback(update);
        }
        return update;
    }

    std::string totalText() const {
        if (committedText.empty()) {
            return ghostText;
        }
        if (ghostText.empty()) {
            return committedText;
        }
        // Joins in the same way as commitGhostText(), so committing the ghost text leaves the
        // displayed text as it was.
        return joined(committedText, ghostText);
    }

    // With the mark ".", "Hi. How are" has its mark at index 2, so afterMark is 3 and afterSpace
    // 4: "Hi. " is committed and "How are" becomes the ghost text. "Hi.How" has no white space to
    // take, so a space is added and the committed part is again "Hi. ".
    CommitLayerUpdate processPartialText(std::string_view hypothesis) {
        invalidateTimer();
        // Positions are counted over the characters' own bytes, so an
        // ill-formed sequence is first replaced the way the characters
        // show it (U+FFFD).
        const std::string wellFormed = UnicodeText::wellFormedUtf8(hypothesis);
        const std::string_view text = wellFormed;
        const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
        // Byte offset of each character, plus one entry for the end of the text, which is used
        // when nothing follows the mark and its white space.
        std::vector<std::size_t> offsets(characters.size() + 1, 0);
        for (std::size_t index = 0; index < characters.size(); ++index) {
            offsets[index + 1] = offsets[index] + characters[index].size();
        }
        std::optional<std::size_t> markIndex;
        // Searching from the end finds the last mark, so "A. B? C" commits both sentences at once.
        // The test comes before the decrement, which keeps the unsigned index from wrapping at
        // zero.
        for (std::size_t index = characters.size(); index-- > 0;) {
            if (markKeys.contains(markKey(characters[index]))) {
                markIndex = index;
                break;
            }
        }
        if (!markIndex) {
            // An empty hypothesis ends here too: it clears the ghost text and leaves the committed
            // text alone.
            ghostText = std::string(text);
            startTimer();
            return publish(std::nullopt);
        }
        const std::size_t afterMark = *markIndex + 1;
        std::size_t afterSpace = afterMark;
        while (afterSpace < characters.size() && isWhiteSpaceCharacter(characters[afterSpace])) {
            ++afterSpace;
        }
        const std::string_view separator =
            afterSpace > afterMark
                ? text.substr(offsets[afterMark], offsets[afterSpace] - offsets[afterMark])
                : std::string_view(" ");
        std::string committedPart(text.substr(0, offsets[afterMark]));
        committedPart += separator;
        committedText = joined(committedText, committedPart);
        // No timer is started on this path; the rest waits for the next hypothesis or an explicit
        // commit.
        ghostText = std::string(text.substr(offsets[afterSpace]));
        // Reports the mark as the hypothesis spelled it, not its NFC key.
        return publish(CommitReason::punctuation(characters[*markIndex]));
    }

    CommitLayerUpdate commitAll(CommitReason reason) {
        invalidateTimer();
        if (!ghostText.empty()) {
            commitGhostText();
        }
        // Published even without ghost text, so the caller's request is answered with its reason
        // each time.
        return publish(std::move(reason));
    }

    void reset() {
        invalidateTimer();
        committedText.clear();
        ghostText.clear();
        publish(std::nullopt);
    }
};

PunctuationCommitLayer::PunctuationCommitLayer(double debounceTimeout,
                                               std::set<std::string> punctuationMarks,
                                               bool commitOnTimeout,
                                               std::shared_ptr<Scheduler> scheduler,
                                               std::shared_ptr<const WallClock> clock)
    : state_(std::make_shared<State>(debounceTimeout, std::move(punctuationMarks), commitOnTimeout,
                                     std::move(scheduler), std::move(clock))) {}

PunctuationCommitLayer::~PunctuationCommitLayer() {
    // A timer already running holds the state until it ends and finds its
    // generation outdated.
    if (state_->mutex.isHeldByCurrentThread()) {
        state_->invalidateTimer();
        return;
    }
    const std::lock_guard lock(state_->mutex);
    state_->invalidateTimer();
}

double PunctuationCommitLayer::debounceTimeout() const {
    return state_->debounceTimeout;
}

const std::set<std::string>& PunctuationCommitLayer::punctuationMarks() const {
    // The reference is valid only while the state lives; the set does not change after
    // construction.
    return state_->punctuationMarks;
}

bool PunctuationCommitLayer::commitOnTimeout() const {
    return state_->commitOnTimeout;
}

CommitLayerUpdate PunctuationCommitLayer::processPartialText(std::string_view text) {
    const std::lock_guard lock(state_->mutex);
    return state_->processPartialText(text);
}

CommitLayerUpdate PunctuationCommitLayer::processEOU() {
    const std::lock_guard lock(state_->mutex);
    return state_->commitAll(CommitReason::endOfUtterance());
}

CommitLayerUpdate PunctuationCommitLayer::manualCommit() {
    const std::lock_guard lock(state_->mutex);
    return state_->commitAll(CommitReason::manualCommit());
}

void PunctuationCommitLayer::reset() {
    const std::lock_guard lock(state_->mutex);
    state_->reset();
}

void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback) {
    const std::lock_guard lock(state_->mutex);
    // An empty function turns the notifications off, since publish() tests the callback before
    // calling it.
    state_->updateCallback = std::move(callback);
}

std::chrono::system_clock::time_point PunctuationCommitLayer::lastUpdateTime() const {
    return state_->lastUpdateTime.load();
}

} // namespace kestrune
