#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackend.h"

#include <functional>
#include <memory>

namespace velmora {

// The capture backend the application installs: it decides once, when made,
// whether this build's channel may capture system audio and, if so, forwards
// to the desktop's backend (the composition root hands in the sound server's);
// otherwise it says why live capture is
// unavailable and refuses to start or stop.
class DefaultMeetingLiveCaptureBackend final : public MeetingLiveCaptureBackend {
public:
    using ImplementationFactory = std::function<std::shared_ptr<MeetingLiveCaptureBackend>()>;

    // This build's channel and the backend the factory makes.
    explicit DefaultMeetingLiveCaptureBackend(const ImplementationFactory& makeImplementation);
    // The factory is asked only when the channel offers system-audio capture;
    // it may answer none.
    DefaultMeetingLiveCaptureBackend(AppDistributionChannel channel,
                                     const ImplementationFactory& makeImplementation);

    // First rule that applies: the channel's reason when it cannot capture
    // system audio ("Live meeting capture is not available in this build."
    // when it gives none); the implementation's own answer; "Native live
    // meeting capture is not available in this build.".
    MeetingLiveCaptureBackendAvailability availability() const override;
    // The implementation's operations, their errors passed on unchanged;
    // without one, MeetingLiveCaptureError::captureEngineUnavailable with the
    // reason above.
    QCoro::Task<> startCapture(MeetingLiveCaptureRequest request) override;
    QCoro::Task<> stopCapture() override;
    // The implementation's levels; nothing without one.
    MeetingLiveCaptureLevels levels() const override;

    const std::shared_ptr<MeetingLiveCaptureBackend>& implementation() const {
        return implementation_;
    }

private:
    void throwUnavailable() const;

    AppDistributionChannel channel_;
    std::shared_ptr<MeetingLiveCaptureBackend> implementation_;
};

} // namespace velmora
