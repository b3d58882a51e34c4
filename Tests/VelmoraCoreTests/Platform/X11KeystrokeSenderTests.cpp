/*
 * Checks the key events that the sender produces, as a plain Xlib window on a private server
 * receives them. The window opens its own connection, takes the keyboard focus and turns incoming
 * events into small records that can be compared as a list. Sender and window use separate
 * connections, so the window must be mapped and focused on the server before anything is sent.
 */
#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

// Xlib comes last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

namespace velmora {
namespace {

struct Key {
    bool pressed = false;
    KeySym key = 0;
    // X reports the modifiers as they were just before the event. The press of Control itself
    // therefore has false here and its release has true.
    bool withControl = false;
    bool operator==(const Key&) const = default;
};

// A focused window on a private display that records the keys it receives.
class FocusedWindow {
public:
    explicit FocusedWindow(const QString& displayName)
        : display_(XOpenDisplay(displayName.toLocal8Bit().constData())) {
        if (!display_) {
            return;
        }
        Display* display = display_.get();
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        // Key events are selected before the window is shown and focused, so that none sent
        // afterwards is lost.
        XSelectInput(display, window_, KeyPressMask | KeyReleaseMask);
        XMapWindow(display, window_);
        // The server refuses the focus to a window that is not viewable, so the mapping is
        // completed first. The second sync makes sure the focus is in place when the constructor
        // returns.
        XSync(display, False);
        XSetInputFocus(display, window_, RevertToParent, CurrentTime);
        XSync(display, False);
    }

    bool isReady() const { return display_ != nullptr; }

    // The keys that arrive until `count` have or a second passes.
    std::vector<Key> receive(std::size_t count) {
        std::vector<Key> keys;
        Display* display = display_.get();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (XPending(display) == 0) {
                // Sleeps at most 20 ms at a time, so the deadline is checked again even if no
                // event arrives.
                pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
                ::poll(&descriptor, 1, 20);
                continue;
            }
            XEvent event{};
            XNextEvent(display, &event);
            // Other events, such as a keyboard mapping notice, are dropped and do not count
            // towards the number asked for.
            if (event.type == KeyPress || event.type == KeyRelease) {
                // Index 0 gives the symbol without Shift, so the V key is recorded as XK_v
                // whatever modifiers are held.
                keys.push_back({event.type == KeyPress, XLookupKeysym(&event.xkey, 0),
                                (event.xkey.state & ControlMask) != 0});
            }
        }
        return keys;
    }

private:
    struct DisplayCloser {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };

    std::unique_ptr<Display, DisplayCloser> display_;
    Window window_ = 0;
};

TEST(X11KeystrokeSenderTests, PastesWithCtrlVAndSubmitsWithReturn) {
    const dantrel::test::PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    FocusedWindow window(server.displayName());
    ASSERT_TRUE(window.isReady());

    ASSERT_TRUE(X11KeystrokeSender::sendPasteShortcut(server.displayName()));
    EXPECT_EQ(window.receive(4), (std::vector<Key>{{true, XK_Control_L, false},
                                                   {true, XK_v, true},
                                                   {false, XK_v, true},
                                                   {false, XK_Control_L, true}}));

    ASSERT_TRUE(X11KeystrokeSender::sendReturn(server.displayName()));
    // The four paste events were taken from the queue above, so this list starts with Return.
    // Control must be up again by then, or Return would arrive as a different chord.
    EXPECT_EQ(window.receive(2),
              (std::vector<Key>{{true, XK_Return, false}, {false, XK_Return, false}}));
}

TEST(X11KeystrokeSenderTests, SendsNothingWithoutXTestOrADisplay) {
    const dantrel::test::PrivateXServer server(
        {QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.isRunning());
    // The two calls fail for different reasons: this server lacks XTest, and the other display
    // does not exist.
    EXPECT_FALSE(X11KeystrokeSender::sendPasteShortcut(server.displayName()));
    EXPECT_FALSE(X11KeystrokeSender::sendReturn(QStringLiteral(":64999")));
}

} // namespace
} // namespace velmora
