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
}

struct FakeSystemTray::State {
    Display* display = nullptr;
    Window owner = 0;
    Atom opcode = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    mutable std::condition_variable docked;
    std::optional<unsigned long> dockedWindow;
    std::thread eventThread;

    void run() {
        const int descriptor = ConnectionNumber(display);
        while (!stopping.load()) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                    event.xclient.data.l[1] == systemTrayRequestDock) {
                    const std::lock_guard lock(mutex);
                    if (!dockedWindow) {
                        dockedWindow = static_cast<unsigned long>(event.xclient.data.l[2]);
                    }
                    docked.notify_all();
                }
            }
            pollfd waiting{descriptor, POLLIN, 0};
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
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, selectionName.c_str(), False);
    state_->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);

    state_->owner = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    const Atom orientation = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);
    const long horizontal = 0;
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
    XSendEvent(display, root, False, StructureNotifyMask, &announcement);
    XSync(display, False);

    state_->eventThread = std::thread([state = state_.get()] { state->run(); });
}

FakeSystemTray::~FakeSystemTray() {
    state_->stopping.store(true);
    state_->eventThread.join();
    XDestroyWindow(state_->display, state_->owner);
    XCloseDisplay(state_->display);
}

std::optional<unsigned long>
FakeSystemTray::waitForDockRequest(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    state_->docked.wait_for(lock, timeout, [&] { return state_->dockedWindow.has_value(); });
    return state_->dockedWindow;
}

} // namespace dantrel::test
