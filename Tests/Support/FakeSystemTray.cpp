/*
 * Plays the system tray of an X11 desktop on a display connection of its own. The constructor
 * claims the tray selection and announces it, then an event thread takes dock requests, embeds the
 * icon in a panel window and records where it was mapped. Tests wait on that record through a
 * mutex and a condition variable. The connection belongs to the constructor until the thread
 * starts, to the thread while it runs, and to the destructor once the thread is joined.
 */
#include "FakeSystemTray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace dantrel::test {
namespace {

constexpr long systemTrayRequestDock = 0;
constexpr long xembedEmbeddedNotify = 0;
constexpr long xembedVersion = 0;
constexpr int panelSlots = 8;

// An icon may go away between asking to dock and being embedded; the
// requests on it then fail. Those failures are the tray's own to ignore;
// errors on other connections go to whatever handler was there before.
std::atomic<Display*> trayDisplay{nullptr};
XErrorHandler previousHandler = nullptr;

// Xlib has one error handler for the whole process, so the display tells whose error this is. Its
// default handler would end the test program.
int ignoreTrayErrors(Display* display, XErrorEvent* event) {
    if (display == trayDisplay.load()) {
        return 0;
    }
    return previousHandler != nullptr ? previousHandler(display, event) : 0;
}

} // namespace

// The mutex guards dockedWindow and embedded, which the event thread writes and the waiting tests
// read. The stop flag is atomic because the loop reads it without the lock.
struct FakeSystemTray::State {
    Display* display = nullptr;
    Window owner = 0;
    Window panel = 0;
    Atom opcode = 0;
    Atom xembed = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Set from the dock request until the window is destroyed, whereas embedded holds only while
    // the icon is mapped.
    std::optional<unsigned long> dockedWindow;
    std::optional<EmbeddedIcon> embedded;
    std::thread eventThread;

    // Runs on the event thread with the mutex held. Structure events are selected before the
    // window is mapped, or its MapNotify could be missed.
    void embed(Window icon) {
        XSelectInput(display, icon, StructureNotifyMask);
        XReparentWindow(display, icon, panel, 0, 0);
        XResizeWindow(display, icon, iconSize, iconSize);
        XEvent notify{};
        notify.xclient.type = ClientMessage;
        notify.xclient.window = icon;
        notify.xclient.message_type = xembed;
        notify.xclient.format = 32;
        notify.xclient.data.l[0] = CurrentTime;
        notify.xclient.data.l[1] = xembedEmbeddedNotify;
        notify.xclient.data.l[3] = static_cast<long>(panel);
        notify.xclient.data.l[4] = xembedVersion;
        XSendEvent(display, icon, False, NoEventMask, &notify);
        XMapRaised(display, icon);
        // Waits until the server has handled the requests, so errors from a vanished icon arrive
        // here.
        XSync(display, False);
    }

    void handle(const XEvent& event) {
        const std::lock_guard lock(mutex);
        if (event.type == ClientMessage && event.xclient.message_type == opcode &&
            event.xclient.data.l[1] == systemTrayRequestDock) {
            const auto icon = static_cast<Window>(event.xclient.data.l[2]);
            // One icon is enough for the tests; a second request of the
            // same window (a program re-docking) is embedded again.
            if (!dockedWindow || *dockedWindow == icon) {
                dockedWindow = icon;
                embed(icon);
            }
        } else if (event.type == MapNotify && dockedWindow && event.xmap.window == *dockedWindow) {
            Window child = 0;
            int x = 0;
            int y = 0;
            // Turns the icon's origin into root window coordinates. A borderless icon at the
            // panel's corner, with the panel at the root's corner, gives 0, 0.
            XTranslateCoordinates(display, event.xmap.window, DefaultRootWindow(display), 0, 0, &x,
                                  &y, &child);
            embedded = EmbeddedIcon{*dockedWindow, x, y};
        } else if ((event.type == UnmapNotify && dockedWindow &&
                    event.xunmap.window == *dockedWindow) ||
                   (event.type == DestroyNotify && dockedWindow &&
                    event.xdestroywindow.window == *dockedWindow)) {
            // An unmapped icon stays docked, so mapping it again records it again; a destroyed one
            // frees the place for another window.
            embedded.reset();
            if (event.type == DestroyNotify) {
                dockedWindow.reset();
            }
        }
        changed.notify_all();
    }

