/*
 * Offers one session for the whole process, built on the first call to shared(), and allows
 * stopping only while phase_ is capturing.
 */
#include "MeetingLiveCaptureSession.h"

namespace velmora {

MeetingLiveCaptureSession& MeetingLiveCaptureSession::shared() {
    static MeetingLiveCaptureSession session;
    return session;
}

MeetingLiveCaptureSession::MeetingLiveCaptureSession(QObject* parent) : QObject(parent) {}

bool MeetingLiveCaptureSession::canStart() const {
    return false;
}

bool MeetingLiveCaptureSession::canStop() const {
    return phase_ == MeetingLiveCapturePhase::capturing;
}

QCoro::Task<> MeetingLiveCaptureSession::finishForTermination() {
    co_return;
}

} // namespace velmora
