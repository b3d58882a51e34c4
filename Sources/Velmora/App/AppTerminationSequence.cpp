/*
 * Runs two coroutines side by side at quit: one takes the shut-down steps in turn, the other waits
 * for them or for the time limit, whichever comes first. They share a Progress object that tells
 * the waiting one what is over and wakes it early. After the wait, unfinished steps are logged,
 * then the teardown and the exit run in that order.
 */
#include "AppTerminationSequence.h"

#include "AppDelegateLog.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"

#include <stop_token>

namespace velmora {

// Shared between the waiting sequence and the shut-downs, which may outlive
// it when they hang.
struct AppTerminationSequence::Progress {
    // Each flag means that the step is over, not that it succeeded: a step that failed or was not
    // supplied sets it too.
    bool dictationFinished = false;
    bool meetingCaptureFinished = false;
    bool modelUnloaded = false;
    // Requested once both shut-downs are over: ends the wait early.
    std::stop_source done;
};

AppTerminationSequence::AppTerminationSequence(Operations operations, ContinuousClock& clock)
    : operations_(std::move(operations)), clock_(clock) {}

AppTerminationSequence::~AppTerminationSequence() = default;

void AppTerminationSequence::requestTermination() {
    // The flag is not reset, so a sequence runs once in its life and a second Quit cannot begin
    // the steps again.
    if (isTerminating_) {
        return;
    }
    isTerminating_ = true;
    // Runs on by itself; it holds the sequence only while it is alive.
    [[maybe_unused]] const QCoro::Task<> running = run();
}

// Everything needed after the wait is copied into the coroutine's frame first, since the sequence
// may be destroyed while this is suspended. From the wait on, no member is touched.
QCoro::Task<> AppTerminationSequence::run() {
    const std::weak_ptr<int> alive = lifetime_;
    const auto progress = std::make_shared<Progress>();
    const Operations operations = operations_;
    ContinuousClock& clock = clock_;
    [[maybe_unused]] const QCoro::Task<> shutdowns = shutDownServices(operations, progress);
    const std::stop_token finished = progress->done.get_token();
    const ContinuousClock::Duration limit = shutdownLimit;
    // The limit covers all the steps together. If the dictation takes 4 s and the meeting capture
    // would need 7 s, the wait ends at 10 s with only the dictation flag set, and both the capture
    // and the model are logged.
    co_await sleepFor(clock, limit, finished);
    if (!progress->dictationFinished) {
        qCCritical(lcAppDelegate) << "The dictation did not finish within" << shutdownLimit.count()
                                  << "s; quitting without it";
    }
    if (!progress->meetingCaptureFinished) {
        qCCritical(lcAppDelegate) << "The meeting capture did not finish within"
                                  << shutdownLimit.count() << "s; quitting without it";
    }
    if (!progress->modelUnloaded) {
        qCCritical(lcAppDelegate) << "The model did not unload within" << shutdownLimit.count()
                                  << "s; quitting without it";
    }
    // Without the sequence its owner is gone as well, so neither teardown nor exit is called.
    if (alive.expired()) {
        co_return;
    }
    if (operations.tearDown) {
        operations.tearDown();
    }
    if (operations.exit) {
        operations.exit();
    }
}

namespace {

// Runs one shut-down step when there is one; a step that fails is logged and
// the next one still runs.
QCoro::Task<> runShutDownStep(const std::function<QCoro::Task<>()>& step, const char* failure) {
    // The try block covers the call of the step as well as the wait for it, so an exception thrown
    // before a task is returned is caught too.
    try {
        if (step) {
            QCoro::Task<> running = step();
            co_await running;
        }
    } catch (...) {
        qCCritical(lcAppDelegate) << failure << describeException(std::current_exception());
    }
}

} // namespace

// Both parameters are taken by value because this may still be suspended when run() has ended;
// references into run()'s frame would dangle. The steps run one after another, so a dictation that
// hangs also keeps the later two from starting.
QCoro::Task<> AppTerminationSequence::shutDownServices(Operations operations,
                                                       std::shared_ptr<Progress> progress) {
    co_await runShutDownStep(operations.finishDictation, "Finishing the dictation failed:");
    progress->dictationFinished = true;
    co_await runShutDownStep(operations.finishMeetingCapture,
                             "Finishing the meeting capture failed:");
    progress->meetingCaptureFinished = true;
    co_await runShutDownStep(operations.unloadModel, "Unloading the model failed:");
    progress->modelUnloaded = true;
    progress->done.request_stop();
}

} // namespace velmora
