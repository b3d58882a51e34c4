#pragma once

#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackendAvailability.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureLevels.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureRequest.h"

#include <qcoro/qcorotask.h>

namespace velmora {

// What opens the two audio sources of a live meeting and writes them to the
// request's files. The session calls every operation on the main thread; a
// backend does its blocking work on threads of its own, so the tasks it
// returns never hold the main thread up.
//
// A backend that loses a running capture by itself has no call to fail from:
// it posts on MeetingLiveCaptureStopNotifier, naming the request's meeting.
class MeetingLiveCaptureBackend {
public:
    virtual ~MeetingLiveCaptureBackend() = default;

    // Cheap and free of side effects: read at every readiness check.
    virtual MeetingLiveCaptureBackendAvailability availability() const = 0;
    // Completes once both sources are being recorded; throws when capture
    // could not begin.
    virtual QCoro::Task<> startCapture(MeetingLiveCaptureRequest request) = 0;
    // Completes once both files are complete; throws when stopping failed.
    virtual QCoro::Task<> stopCapture() = 0;
    // The level of each source's last block while a capture runs, nothing
    // otherwise. Cheap, free of locks the capture holds and callable from
    // any thread: a meter reads it several times a second.
    virtual MeetingLiveCaptureLevels levels() const = 0;
};

} // namespace velmora
