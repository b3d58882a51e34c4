#pragma once

#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySourceCapabilities.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySourceEvent.h"

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

// Where the global hotkey's key events come from. A source watches the
// chords it is started with and reports their presses and releases, the
// modifier keys going down and up, and (where it sees them) other keys
// going down, to one listener until it is stopped. Each implementation lives
// in Platform/ (the X11 key grab, the compositor's key binding; the desktop
// portal's session fits the same shape) and says on which thread it calls
// the listener; the listener answers at once.
class HotkeySource {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A watched chord went down; true takes the press from the focused
        // application (where the source can).
        virtual bool keyDown(const HotkeySourceEvent& event) = 0;
        virtual bool keyUp(const HotkeySourceEvent& event) = 0;
        // A modifier key went down or up; the flags are those after it.
        virtual void modifiersChanged(const HotkeySourceEvent& event) = 0;
        // A key that is not watched went down.
        virtual void otherKeyDown(const HotkeySourceEvent& event) = 0;
    };

    virtual ~HotkeySource() = default;

    virtual HotkeyRoad road() const = 0;
    virtual HotkeySourceCapabilities capabilities() const = 0;

    // Starts watching the chords for the listener, which outlives the run;
    // false when the source cannot start (no display, the chord held by
    // another client, the desktop refused).
    virtual bool start(std::vector<GlobalHotkeyChord> chords, Listener& listener) = 0;
    // Stops reporting; the listener is no longer called once this returns.
    virtual void stop() = 0;
    // Watches these chords from now on.
    virtual void setChords(std::vector<GlobalHotkeyChord> chords) = 0;
    // While suspended (a chord is being captured in the settings) the source
    // takes no key from anyone.
    virtual void setSuspended(bool suspended) = 0;
    // The source runs and watches every chord it should.
    virtual bool isHealthy() const = 0;
    // Takes back what was lost (grabs another client took meanwhile).
    virtual void restore() = 0;
};

// Makes a source, not yet started; none when there is none to be had.
using MakeHotkeySource = std::function<std::shared_ptr<HotkeySource>()>;

} // namespace velmora
