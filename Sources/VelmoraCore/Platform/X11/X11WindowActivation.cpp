/*
 * Asks the window manager to activate a client window and calls onActive at most once, when the
 * root window's _NET_ACTIVE_WINDOW names that window. One entry point finds the window by process
 * id, the other is given it, and both hand their connection to activate. That sends the message,
 * checks at once and drains the queue; later changes arrive through a socket notifier, which needs
 * a running Qt event loop. Destroying the returned object ends the watch.
 */
#include "X11WindowActivation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// More clients than a desktop ever has.
constexpr long maximumClients = 4096;
// _NET_ACTIVE_WINDOW's source indication: a pager or taskbar, which acts for
// the user, so the window manager's focus-stealing prevention lets it pass.
constexpr long userRequestSource = 2;

// Reads a property of 32-bit items, giving an empty list when it is absent or has another format.
// Interning with True creates no atom, so a name the server does not know ends here without a
// property read.
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name,
                                     long maximumItems) {
    const Atom property = XInternAtom(display, name, True);
    if (property == 0) {
        return {};
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Offset and length count 32-bit units, so maximumItems is the item limit itself: 1 reads just
    // the first value, and a longer list is cut.
    if (XGetWindowProperty(display, window, property, 0, maximumItems, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data) != Success) {
        return {};
    }
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (data == nullptr || format != 32) {
        return {};
    }
    // Xlib hands 32-bit items over as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    return std::vector<unsigned long>(values, values + items);
}

std::optional<Window> clientWindowOf(Display* display, qint32 processIdentifier) {
    const Window root = DefaultRootWindow(display);
    for (const unsigned long client :
         cardinals(display, root, "_NET_CLIENT_LIST", maximumClients)) {
        const std::vector<unsigned long> pid =
            cardinals(display, static_cast<Window>(client), "_NET_WM_PID", 1);
        // The first match in client list order wins when a process has several windows. Windows
        // that state no process id are passed over.
        if (!pid.empty() && pid.front() == static_cast<unsigned long>(processIdentifier)) {
            return static_cast<Window>(client);
        }
    }
    return std::nullopt;
}

std::optional<Window> activeWindow(Display* display) {
    const std::vector<unsigned long> active =
        cardinals(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", 1);
    if (active.empty()) {
        return std::nullopt;
    }
    return static_cast<Window>(active.front());
}

} // namespace

std::unique_ptr<X11WindowActivation> X11WindowActivation::request(qint32 processIdentifier,
                                                                  std::function<void()> onActive,
                                                                  const QString& displayName) {
    auto display = std::make_unique<X11Display>(displayName);
    if (!display->isOpen()) {
        return nullptr;
    }
    const std::optional<Window> window = clientWindowOf(display->get(), processIdentifier);
    // A client that went away while it was listed answered with errors.
    if (!window || display->takeError()) {
        return nullptr;
    }
    return activate(std::move(display), *window, std::move(onActive));
}

std::unique_ptr<X11WindowActivation>
X11WindowActivation::requestWindow(unsigned long window, std::function<void()> onActive,
                                   const QString& displayName) {
    auto display = std::make_unique<X11Display>(displayName);
    if (!display->isOpen() || window == 0) {
        return nullptr;
    }
    return activate(std::move(display), window, std::move(onActive));
}

std::unique_ptr<X11WindowActivation>
X11WindowActivation::activate(std::unique_ptr<X11Display> display, unsigned long window,
                              std::function<void()> onActive) {
    std::unique_ptr<X11WindowActivation> activation(
        new X11WindowActivation(std::move(display), window, std::move(onActive)));
    if (!activation->sendRequest()) {
        return nullptr;
    }
    // The window may be active already, and then no property change need follow. In that case
    // onActive runs before the caller holds the returned object.
    activation->reportIfActive();
    // The round trip above may have read the window manager's answer into
    // Xlib's queue, where the socket notifier never sees it.
    activation->readEvents();
    return activation;
}

X11WindowActivation::X11WindowActivation(std::unique_ptr<X11Display> display, unsigned long window,
                                         std::function<void()> onActive)
    : display_(std::move(display)), window_(window), onActive_(std::move(onActive)) {}

X11WindowActivation::~X11WindowActivation() = default;

bool X11WindowActivation::sendRequest() {
    Display* display = display_->get();
    const Window root = DefaultRootWindow(display);
    const Atom activeWindowAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // Selected before the message goes out, so the change that answers it cannot slip by
    // unnoticed.
    XSelectInput(display, root, PropertyChangeMask);

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = static_cast<Window>(window_);
    message.xclient.message_type = activeWindowAtom;
    message.xclient.format = 32;
    message.xclient.data.l[0] = userRequestSource;
    message.xclient.data.l[1] = CurrentTime;
    // The window active at this moment, or 0 when the root window names none.
    message.xclient.data.l[2] = static_cast<long>(activeWindow(display).value_or(0));
    // Sent to the root window with the substructure masks, which is how a window manager receives
    // client messages about other windows.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    if (display_->takeError()) {
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void X11WindowActivation::readEvents() {
    Display* display = display_->get();
    const Atom activeWindowAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // Each look at the property is a round trip that can queue more events
    // behind the socket's back, so read until the queue stays empty.
    for (;;) {
        bool activeWindowChanged = false;
        // XNextEvent blocks on an empty queue, so XPending guards it. Several changes in one batch
        // set one flag: if focus goes to window A and then B, the property is read once afterwards
        // and yields B.
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == activeWindowAtom) {
                activeWindowChanged = true;
            }
        }
        // Checked after the drain, so events are still taken off the connection once onActive has
        // run.
        if (!activeWindowChanged || !onActive_) {
            return;
        }
        reportIfActive();
    }
}

void X11WindowActivation::reportIfActive() {
    // With no active window published the optional is empty, which compares unequal to every
    // window, so the wait goes on.
    if (!onActive_ || activeWindow(display_->get()) != static_cast<Window>(window_)) {
        return;
    }
    // Emptied before the call, so a nested or later check cannot run it twice. readEvents goes on
    // using this object after the callback returns, so the callback must not destroy it directly.
    const std::function<void()> onActive = std::exchange(onActive_, {});
    onActive();
}

} // namespace velmora
