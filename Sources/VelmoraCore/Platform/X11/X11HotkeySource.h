#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"

#include <QString>

#include <memory>
#include <vector>

namespace velmora {

// The global hotkey on X11: its own Xlib connection and thread. In grab mode
// it owns the watched chords on the root window (each also with Caps Lock
// and Num Lock on) with the keyboard synchronous, so that every grabbed
// press waits until the listener says whether to swallow it or replay it to
// the focused window. While a swallowed press is held, later key events come
// here one at a time too: a press the listener declines is replayed (the
// grab ends there), anything else is swallowed until the swallowed key goes
// up. XInput2 raw events tell modifier changes (with the left and right keys
// apart), key repeats and every other key press. In observe mode nothing is
// grabbed and every key is reported from the raw events alone; nothing can
// be swallowed. Under Xwayland it sees only the keys typed into X11
// windows.
//
// The listener is called on the source's thread. Key codes and flags are in
// the stored format (see KeyCodes): shift 0x20000, control 0x40000, option
// 0x80000, command 0x100000, caps lock 0x10000, plus the device-side bits of
// the modifier keys that are down. Times are the X server's milliseconds.
class X11HotkeySource final : public HotkeySource {
public:
    enum class Mode { grab, observe };

    // On the display named displayName ($DISPLAY when empty).
    explicit X11HotkeySource(Mode mode, QString displayName = {});
    // Makes a new source of the mode on that display at each call.
    static MakeHotkeySource maker(Mode mode, QString displayName = {});
    ~X11HotkeySource() override;
    X11HotkeySource(const X11HotkeySource&) = delete;
    X11HotkeySource& operator=(const X11HotkeySource&) = delete;

    HotkeyRoad road() const override { return HotkeyRoad::x11KeyGrab; }
    HotkeySourceCapabilities capabilities() const override;

    // False when there is no X display, the server lacks XInput2, or (grab
    // mode) another client holds one of the chords. Once.
    bool start(std::vector<GlobalHotkeyChord> chords, Listener& listener) override;
    void stop() override;
    // Any thread; returns once the grabs are in place. From here on (and
    // after a keyboard-layout change, when the grabs move to the keys that
    // now carry the chords) a chord another client holds is left out, the
    // others kept, and isHealthy() is false.
    void setChords(std::vector<GlobalHotkeyChord> chords) override;
    // Any thread; returns once applied. Releases every grab while suspended
    // and takes them again after.
    void setSuspended(bool suspended) override;
    // The thread runs and every chord it should hold is held.
    bool isHealthy() const override;
    // Any thread; returns once applied. Takes every grab again.
    void restore() override;

    class Impl;

private:
    const Mode mode_;
    const QString displayName_;
    std::unique_ptr<Impl> impl_;
};

} // namespace velmora
