/*
 * Answers both capture questions from kept results where possible. Each question first makes sure
 * of a connection, then drops results that a source change made stale, then checks that the server
 * still replies, and only then asks for what is missing. Failures that used up the reply limit set
 * silentUntil_, which holds back new connections for a while.
 */
#include "PulseCaptureAccessWatch.h"

#include "PulseConnection.h"
#include "PulseHardwareMonitor.h"
#include "PulseReplyWait.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

using SteadyClock = std::chrono::steady_clock;

PulseCaptureAccessWatch::PulseCaptureAccessWatch()
    : changed_(std::make_shared<std::atomic<bool>>(false)) {}

PulseCaptureAccessWatch::~PulseCaptureAccessWatch() = default;

void PulseCaptureAccessWatch::noteFailure(SteadyClock::time_point started) {
    const SteadyClock::time_point now = SteadyClock::now();
    // A quick failure, such as a refused connection, starts no pause; the next question may try
    // again at once.
    if (now - started >= PulseReplyWait::defaultLimit) {
        silentUntil_ = now + silentServerPause;
    }
}

std::optional<PulseCaptureAccessProbe::Outcome> PulseCaptureAccessWatch::connect() {
    if (monitor_ && !monitor_->connection()->isReady()) {
        monitor_.reset();
    }
    if (monitor_) {
        return std::nullopt;
    }
    // These answers came from the connection that is gone, so a new one starts without any.
    microphone_.reset();
    monitorSource_.reset();
    if (SteadyClock::now() < silentUntil_) {
        return PulseCaptureAccessProbe::Outcome::noServer;
    }
    const SteadyClock::time_point started = SteadyClock::now();
    try {
        // The callback owns a share of the flag and does not refer to this object.
        monitor_ =
            std::make_unique<PulseHardwareMonitor>([changed = changed_] { changed->store(true); },
                                                   QStringLiteral("Dantrel permission check"));
    } catch (const PlatformError& error) {
        noteFailure(started);
        return PulseCaptureAccessProbe::outcomeOfError(error.code());
    }
    // No answer is kept at this point, so a change flagged while connecting has nothing to
    // invalidate.
    changed_->store(false);
    return std::nullopt;
}

std::optional<PulseCaptureAccessProbe::Outcome> PulseCaptureAccessWatch::confirmAnswering() {
    // Without a kept answer the question itself will reach the server, so a separate check would
    // only add a round trip.
    if (!microphone_ && !monitorSource_) {
        return std::nullopt;
    }
    const SteadyClock::time_point started = SteadyClock::now();
    try {
        static_cast<void>(monitor_->connection()->defaultSourceName());
        return std::nullopt;
    } catch (const PlatformError& error) {
        noteFailure(started);
        monitor_.reset();
        microphone_.reset();
        monitorSource_.reset();
        return PulseCaptureAccessProbe::outcomeOfError(error.code());
    }
}

void PulseCaptureAccessWatch::forgetAnswersAfterAChange() {
    // Reading and clearing in one step keeps a change that arrives just afterwards for the next
    // question.
    if (changed_->exchange(false)) {
        microphone_.reset();
        monitorSource_.reset();
    }
}

PulseCaptureAccessProbe::Outcome PulseCaptureAccessWatch::defaultSourceOutcome() {
    if (const auto failure = connect()) {
        return *failure;
    }
    forgetAnswersAfterAChange();
    if (const auto failure = confirmAnswering()) {
        return *failure;
    }
    if (microphone_) {
        return *microphone_;
    }
    const SteadyClock::time_point started = SteadyClock::now();
    const PulseCaptureAccessProbe::Outcome outcome =
        PulseCaptureAccessProbe::openSource(monitor_->connection());
    // Only success is kept, so access granted later is noticed without a source change.
    if (outcome == PulseCaptureAccessProbe::Outcome::opened) {
        microphone_ = outcome;
    } else {
        noteFailure(started);
    }
    return outcome;
}

bool PulseCaptureAccessWatch::hasMonitorSource() {
    if (connect()) {
        return false;
    }
    forgetAnswersAfterAChange();
    if (confirmAnswering()) {
        return false;
    }
    if (!monitorSource_) {
        const SteadyClock::time_point started = SteadyClock::now();
        monitorSource_ = PulseCaptureAccessProbe::hasMonitorSource(*monitor_->connection());
        // False can mean a failed listing or simply no monitor source; the time it took decides
        // whether a pause begins. Unlike a failed microphone attempt, false is kept.
        if (!*monitorSource_) {
            noteFailure(started);
        }
    }
    return *monitorSource_;
}

} // namespace velmora
