#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventTapCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class AppHotkeyEventRouter;
class ContinuousClock;

// Installs the global hotkey: the key grabs, retried after 1, 2, 3, 4 and
// 5 s (attempts at 0, 1, 3, 6, 10 and 15 s), then the fall-back monitors
// and one notification. A health check every 5 s takes lost grabs again.
// A permission grant starts a new series (resetRetryCount, then setup).
// While a chord is captured in the settings the grabs are let go. Main
// thread only.
class AppGlobalHotkeySetup {
public:
    struct Operations {
        // The chords to grab now.
        std::function<std::vector<GlobalHotkeyChord>()> currentChords;
        std::function<void()> resetStandaloneModifierHotkeyState;
        // NotificationManager::sendError.
        std::function<void(const QString&)> sendError;
        // For the set-up log line.
        std::function<bool()> accessibilityTrusted;
        std::function<bool()> inputMonitoringGranted;
    };

    // Everything given must outlive the set-up.
    AppGlobalHotkeySetup(AppHotkeyEventTapCoordinator& tapCoordinator,
                         AppHotkeyMonitorCoordinator& monitorCoordinator,
                         AppHotkeyEventRouter& router, Operations operations,
                         ContinuousClock& clock);
    ~AppGlobalHotkeySetup();
    AppGlobalHotkeySetup(const AppGlobalHotkeySetup&) = delete;
    AppGlobalHotkeySetup& operator=(const AppGlobalHotkeySetup&) = delete;

    void setupGlobalHotkey();
    void resetRetryCount();
    // The recording-state subscriber's report: the routing flags and the
    // Escape grab follow it.
    void recordingStateChanged(bool isRecording, bool isRecordingOrProcessing);
    // The settings changed: a new routing snapshot and the grabs of its
    // chords.
    void preferencesChanged();
    // The chords changed: the grabs follow.
    void refreshChords();
    // A chord is being captured in the settings (followed by itself through
    // ShortcutCaptureState): the grabs are released until it ends.
    void setCapturing(bool capturing);
    // Termination: grabs, monitors, timer and pending retry go.
    void tearDown();

private:
    AppHotkeyEventTapCoordinator::EventHandlers tapHandlers();
    AppHotkeyMonitorCoordinator::MonitorHandlers monitorHandlers();

    AppHotkeyEventTapCoordinator& tapCoordinator_;
    AppHotkeyMonitorCoordinator& monitorCoordinator_;
    AppHotkeyEventRouter& router_;
    const Operations operations_;
    ContinuousClock& clock_;
    DelayedMainActorTask::Handle retryTask_;
    int captureObserver_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace velmora
