#include "X11KeystrokeSender.h"

#include "X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <vector>

namespace velmora {
namespace {

// Presses the keys in order and releases them in reverse, as one chord.
bool sendChord(const QString& displayName, std::initializer_list<KeySym> keys) {
    X11Display connection(displayName);
    if (!connection.isOpen() || !offersXTest(connection.get())) {
        return false;
    }
    Display* display = connection.get();
    std::vector<KeyCode> codes;
    for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        if (code == 0) {
            return false;
        }
        codes.push_back(code);
    }
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    }
    XSync(display, False);
    return true;
}

} // namespace

bool X11KeystrokeSender::sendPasteShortcut(const QString& displayName) {
    return sendChord(displayName, {XK_Control_L, XK_v});
}

bool X11KeystrokeSender::sendReturn(const QString& displayName) {
    return sendChord(displayName, {XK_Return});
}

} // namespace velmora
