/*
 * Plays the user's side of the hotkey through Xlib and polls the library for the record that
 * follows. The display is used unchecked, so isOpen() has to be true before tap() or
 * isTakenElsewhere().
 */
#include "HotkeyDictationRig.h"

#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <vector>

namespace dantrel::test {

using namespace std::chrono_literals;

namespace {

// Whether the server refused a grab since the flag was cleared.
bool refused = false;

// Stands in for Xlib's default handler, which would end the process on a refused grab. Xlib hands
// it no user data, so the answer goes through the file-wide flag.
int noteError(Display*, XErrorEvent* event) {
    refused = refused || event->error_code == BadAccess;
    return 0;
}

} // namespace

AltSpaceUser::AltSpaceUser() : display_(XOpenDisplay(nullptr), XCloseDisplay) {}

void AltSpaceUser::tap() const {
    Display* display = display_.get();
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    // Alt goes down first and up last, so that Space arrives with Alt held.
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XTestFakeKeyEvent(display, alt, False, CurrentTime);
    XSync(display, False);
}

bool AltSpaceUser::isTakenElsewhere() const {
    Display* display = display_.get();
    const auto previous = XSetErrorHandler(noteError);
    refused = false;
    const Window root = DefaultRootWindow(display);
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    XGrabKey(display, space, Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    // Xlib buffers the grab and its error comes back later; without this round trip the flag would
    // be read too soon.
    XSync(display, False);
    const bool taken = refused;
    // A grab that succeeded is given back, or the probe itself would keep the chord from the
    // program.
    if (!taken) {
        XUngrabKey(display, space, Mod1Mask, root);
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    return taken;
}

// With `before` at 2, the wait ends at the third record; running out of time gives no value.
std::optional<LibraryTake> waitForNewRecord(std::size_t before) {
    std::vector<LibraryTake> library;
    if (!runEventLoopUntil(
            [&] {
                library = LibraryTake::inTheLibrary();
                return library.size() > before;
            },
            loadScaled(60s))) {
        return std::nullopt;
    }
    return library.front();
}

} // namespace dantrel::test
