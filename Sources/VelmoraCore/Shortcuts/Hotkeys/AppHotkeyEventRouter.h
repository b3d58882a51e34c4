#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinatorStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingHotkeyKeyTracker.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyKeyEvent.h"

#include <atomic>
#include <functional>
#include <memory>

namespace velmora {

class AppHotkeyInteractionCoordinator;
class StandaloneModifierHotkeyCoordinator;

// Decides for every key event the global hotkey sources report whether it
// belongs to the program, and hands the work to the main thread: Escape
// cancels a recording, configured chords run their shortcut, the recording
// hotkey drives the interaction planner, and a regular key cancels a held
// modifier-only hotkey. Nothing is routed while a chord is being captured in
// the settings; while onboarding is shown every configured chord is
// swallowed without effect.
//
// Two families of handlers: the grab handlers (handleGrabbedKeyDown, ...)
// run on the hotkey thread, answer at once from lock-guarded snapshots and
// post all work to the main thread; the monitor handlers (handleKeyDown,
// ...) run on the main thread and act at once. Build, refresh and destroy
// on the main thread; work posted before destruction is dropped.
class AppHotkeyEventRouter {
public:
    using Match = AppHotkeyShortcutRoutingCoordinator::Match;

    struct Operations {
        // Runs work on the main thread later (default: queued onto the
        // application object).
        std::function<void(std::function<void()>)> postToMain;
        // Runs a matched shortcut; main thread.
        std::function<void(const Match&)> executeShortcut;
        // The application state's cancel without force; main thread.
        std::function<void()> cancelRecording;
        // The application state is starting, recording or paused; main
        // thread.
        std::function<bool()> isActiveRecording;
        // The application state is processing; main thread.
        std::function<bool()> isProcessing;
        // A fresh routing snapshot from the settings.
        std::function<std::shared_ptr<AppHotkeyShortcutRoutingCoordinator>()> makeCoordinator;
    };

    static constexpr quint16 escapeKeyCode = 53;

    // The coordinators must outlive the router.
    AppHotkeyEventRouter(Operations operations, AppHotkeyInteractionCoordinator& interaction,
                         StandaloneModifierHotkeyCoordinator& standalone);
    ~AppHotkeyEventRouter();
    AppHotkeyEventRouter(const AppHotkeyEventRouter&) = delete;
    AppHotkeyEventRouter& operator=(const AppHotkeyEventRouter&) = delete;

    std::shared_ptr<const AppHotkeyShortcutRoutingCoordinator> coordinator() const {
        return store_.coordinator();
    }
    const AppRecordingHotkeyKeyTracker& keyTracker() const { return keyTracker_; }

    // A new snapshot from the settings, keeping the onboarding flag; the
    // tracked key is forgotten.
    void refreshShortcutRoutingCoordinator();
    void setOnboardingVisible(bool visible);
    // Kept current by the recording-state subscriber: starting, recording
    // or paused; and the same or processing.
    void setRecordingFlags(bool isRecording, bool isRecordingOrProcessing);
    bool isRecordingOrProcessing() const { return isRecordingOrProcessingAtomic_.load(); }

    // Hotkey thread. True swallows the event.
    bool handleGrabbedKeyDown(quint16 keyCode, quint64 flags, bool isRepeat);
    bool handleGrabbedKeyUp(quint16 keyCode, quint64 flags);
    void handleGrabbedFlagsChanged(quint16 keyCode, quint64 flags);
    // A key observed (not grabbed) going down: only ends a held
    // modifier-only hotkey.
    void handleObservedRegularKeyDown(quint16 keyCode, quint64 flags);

    // Main thread. True consumes the event (inside the program's windows).
    bool handleKeyDown(const HotkeyKeyEvent& event);
    bool handleKeyUp(const HotkeyKeyEvent& event);
    void handleFlagsChanged(const HotkeyKeyEvent& event);
    bool isHotkeyEvent(const HotkeyKeyEvent& event) const;

private:
    void post(std::function<void()> work);
    bool modifierOnlyHotkeyIsDown(quint16 recordingKeyCode, quint64 flags) const;
    void cancelFromEscape();
    void recordingKeyDown();
    void recordingKeyUp();

    const Operations operations_;
    AppHotkeyInteractionCoordinator& interaction_;
    StandaloneModifierHotkeyCoordinator& standalone_;
    AppHotkeyShortcutRoutingCoordinatorStore store_;
    AppRecordingHotkeyKeyTracker keyTracker_;
    std::atomic<bool> isRecordingAtomic_{false};
    std::atomic<bool> isRecordingOrProcessingAtomic_{false};
    // Posted work runs only while this is alive.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace velmora
