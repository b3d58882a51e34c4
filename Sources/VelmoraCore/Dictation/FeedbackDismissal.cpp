/*
 * Watches what the feedback shows through the ports and returns it to idle once a wait runs out on
 * the same write of the state. The public methods start static coroutines that hold the shared
 * block by value, so a running wait does not need its owner and still sees pill touches recorded
 * meanwhile. A generation other than the one read at the start ends a wait without changing the
 * state. The completion wait also asks completionDelay again when the detail changes under it.
 */
#include "FeedbackDismissal.h"

#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"

#include <algorithm>
#include <utility>

namespace velmora {

using namespace std::chrono_literals;

// The clock is held by reference only, so it must outlive this object and the waits started from
// it.
FeedbackDismissal::FeedbackDismissal(ContinuousClock& clock, Ports ports)
    : clock_(clock), shared_(std::make_shared<Shared>(Shared{std::move(ports), std::nullopt})) {}

QCoro::Task<> FeedbackDismissal::autoDismissCompletionStateIfNeeded(Duration delay,
                                                                    std::stop_token stop) const {
    return waitForCompletion(shared_, clock_, delay, std::move(stop));
}

QCoro::Task<> FeedbackDismissal::autoDismissErrorStateIfNeeded(RecordingFailure failure,
                                                               Duration delay,
                                                               std::stop_token stop) const {
    return waitForError(shared_, clock_, std::move(failure), delay, std::move(stop));
}

FeedbackDismissal::Duration
FeedbackDismissal::completionDelay(const std::optional<QString>& completionDetail,
                                   bool interrupted) {
    // An interrupted take gets 8 s whatever its detail says; an uninterrupted one without a detail
    // gets 2 s.
    return interrupted || (completionDetail &&
                           TextInsertionFallbackReason::isCopyDetail(*completionDetail))
               ? Duration(8s)
               : Duration(2s);
}

std::optional<FeedbackDismissal::Duration>
FeedbackDismissal::errorDelay(const RecordingFailure& failure) {
    // Tested first, so this failure gets its 3 s whether or not it carries a recovery action.
    if (failure == RecordingFailure::noSpeechDetected()) {
        return Duration(3s);
    }
    if (!failure.recoveryAction()) {
        return Duration(5s);
    }
    return std::nullopt;
}

// The pointer on the pill, a touch of it less than the grace ago, or a paste
// that waits for the desktop's dialog keeps the feedback on screen.
bool FeedbackDismissal::pillHoldsFeedback(const Shared& shared, const ShownFeedback& shown) {
    if (shown.pillHovered || CompletionSummary::isWaiting(shown.completionDetail)) {
        return true;
    }
    const std::optional<QDateTime>& touched = shared.lastPillInteractionAt;
    // With the 1000 ms grace, a touch 999 ms ago still holds the feedback and one exactly 1000 ms
    // ago does not.
    return touched && touched->msecsTo(shared.ports.now()) < pillInteractionGrace.count();
}

QCoro::Task<> FeedbackDismissal::waitForCompletion(std::shared_ptr<const Shared> shared,
                                                   ContinuousClock& clock, Duration delay,
                                                   std::stop_token stop) {
    std::optional<ShownFeedback> shown = shared->ports.shownFeedback();
    if (delay <= Duration::zero() || !shown) {
        co_return;
    }
    const qint64 generation = shown->generation;
    std::optional<QString> shownDetail = shown->completionDetail;
    Duration remaining = delay;
    while (remaining > Duration::zero()) {
        // The last sleep may be shorter than a step: a delay of 500 ms sleeps 200, 200 and 100 ms,
        // then remaining drops to -100 ms and the loop ends.
        const Duration wait = std::min<Duration>(step, remaining);
        QCoro::Task<bool> sleep = sleepFor(clock, wait, stop);
        co_await std::move(sleep);
        shown = shared->ports.shownFeedback();
        if (!shown || shown->generation != generation) {
            co_return;
        }
        // A paste that turned out a copy while shown: the copy's longer
        // wait, counted from now.
        if (shown->completionDetail != shownDetail) {
            shownDetail = shown->completionDetail;
            const Duration wanted = completionDelay(shownDetail);
            // The wait is only ever lengthened here, so an interrupted take already on 8 s keeps
            // its count. Raising delay as well makes a later hover restart from the longer wait.
            if (wanted > delay) {
                delay = wanted;
                // The extra step is taken off again below in this same pass: 2 s turning into a
                // copy's 8 s sets 8.2 s and leaves 8 s.
                remaining = wanted + step;
            }
        }
        // Once stopped, the steps only run out: waiting on for the pointer
        // would spin without ever sleeping.
        if (!stop.stop_requested() && pillHoldsFeedback(*shared, *shown)) {
            remaining = delay;
        } else {
            remaining -= step;
        }
    }
    // A stopped wait gets here too, so the completed state then goes to idle early instead of
    // staying.
    if (shown->completeShown) {
        shared->ports.returnToIdle();
    }
}

QCoro::Task<> FeedbackDismissal::waitForError(std::shared_ptr<const Shared> shared,
                                              ContinuousClock& clock, RecordingFailure failure,
                                              Duration delay, std::stop_token stop) {
    const std::optional<ShownFeedback> before = shared->ports.shownFeedback();
    if (!before) {
        co_return;
    }
    QCoro::Task<bool> sleep = sleepFor(clock, delay, stop);
    co_await std::move(sleep);
    const std::optional<ShownFeedback> after = shared->ports.shownFeedback();
    // A stop only cuts the sleep short; this check still runs, and an unchanged failure is
    // returned to idle at once.
    if (after && after->generation == before->generation && after->failure == failure) {
        shared->ports.returnToIdle();
    }
}

} // namespace velmora
