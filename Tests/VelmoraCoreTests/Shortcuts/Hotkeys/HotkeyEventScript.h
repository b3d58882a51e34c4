#pragma once

#include "Support/ManualClock.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {

// Recording actions that hand every call to `record` with the recording
// state after it: "toggle", "start", "stop", "cancel" (forced) and
// "cancelRecording" (without force), and "cancelProcessing". Nothing is ever
// processing.
class RecordedRecordingActions final : public RecordingActions {
public:
    using Record = std::function<void(const char* call, bool recordingAfter)>;

    RecordedRecordingActions(std::function<bool()> isRecording, Record record)
        : isRecording_(std::move(isRecording)), record_(std::move(record)) {}

    bool isActiveRecording() const override { return isRecording_(); }
    bool isProcessing() const override { return false; }
    void toggleRecording() override { record_("toggle", !isRecording_()); }
    void startRecording() override { record_("start", true); }
    void stopRecording() override { record_("stop", false); }
    void cancelRecording(bool force) override {
        record_(force ? "cancel" : "cancelRecording", false);
    }
    void cancelProcessing() override { record_("cancelProcessing", false); }

private:
    const std::function<bool()> isRecording_;
    const Record record_;
};

// A recording that the hotkey coordinators drive, on a manual clock: every
// operation they call is written down with the time it came, in
// milliseconds since the script began ("start@220"); a cancel without force
// (Escape) is only counted.
class RecordingScript {
public:
    explicit RecordingScript(HotkeyInteractionBehavior behavior)
        : start_(clock_.now())
        , actions_([this] { return recording_; },
                   [this](const char* call, bool recordingAfter) { record(call, recordingAfter); })
        , interaction_(std::make_unique<AppHotkeyInteractionCoordinator>(
              behavior, actions_, ScheduledHandle::delayedMainActorTask(clock_))) {}

    dantrel::test::ManualClock& clock() { return clock_; }
    AppHotkeyInteractionCoordinator& interaction() { return *interaction_; }
    void destroyInteraction() { interaction_.reset(); }

    bool recording() const { return recording_; }
    void setRecording(bool recording) { recording_ = recording; }
    const QStringList& calls() const { return calls_; }
    int cancelsWithoutForce() const { return cancelsWithoutForce_; }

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
        if (QLatin1String(call) == QLatin1String("cancelRecording")) {
            cancelsWithoutForce_ += 1;
            return;
        }
        calls_.append(QStringLiteral("%1@%2").arg(QLatin1String(call)).arg(elapsedMilliseconds()));
        recording_ = recordingAfter;
    }

    dantrel::test::ManualClock clock_;
    const velmora::ContinuousClock::Instant start_;
    bool recording_ = false;
    QStringList calls_;
    int cancelsWithoutForce_ = 0;
    RecordedRecordingActions actions_;
    std::unique_ptr<AppHotkeyInteractionCoordinator> interaction_;
};

} // namespace velmora::test
