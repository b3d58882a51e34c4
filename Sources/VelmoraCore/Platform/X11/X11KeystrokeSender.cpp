/*
 * Turns a named keystroke into keysyms, looks up the key codes of the whole chord and only then
 * queues XTest presses and releases. The overload taking a display name opens a connection for one
 * call and hands it to the other overload; the two bool shortcuts reduce its outcome to sent or
 * not.
 */
#include "X11KeystrokeSender.h"

#include "X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace velmora {
namespace {

// The keys of a keystroke, modifiers first.
std::vector<KeySym> keysOf(SyntheticKeystroke keystroke) {
    switch (keystroke) {
    case SyntheticKeystroke::controlV:
        return {XK_Control_L, XK_v};
    case SyntheticKeystroke::controlShiftV:
        return {XK_Control_L, XK_Shift_L, XK_v};
    case SyntheticKeystroke::shiftInsert:
        return {XK_Shift_L, XK_Insert};
    case SyntheticKeystroke::returnKey:
        return {XK_Return};
    }
    return {};
}

} // namespace

KeystrokeRoad::Outcome X11KeystrokeSender::send(SyntheticKeystroke keystroke,
                                                const QString& displayName) {
    X11Display connection(displayName);
    return send(keystroke, connection);
}

KeystrokeRoad::Outcome X11KeystrokeSender::send(SyntheticKeystroke keystroke,
                                                X11Display& connection) {
    if (!connection.isOpen() || !offersXTest(connection.get())) {
        return KeystrokeRoad::Outcome::unavailable;
    }
    Display* display = connection.get();
    // All codes are found before the first press, so a keysym without a key cannot leave a
    // modifier held down.
    std::vector<KeyCode> codes;
    for (const KeySym key : keysOf(keystroke)) {
        const KeyCode code = XKeysymToKeycode(display, key);
        if (code == 0) {
            return KeystrokeRoad::Outcome::failed;
        }
        codes.push_back(code);
    }
    // One chord: every key down in order, then up in reverse.
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    // For controlShiftV the releases run V, Shift, Control.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    }
    // Fake events wait in Xlib's output buffer; this writes them out and waits until the server
    // has processed them. False keeps events already queued for the caller.
    XSync(display, False);
    return KeystrokeRoad::Outcome::sent;
}

bool X11KeystrokeSender::sendPasteShortcut(const QString& displayName) {
    return send(SyntheticKeystroke::controlV, displayName) == KeystrokeRoad::Outcome::sent;
}

bool X11KeystrokeSender::sendReturn(const QString& displayName) {
    return send(SyntheticKeystroke::returnKey, displayName) == KeystrokeRoad::Outcome::sent;
}

} // namespace velmora
