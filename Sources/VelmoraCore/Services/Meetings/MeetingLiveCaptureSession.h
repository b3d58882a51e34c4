#pragma once

#include "VelmoraCore/Services/Meetings/MeetingLiveCapturePhase.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace velmora {

// The one place where a live meeting is started and stopped, shared by the
// meetings workspace, the meeting shortcut, the dictation state (which starts
// only while the phase is idle) and the quit path.
//
// Live capture itself is not wired in yet: the session stays idle, cannot
// start and has nothing to finish at quit.
//
// Main thread only.
class MeetingLiveCaptureSession final : public QObject {
    Q_OBJECT

public:
    static MeetingLiveCaptureSession& shared();

    explicit MeetingLiveCaptureSession(QObject* parent = nullptr);

    MeetingLiveCapturePhase phase() const { return phase_; }
    // Idle and nothing blocks a start.
    bool canStart() const;
    // A capture is running.
    bool canStop() const;

    // Ends a running capture so that nothing is lost at quit.
    QCoro::Task<> finishForTermination();

Q_SIGNALS:
    void phaseChanged(velmora::MeetingLiveCapturePhase phase);

private:
    MeetingLiveCapturePhase phase_ = MeetingLiveCapturePhase::idle;
};

} // namespace velmora
