#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// How the application ends, whatever asked for it (the popover's Quit, a
// termination signal, the desktop session ending): a dictation to be kept
// is saved, a live meeting capture is finished and the local model
// unloaded, then the shell tears down and the process exits. The
// shut-downs get ten seconds together; what has
// not finished by then is logged and left behind, so one hung service never
// keeps the application from quitting. Main thread only.
class AppTerminationSequence {
public:
    struct Operations {
        // MeetingLiveCaptureSession::finishForTermination.
        std::function<QCoro::Task<>()> finishMeetingCapture;
        // WhisperModelManager::unloadModel.
        std::function<QCoro::Task<>()> unloadModel;
        // The shell's teardown, after the shut-downs.
        std::function<void()> tearDown;
        // Ends the event loop with status 0.
        std::function<void()> exit;
        // Before the others: a dictation that is to be kept is stopped and
        // saved (optional).
        std::function<QCoro::Task<>()> finishDictation = {};
    };

    static constexpr std::chrono::seconds shutdownLimit{10};

    // The clock must outlive the sequence.
    AppTerminationSequence(Operations operations, ContinuousClock& clock);
    ~AppTerminationSequence();
    AppTerminationSequence(const AppTerminationSequence&) = delete;
    AppTerminationSequence& operator=(const AppTerminationSequence&) = delete;

    // Starts the sequence; a request while it runs joins it.
    void requestTermination();
    bool isTerminating() const { return isTerminating_; }

private:
    struct Progress;

    QCoro::Task<> run();
    static QCoro::Task<> shutDownServices(Operations operations,
                                          std::shared_ptr<Progress> progress);

    const Operations operations_;
    ContinuousClock& clock_;
    bool isTerminating_ = false;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace velmora
