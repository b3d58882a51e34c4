#pragma once

#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"

namespace velmora {

// Turns presses and releases of the recording hotkey, and the expiry of the
// timers it asks for, into recording actions, following the interaction
// behaviour the user chose:
//   automatic   a press arms push-to-talk after holdThreshold; a release
//               before that toggles, a release after it stops; a press
//               during a recording toggles (stops) at once;
//   toggle      every press toggles;
//   pushToTalk  a press starts, a release stops;
//   doubleTap   a second press within doubleTapWindow of the first toggles.
// A plain value: the caller runs the timers and feeds their expiry back.
struct HotkeyInteractionPlanner {
    struct Action {
        enum class Kind {
            // Call holdThresholdReached() after `delay` seconds.
            schedulePushToTalk,
            // Call doubleTapWindowExpired() after `delay` seconds.
            scheduleDoubleTapWindow,
            none,
            toggleRecording,
            startPushToTalk,
            stopPushToTalk,
        };

        Kind kind = Kind::none;
        double delay = 0;

        static Action schedulePushToTalk(double after) { return {Kind::schedulePushToTalk, after}; }
        static Action scheduleDoubleTapWindow(double after) {
            return {Kind::scheduleDoubleTapWindow, after};
        }
        static Action none() { return {Kind::none}; }
        static Action toggleRecording() { return {Kind::toggleRecording}; }
        static Action startPushToTalk() { return {Kind::startPushToTalk}; }
        static Action stopPushToTalk() { return {Kind::stopPushToTalk}; }

        bool operator==(const Action&) const = default;
    };

    // The application's hold threshold and double-tap window, in seconds.
    static constexpr double defaultHoldThreshold = 0.22;
    static constexpr double defaultDoubleTapWindow = 0.30;

    HotkeyInteractionBehavior behavior = HotkeyInteractionBehavior::automatic;
    double holdThreshold = defaultHoldThreshold;
    double doubleTapWindow = defaultDoubleTapWindow;
    // automatic: a press is in progress and may still become push-to-talk.
    bool isHotkeyDown = false;
    // automatic: the hold threshold was reached and push-to-talk began.
    bool pushToTalkStarted = false;
    // doubleTap: the first tap was seen and the window is open.
    bool awaitingSecondTap = false;

    Action keyDown(bool isRecording, bool isRepeat);
    Action keyUp(bool isRecording);
    Action holdThresholdReached(bool isRecording);
    void doubleTapWindowExpired();
    // Clears the three flags; the behaviour and timings stay.
    void cancel();

    bool operator==(const HotkeyInteractionPlanner&) const = default;
};

} // namespace velmora
