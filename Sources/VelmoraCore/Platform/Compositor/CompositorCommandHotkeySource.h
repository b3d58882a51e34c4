#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyCommand.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeySource.h"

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
// Main thread only; the listener is called from receive(). A press while the
// hotkey is down is a repeat; a release without a press is dropped.
class CompositorCommandHotkeySource final : public HotkeySource {
public:
    // The recording hotkey now; its key code and modifiers are reported.
    using RecordingChord = std::function<GlobalHotkeyChord()>;
    using Now = std::function<std::chrono::milliseconds()>;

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
    bool receive(HotkeyCommand command);

private:
    void keyDown();
    void keyUp();

    const RecordingChord recordingChord_;
    const Now now_;
    Listener* listener_ = nullptr;
    bool suspended_ = false;
    // The chord reported down, until its release.
    std::optional<GlobalHotkeyChord> down_;
};

} // namespace velmora
