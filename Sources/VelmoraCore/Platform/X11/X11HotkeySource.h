#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

// The program's global keyboard hook on X11: its own Xlib connection and
// thread. In grab mode it owns the given chords on the root window (each
// also with Caps Lock and Num Lock on) with the keyboard synchronous, so
// that every grabbed press waits until a handler says whether to swallow it
// or replay it to the focused window. While a swallowed press is held, later
// key events come here one at a time too: a press a handler declines is
// replayed (the grab ends there), anything else is swallowed until the
// swallowed key goes up. XInput2 raw events tell modifier changes (with the
// left and right keys apart), key repeats and every other key press. In
// observe mode nothing is grabbed and every key is reported from the raw
// events alone; nothing can be swallowed.
//
// Handlers run on the source's thread and must answer at once. Key codes and
// flags are in the stored format (see KeyCodes): shift 0x20000, control
// 0x40000, option 0x80000, command 0x100000, caps lock 0x10000, plus the
// device-side bits of the modifier keys that are down.
class X11HotkeySource {
public:
    struct Handlers {
        // True swallows the press.
        std::function<bool(quint16 keyCode, quint64 flags, bool isRepeat)> keyDown;
        std::function<bool(quint16 keyCode, quint64 flags)> keyUp;
        // A modifier key went down or up.
        std::function<void(quint16 keyCode, quint64 flags)> flagsChanged;
        // Grab mode: a key that is not grabbed went down.
        std::function<void(quint16 keyCode, quint64 flags)> regularKeyObserved;
    };

    struct Chord {
        quint16 keyCode = 0;
        quint64 modifiers = 0;
        // Whatever the modifiers (Escape during a recording).
        bool anyModifiers = false;

        bool operator==(const Chord&) const = default;
    };

    enum class Mode { grab, observe };

    // None when there is no X display, the server lacks XInput2, or (grab
    // mode) another client holds one of the chords.
    static std::unique_ptr<X11HotkeySource>
    start(Mode mode, Handlers handlers, std::vector<Chord> chords, const QString& displayName = {});
    ~X11HotkeySource();
    X11HotkeySource(const X11HotkeySource&) = delete;
    X11HotkeySource& operator=(const X11HotkeySource&) = delete;

    // Any thread; returns once the grabs are in place. Replaces the grabbed
    // chords. From here on (and after a keyboard-layout change, when the
    // grabs move to the keys that now carry the chords) a chord another
    // client holds is left out, the others kept, and isHealthy() is false.
    void setChords(std::vector<Chord> chords);
    // Any thread; returns once applied. Releases every grab while suspended (a chord is being
    // captured in the settings) and takes them again after.
    void setGrabsSuspended(bool suspended);
    // Any thread; returns once applied. Takes every grab again.
    void regrab();
    // The thread runs and every chord it should hold is held.
    bool isHealthy() const;

    class Impl;

private:
    explicit X11HotkeySource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace velmora
