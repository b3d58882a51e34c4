#pragma once

#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// Returns the finished and the failed feedback to idle after a while, unless
// something else changed what is shown meanwhile. The finished state waits
// in 0.2 s steps and starts its wait again while the pill is hovered or was
// touched less than a second ago, or while its paste waits for the desktop's
// dialog (CompletionSummary::waitingDetail); a failure waits once. Each wait gives up as
// soon as the feedback was written again (its generation moved on) and ends
// early on a stop. It remembers when the pill was last touched.
//
// The waits keep what they need alive themselves: the owner may go while one
// runs, its ports then answer that nothing is shown. Main thread only.
class FeedbackDismissal final {
public:
    using Duration = ContinuousClock::Duration;

    // What the feedback shows now.
    struct ShownFeedback {
        // Raised by every write of the recording state.
        qint64 generation = 0;
        bool completeShown = false;
        // The failure shown, when the state is an error.
        std::optional<RecordingFailure> failure;
        std::optional<QString> completionDetail;
        bool pillHovered = false;
    };

    struct Ports {
        // None once the owner is gone.
        std::function<std::optional<ShownFeedback>()> shownFeedback;
        // The wall-clock time now.
        std::function<QDateTime()> now;
        // Moves the feedback back to idle.
        std::function<void()> returnToIdle;
    };

    static constexpr std::chrono::milliseconds step{200};
    static constexpr std::chrono::milliseconds pillInteractionGrace{1000};

    FeedbackDismissal(ContinuousClock& clock, Ports ports);

    // Back to idle after `delay` of a complete state. A completion whose
    // detail turns into a copy's while it is shown waits the copy's delay
    // from then.
    QCoro::Task<> autoDismissCompletionStateIfNeeded(Duration delay,
                                                     std::stop_token stop = {}) const;
    // Back to idle after `delay` while the same failure is shown.
    QCoro::Task<> autoDismissErrorStateIfNeeded(RecordingFailure failure, Duration delay,
                                                std::stop_token stop = {}) const;

    // 8 s after a detail that says the text was only copied
    // (TextInsertionFallbackReason::isCopyDetail) or after a take that was
    // interrupted, else 2 s.
    static Duration completionDelay(const std::optional<QString>& completionDetail,
                                    bool interrupted = false);
    // 3 s for noSpeechDetected, 5 s for other failures without a recovery
    // action, none (stays) for a failure with one.
    static std::optional<Duration> errorDelay(const RecordingFailure& failure);

    // When the pill was last touched; none before the first touch.
    std::optional<QDateTime>& lastPillInteractionAt() { return shared_->lastPillInteractionAt; }
    const std::optional<QDateTime>& lastPillInteractionAt() const {
        return shared_->lastPillInteractionAt;
    }

private:
    // What a running wait shares with this object.
    struct Shared {
        Ports ports;
        std::optional<QDateTime> lastPillInteractionAt;
    };

    static bool pillHoldsFeedback(const Shared& shared, const ShownFeedback& shown);
    static QCoro::Task<> waitForCompletion(std::shared_ptr<const Shared> shared,
                                           ContinuousClock& clock, Duration delay,
                                           std::stop_token stop);
    static QCoro::Task<> waitForError(std::shared_ptr<const Shared> shared, ContinuousClock& clock,
                                      RecordingFailure failure, Duration delay,
                                      std::stop_token stop);

    ContinuousClock& clock_;
    const std::shared_ptr<Shared> shared_;
};

} // namespace velmora
