/*
 * Stands between the live capture session and the real capture backend, letting calls through only
 * when the build's channel supports system audio capture. The constructor makes that choice once
 * and keeps the result in implementation_. A null implementation_ therefore means that the channel
 * forbids capture or that the factory gave nothing, and availability tells the two apart. Starting
 * and stopping forward to the implementation or fail with availability's reason.
 */
#include "DefaultMeetingLiveCaptureBackend.h"

#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureError.h"

namespace velmora {

DefaultMeetingLiveCaptureBackend::DefaultMeetingLiveCaptureBackend(
    const ImplementationFactory& makeImplementation)
    : DefaultMeetingLiveCaptureBackend(AppDistributionTarget::channel, makeImplementation) {}

DefaultMeetingLiveCaptureBackend::DefaultMeetingLiveCaptureBackend(
    AppDistributionChannel channel, const ImplementationFactory& makeImplementation)
    : channel_(channel) {
    if (supports(channel_, AppDistributionCapability::systemAudioCapture)) {
        implementation_ = makeImplementation();
    }
}

MeetingLiveCaptureBackendAvailability DefaultMeetingLiveCaptureBackend::availability() const {
    // Asked again although the constructor did: a null implementation_ alone cannot show whether
    // the channel or the factory is the cause, and the channel's reason comes first.
    if (!supports(channel_, AppDistributionCapability::systemAudioCapture)) {
        return MeetingLiveCaptureBackendAvailability::unavailable(
            unavailableMessage(channel_, AppDistributionCapability::systemAudioCapture)
                .value_or(QStringLiteral("Live meeting capture is not available in this build.")));
    }
    if (implementation_) {
        return implementation_->availability();
    }
    // Every Linux system this build runs on can capture; only the backend
    // can be missing.
    return MeetingLiveCaptureBackendAvailability::unavailable(
        QStringLiteral("Native live meeting capture is not available in this build."));
}

// Returns normally when availability gives no reason, so callers still need their own co_return
// after it.
void DefaultMeetingLiveCaptureBackend::throwUnavailable() const {
    const MeetingLiveCaptureBackendAvailability current = availability();
    if (current.unavailableReason()) {
        throw MeetingLiveCaptureError::captureEngineUnavailable(*current.unavailableReason());
    }
}

QCoro::Task<> DefaultMeetingLiveCaptureBackend::startCapture(MeetingLiveCaptureRequest request) {
    if (!implementation_) {
        // Thrown inside the coroutine, so the error reaches the caller when it awaits the task.
        throwUnavailable();
        co_return;
    }
    // The local shared pointer lives in the coroutine's frame and keeps the implementation alive
    // across the suspension, even if this object goes meanwhile.
    const std::shared_ptr<MeetingLiveCaptureBackend> implementation = implementation_;
    QCoro::Task<> starting = implementation->startCapture(std::move(request));
    co_await std::move(starting);
}

QCoro::Task<> DefaultMeetingLiveCaptureBackend::stopCapture() {
    if (!implementation_) {
        throwUnavailable();
        co_return;
    }
    const std::shared_ptr<MeetingLiveCaptureBackend> implementation = implementation_;
    QCoro::Task<> stopping = implementation->stopCapture();
    co_await std::move(stopping);
}

MeetingLiveCaptureLevels DefaultMeetingLiveCaptureBackend::levels() const {
    return implementation_ ? implementation_->levels() : MeetingLiveCaptureLevels{};
}

} // namespace velmora
