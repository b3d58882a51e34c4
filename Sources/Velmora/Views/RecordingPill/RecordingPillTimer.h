#pragma once

#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// How long the current dictation has been recording, pauses not counted.
// While recording it recomputes the elapsed time from the recording's start
// date ten times a second; a pause freezes the value and its length is
// subtracted once the recording resumes. The pill only warns near the
// maximum duration; it never stops a recording itself.
//
// The tick waits on the injected clock; wall-clock dates come from `now`.
// Main thread only.
class RecordingPillTimer final : public QObject {
    Q_OBJECT

public:
    using DateSource = std::function<std::optional<QDateTime>()>;
    using NowSource = std::function<QDateTime()>;

    static constexpr ContinuousClock::Duration tickInterval = std::chrono::milliseconds(100);

    // startDate reads the recording's start date (none before capture runs).
    RecordingPillTimer(DateSource startDate, NowSource now, ContinuousClock& clock,
                       QObject* parent = nullptr);

    // The bookkeeping for a new recording state.
    void handleStateChange(const RecordingState& state);
    // Stops the tick (the view left the screen); nothing else changes.
    void stop();

    double elapsedDuration() const { return elapsedDuration_; }
    double pausedAccumulated() const { return pausedAccumulated_; }
    const std::optional<QDateTime>& pauseStartTime() const { return pauseStartTime_; }
    bool isRunning() const { return running_; }

    // At least 80 % of a positive maximum (the boundary included).
    static bool isApproachingLimit(double elapsed, double maximum);
    // The formatted elapsed time, followed by "/" and the formatted maximum
    // while the limit is near.
    static QString timerText(double elapsed, double maximum);

Q_SIGNALS:
    void elapsedDurationChanged();

private:
    void start();
    void tick();
    void setElapsedDuration(double seconds);
    static double secondsBetween(const QDateTime& from, const QDateTime& to);

    DateSource startDate_;
    NowSource now_;
    ContinuousClock& clock_;
    double elapsedDuration_ = 0;
    double pausedAccumulated_ = 0;
    std::optional<QDateTime> pauseStartTime_;
    bool running_ = false;
    DelayedMainActorTask::Handle tickTask_;
};

} // namespace velmora
