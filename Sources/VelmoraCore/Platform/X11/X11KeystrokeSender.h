#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"
#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"

#include <QString>

namespace velmora {

class X11Display;

// Types into whichever X window has the keyboard focus, through the XTest
// extension, as if the user pressed the keys.
class X11KeystrokeSender {
public:
    X11KeystrokeSender() = delete;

    // Presses the keystroke's keys in order and releases them in reverse
    // (Shift+Insert: Shift down, Insert down, Insert up, Shift up).
    // Unavailable, with nothing sent, when there is no display or no XTest;
    // failed, with nothing sent, when the keyboard map has no key for one of
    // the keys.
    static KeystrokeRoad::Outcome send(SyntheticKeystroke keystroke,
                                       const QString& displayName = {});
    // The same on a connection the caller keeps (closed: unavailable).
    static KeystrokeRoad::Outcome send(SyntheticKeystroke keystroke, X11Display& connection);
    // Ctrl+V: Control down, V down, V up, Control up. False, with nothing
    // sent, when there is no display, no XTest or no key for either.
    static bool sendPasteShortcut(const QString& displayName = {});
    // Return down and up. False, with nothing sent, as above.
    static bool sendReturn(const QString& displayName = {});
};

} // namespace velmora
