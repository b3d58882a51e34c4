/*
 * Recomputes the elapsed time on each tick as now minus the start date minus past pauses, so late
 * ticks add no drift. handleStateChange() starts and stops the ticking, and each tick schedules
 * the next until stop() cancels it.
 */
#include "RecordingPillTimer.h"

#include "VelmoraCore/Support/RecordingDurationFormatter.h"

namespace velmora {

RecordingPillTimer::RecordingPillTimer(DateSource startDate, NowSource now, ContinuousClock& clock,
                                       QObject* parent)
    : QObject(parent), startDate_(std::move(startDate)), now_(std::move(now)), clock_(clock) {}

void RecordingPillTimer::handleStateChange(const RecordingState& state) {
    switch (state.stateCase()) {
    case RecordingState::Case::recording:
        // A stored pause start marks a resume. Paused at 10 s and resumed at 14 s adds 4, so 20 s
        // after the start the timer reads 16.
        if (pauseStartTime_) {
            pausedAccumulated_ += secondsBetween(*pauseStartTime_, now_());
            pauseStartTime_.reset();
        } else {
            pausedAccumulated_ = 0;
            setElapsedDuration(0);
        }
        start();
        return;
    case RecordingState::Case::paused:
        pauseStartTime_ = now_();
        stop();
        return;
    default:
        stop();
        pauseStartTime_.reset();
        pausedAccumulated_ = 0;
        return;
    }
}

void RecordingPillTimer::stop() {
    tickTask_.cancel();
    tickTask_ = {};
    running_ = false;
}

bool RecordingPillTimer::isApproachingLimit(double elapsed, double maximum) {
    // A maximum of 0 means no limit; with 300 the warning starts at 240.
    return maximum > 0 && elapsed >= 0.8 * maximum;
}

QString RecordingPillTimer::timerText(double elapsed, double maximum) {
    QString text = RecordingDurationFormatter::format(elapsed);
    if (isApproachingLimit(elapsed, maximum)) {
        text += u'/' + RecordingDurationFormatter::format(maximum);
    }
    return text;
}

void RecordingPillTimer::start() {
    // Cancels a pending tick first, so two chains never run side by side.
    stop();
    running_ = true;
    tick();
}

void RecordingPillTimer::tick() {
    // Without a start date the value stays as it is, but ticking goes on and picks the date up
    // later.
    if (const std::optional<QDateTime> startDate = startDate_()) {
        setElapsedDuration(secondsBetween(*startDate, now_()) - pausedAccumulated_);
    }
    tickTask_ = DelayedMainActorTask::schedule(clock_, tickInterval, [this] { tick(); });
}

void RecordingPillTimer::setElapsedDuration(double seconds) {
    if (seconds == elapsedDuration_) {
        return;
    }
    elapsedDuration_ = seconds;
    Q_EMIT elapsedDurationChanged();
}

double RecordingPillTimer::secondsBetween(const QDateTime& from, const QDateTime& to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

} // namespace velmora
