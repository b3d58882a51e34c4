#pragma once

#include "Support/ManualClock.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {

// A recording that the hotkey coordinators drive, on a manual clock: every
// operation they call is written down with the time it came, in
// milliseconds since the script began ("start@220").
class RecordingScript {
public:
    explicit RecordingScript(HotkeyInteractionBehavior behavior)
        : start_(clock_.now())
        , interaction_(std::make_unique<AppHotkeyInteractionCoordinator>(
              behavior, [this] { return recording_; }, [this] { record("toggle", !recording_); },
              [this] { record("start", true); }, [this] { record("stop", false); },
              [this] { record("cancel", false); }, ScheduledHandle::delayedMainActorTask(clock_))) {
    }

    dantrel::test::ManualClock& clock() { return clock_; }
    AppHotkeyInteractionCoordinator& interaction() { return *interaction_; }
    void destroyInteraction() { interaction_.reset(); }

    bool recording() const { return recording_; }
    void setRecording(bool recording) { recording_ = recording; }
    const QStringList& calls() const { return calls_; }

    // Moves the clock to `milliseconds` after the start, firing what falls
    // due on the way.
    void at(int milliseconds) {
        clock_.advance(start_ + std::chrono::milliseconds(milliseconds) - clock_.now());
    }
    int elapsedMilliseconds() const {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_).count());
    }

private:
    void record(const char* call, bool recordingAfter) {
        calls_.append(QStringLiteral("%1@%2").arg(QLatin1String(call)).arg(elapsedMilliseconds()));
        recording_ = recordingAfter;
    }

    dantrel::test::ManualClock clock_;
    const velmora::ContinuousClock::Instant start_;
    bool recording_ = false;
    QStringList calls_;
    std::unique_ptr<AppHotkeyInteractionCoordinator> interaction_;
};

} // namespace velmora::test