    void run() {
        const int descriptor = ConnectionNumber(display);
        while (!stopping.load()) {
            // Xlib may already have read events off the socket, and poll would not wake for those,
            // so its queue is emptied first.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            pollfd waiting{descriptor, POLLIN, 0};
            // The 50 ms limit bounds how long an idle loop takes to notice the stop flag.
            poll(&waiting, 1, 50);
        }
    }
};

FakeSystemTray::FakeSystemTray() : state_(std::make_unique<State>()) {
    state_->display = XOpenDisplay(nullptr);
    if (state_->display == nullptr) {
        throw std::runtime_error("the fake tray cannot open the X display");
    }
    Display* display = state_->display;
    trayDisplay.store(display);
    const XErrorHandler current = XSetErrorHandler(ignoreTrayErrors);
    // A later tray gets this same handler back. Saving it as the previous one would make it call
    // itself without end on another connection's error.
    if (current != ignoreTrayErrors) {
        previousHandler = current;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    // The selection is named per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, selectionName.c_str(), False);
    state_->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    state_->xembed = XInternAtom(display, "_XEMBED", False);

    // The panel the icons live in: outside the window manager's care, like
    // a desktop's own panel.
    XSetWindowAttributes panelAttributes{};
    panelAttributes.override_redirect = True;
    panelAttributes.background_pixel = BlackPixel(display, screen);
    panelAttributes.event_mask = SubstructureNotifyMask;
    state_->panel = XCreateWindow(display, root, 0, 0, iconSize * panelSlots, iconSize, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &panelAttributes);
    XMapRaised(display, state_->panel);

    // Never mapped; it exists to own the selection and carry the orientation property.
    state_->owner = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    const Atom orientation = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);
    const long horizontal = 0;
    // Set before the selection is claimed, so a program that finds the tray can already read it.
    // Xlib takes 32-bit property data as an array of long, hence the type of the value.
    XChangeProperty(display, state_->owner, orientation, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&horizontal), 1);
    XSetSelectionOwner(display, selection, state_->owner, CurrentTime);

    XEvent announcement{};
    announcement.xclient.type = ClientMessage;
    announcement.xclient.window = root;
    announcement.xclient.message_type = XInternAtom(display, "MANAGER", False);
    announcement.xclient.format = 32;
    announcement.xclient.data.l[0] = CurrentTime;
    announcement.xclient.data.l[1] = static_cast<long>(selection);
    announcement.xclient.data.l[2] = static_cast<long>(state_->owner);
    // Tells programs already running that a tray has appeared; it follows the claim, so they find
    // the owner when they look.
    XSendEvent(display, root, False, StructureNotifyMask, &announcement);
    XSync(display, False);

    // Started last, as the thread uses the display and atoms set up above. The raw pointer stays
    // valid because the destructor joins the thread before the state goes.
    state_->eventThread = std::thread([state = state_.get()] { state->run(); });
}

FakeSystemTray::~FakeSystemTray() {
    state_->stopping.store(true);
    state_->eventThread.join();
    Display* display = state_->display;
    // An icon still embedded goes back to the root window, as when a real
    // tray quits, so its program sees the tray leave rather than lose it.
    if (state_->dockedWindow) {
        // Unmapped first, so the icon does not show up as a window on the root.
        XUnmapWindow(display, *state_->dockedWindow);
        XReparentWindow(display, *state_->dockedWindow, DefaultRootWindow(display), 0, 0);
    }
    XDestroyWindow(display, state_->owner);
    XDestroyWindow(display, state_->panel);
    XSync(display, False);
    XCloseDisplay(display);
    // Cleared only after closing, so late errors on this connection are still ignored.
    trayDisplay.store(nullptr);
}

std::optional<unsigned long>
FakeSystemTray::waitForDockRequest(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    // Returns at once when an icon has already docked, and empty after a timeout. The wait
    // releases the mutex, which the event thread needs to record the request.
    state_->changed.wait_for(lock, timeout, [&] { return state_->dockedWindow.has_value(); });
    return state_->dockedWindow;
}

std::optional<FakeSystemTray::EmbeddedIcon>
FakeSystemTray::waitForEmbeddedIcon(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, timeout, [&] { return state_->embedded.has_value(); });
    return state_->embedded;
}

} // namespace dantrel::test
