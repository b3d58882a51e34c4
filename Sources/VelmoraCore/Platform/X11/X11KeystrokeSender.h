#pragma once

#include <QString>

namespace velmora {

// Types into whichever X window has the keyboard focus, through the XTest
// extension, as if the user pressed the keys.
class X11KeystrokeSender {
public:
    X11KeystrokeSender() = delete;

    // Ctrl+V: Control down, V down, V up, Control up. False, with nothing
    // sent, when there is no display, no XTest or no key for either.
    static bool sendPasteShortcut(const QString& displayName = {});
    // Return down and up. False, with nothing sent, as above.
    static bool sendReturn(const QString& displayName = {});
};

} // namespace velmora
