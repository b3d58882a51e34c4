#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// The global hotkey where the compositor owns the keyboard (sway and the
// other wlroots compositors, GNOME's custom shortcuts): the user's binding
// runs `dantrel --hotkey press|release|tap`, the single-instance socket hands
// the word to the running instance, and here it becomes the recording
// hotkey's key-down and key-up (tap: both). The compositor has taken the key
// from the focused application already, a modifier alone can be bound, and
// `bindsym --release` reports the release.
//
// Each command comes from its own launch, and a quick tap's release can
// reach the instance before its press. Commands that carry their launch time
// are put back in launch order: a release without a press is held for
// releaseHoldWindow, and a press launched before it that arrives meanwhile
// is reported with it (press, then release); a release that no press joins
// is dropped. A press launched before a release already seen is reported as
// a press and its release, never left down. A press while the hotkey is down
// is a repeat only within repeatWindow of the previous press; later, the
// release was lost (a `--no-repeat` binding sends no repeats) and it is a new
// press.
//
// Main thread only; the listener is called from receive().
class CompositorCommandHotkeySource final : public HotkeySource {
public:
    // The recording hotkey now; its key code and modifiers are reported.
    using RecordingChord = std::function<GlobalHotkeyChord()>;
    using Now = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds releaseHoldWindow{250};
    static constexpr std::chrono::milliseconds repeatWindow{500};

    // now defaults to the steady clock.
    explicit CompositorCommandHotkeySource(RecordingChord recordingChord, Now now = {});

    HotkeyRoad road() const override { return HotkeyRoad::compositorKeyBinding; }
    HotkeySourceCapabilities capabilities() const override;

    bool start(std::vector<GlobalHotkeyChord> chords, Listener& listener) override;
    void stop() override;
    void setChords(std::vector<GlobalHotkeyChord> chords) override;
    void setSuspended(bool suspended) override;
    bool isHealthy() const override { return listener_ != nullptr; }
    void restore() override {}

    // A command handed over by a later launch; false when the source is not
    // running (stopped, or another road is in use) or is suspended, so the
    // launch can say that nothing happened.
    bool receive(const LaunchedHotkeyCommand& command);
    bool receive(HotkeyCommand command) { return receive(LaunchedHotkeyCommand{command, {}}); }
    // Whether receive() would take a command now.
    bool takesCommands() const { return listener_ != nullptr && !suspended_; }

private:
    using LaunchTime = std::optional<std::chrono::nanoseconds>;

    struct DownChord {
        GlobalHotkeyChord chord;
        // The latest press (or repeat) of it: when it arrived, when it was
        // launched.
        std::chrono::milliseconds pressedAt{0};
        LaunchTime launchedAt;
    };
    struct HeldRelease {
        std::chrono::nanoseconds launchedAt{0};
        std::chrono::milliseconds heldAt{0};
    };

    void pressed(LaunchTime launchedAt);
    void released(LaunchTime launchedAt);
    bool isRepeat(std::chrono::milliseconds now, LaunchTime launchedAt) const;
    void noteRelease(std::chrono::nanoseconds launchedAt);
    void keyDown(std::chrono::milliseconds now, LaunchTime launchedAt);
    void keyUp(std::chrono::milliseconds now);
    void forgetKeyState();

    const RecordingChord recordingChord_;
    const Now now_;
    Listener* listener_ = nullptr;
    bool suspended_ = false;
    // The chord reported down, until its release.
    std::optional<DownChord> down_;
    // A release that came before its press.
    std::optional<HeldRelease> heldRelease_;
    // The launch time of the latest release seen.
    LaunchTime lastReleaseLaunchedAt_;
};

} // namespace velmora
