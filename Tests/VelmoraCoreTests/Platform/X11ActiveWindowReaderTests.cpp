#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11ActiveWindowReader.h"

#include <gtest/gtest.h>

#include <memory>

// Xlib comes last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora {
namespace {

// A private display on which the test plays the window manager: it makes
// client windows with the properties applications set and marks one active
// on the root window.
class X11ActiveWindowReaderTests : public testing::Test {
protected:
    X11ActiveWindowReaderTests() {
        if (server.isRunning()) {
            display.reset(XOpenDisplay(server.displayName().toLocal8Bit().constData()));
        }
    }

    void SetUp() override { ASSERT_TRUE(display) << "no private X server"; }

    Window makeWindow() const {
        return XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 10, 10, 0,
                                   0, 0);
    }

    Atom atom(const char* name) const { return XInternAtom(display.get(), name, False); }

    void setText(Window window, const char* property, const char* type, const QByteArray& value) {
        XChangeProperty(display.get(), window, atom(property), atom(type), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.constData()),
                        static_cast<int>(value.size()));
    }

    void setNumber(Window window, const char* property, Atom type, unsigned long value) {
        XChangeProperty(display.get(), window, atom(property), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }

    void setClass(Window window, const char* name, const char* className) {
        XClassHint hint{const_cast<char*>(name), const_cast<char*>(className)};
        XSetClassHint(display.get(), window, &hint);
    }

    void activate(Window window) {
        setNumber(DefaultRootWindow(display.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW, window);
        XSync(display.get(), False);
    }

    std::optional<ActiveWindowInfo> read() const {
        return X11ActiveWindowReader::read(server.displayName());
    }

    struct DisplayCloser {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };

    dantrel::test::PrivateXServer server;
    std::unique_ptr<Display, DisplayCloser> display;
};

TEST_F(X11ActiveWindowReaderTests, ReadsWhatTheActiveWindowDeclares) {
    const Window editor = makeWindow();
    setNumber(editor, "_NET_WM_PID", XA_CARDINAL, 4242);
    setText(editor, "_GTK_APPLICATION_ID", "UTF8_STRING", "org.gnome.TextEditor");
    setClass(editor, "gnome-text-editor", "Gnome-text-editor");
    setText(editor, "_NET_WM_NAME", "UTF8_STRING", "Notizen – Entwurf");
    setText(editor, "WM_NAME", "STRING", "Notizen - Entwurf");
    activate(editor);

    EXPECT_EQ(read(), (ActiveWindowInfo{4242, QStringLiteral("org.gnome.TextEditor"),
                                        QStringLiteral("Gnome-text-editor"),
                                        QStringLiteral("Notizen – Entwurf")}));
}

TEST_F(X11ActiveWindowReaderTests, FallsBackToOlderProperties) {
    const Window kate = makeWindow();
    setText(kate, "_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING", "org.kde.kate.desktop");
    setClass(kate, "kate", "");
    setText(kate, "WM_NAME", "STRING", QByteArray("Caf\xe9"));
    activate(kate);

    EXPECT_EQ(read(), (ActiveWindowInfo{std::nullopt, QStringLiteral("org.kde.kate"),
                                        QStringLiteral("kate"), QString::fromUtf8("Café")}));
}

TEST_F(X11ActiveWindowReaderTests, NothingWithoutAnActiveWindowThatStillExists) {
    EXPECT_EQ(read(), std::nullopt) << "no window manager has published anything";

    activate(0);
    EXPECT_EQ(read(), std::nullopt) << "no window is active";

    const Window closed = makeWindow();
    setText(closed, "_NET_WM_NAME", "UTF8_STRING", "closing");
    activate(closed);
    XDestroyWindow(display.get(), closed);
    XSync(display.get(), False);
    EXPECT_EQ(read(), std::nullopt) << "the window went away";
}

TEST(X11ActiveWindowReaderWithoutDisplayTests, ReadsNothing) {
    EXPECT_EQ(X11ActiveWindowReader::read(QStringLiteral(":64999")), std::nullopt);
}

} // namespace
} // namespace velmora
