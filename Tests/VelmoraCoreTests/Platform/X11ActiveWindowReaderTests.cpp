/*
 * Checks what X11ActiveWindowReader reports for windows with known properties. The tests set
 * properties on a window, mark it active and then read over the display name, so the reader has to
 * find everything through the server. Fields that a window does not declare in a usable form come
 * back as nullopt, and without a live active window the whole result is nullopt.
 */
#include "Support/PrivateXServer.h"
#include "Support/X11TestWindows.h"
#include "VelmoraCore/Platform/X11/X11ActiveWindowReader.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::X11TestWindows;

// A private display on which the test plays the window manager: it makes
// client windows with the properties applications set and marks one active
// on the root window.
class X11ActiveWindowReaderTests : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(windows.isOpen()) << "no private X server"; }

    std::optional<ActiveWindowInfo> read() const {
        return X11ActiveWindowReader::read(server.displayName());
    }

    // Must stay declared before windows, which connects to this server's display when it is
    // initialised and is destroyed before it.
    dantrel::test::PrivateXServer server;
    X11TestWindows windows{server.displayName()};
};

TEST_F(X11ActiveWindowReaderTests, ReadsWhatTheActiveWindowDeclares) {
    const unsigned long editor = windows.makeWindow();
    windows.setNumber(editor, "_NET_WM_PID", "CARDINAL", 4242);
    windows.setText(editor, "_GTK_APPLICATION_ID", "UTF8_STRING", "org.gnome.TextEditor");
    windows.setClass(editor, "gnome-text-editor", "Gnome-text-editor");
    windows.setText(editor, "_NET_WM_NAME", "UTF8_STRING", "Notizen – Entwurf");
    // The two titles differ in the dash: the result has the en dash, so _NET_WM_NAME wins over
    // WM_NAME.
    windows.setText(editor, "WM_NAME", "STRING", "Notizen - Entwurf");
    windows.activate(editor);

    EXPECT_EQ(read(), (ActiveWindowInfo{4242, QStringLiteral("org.gnome.TextEditor"),
                                        QStringLiteral("Gnome-text-editor"),
                                        QStringLiteral("Notizen – Entwurf")}));
}

TEST_F(X11ActiveWindowReaderTests, FallsBackToOlderProperties) {
    const unsigned long kate = windows.makeWindow();
    // The result drops the .desktop ending, giving org.kde.kate.
    windows.setText(kate, "_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING", "org.kde.kate.desktop");
    // With an empty class, the instance name kate is reported in its place.
    windows.setClass(kate, "kate", "");
    // E9 is é in Latin-1, the encoding of the STRING type; read as UTF-8 it would be invalid.
    windows.setText(kate, "WM_NAME", "STRING", QByteArray("Caf\xe9"));
    windows.activate(kate);

    EXPECT_EQ(read(), (ActiveWindowInfo{std::nullopt, QStringLiteral("org.kde.kate"),
                                        QStringLiteral("kate"), QString::fromUtf8("Café")}));
}

TEST_F(X11ActiveWindowReaderTests, IgnoresPropertiesOfTheWrongShape) {
    const unsigned long odd = windows.makeWindow();
    // A process id written as text, an application id in 32-bit items and a
    // class hint without its final zero byte.
    windows.setText(odd, "_NET_WM_PID", "CARDINAL", "4242");
    // The type name is right but the item width is not, so the id must be dropped.
    windows.setNumbers(odd, "_GTK_APPLICATION_ID", "UTF8_STRING", {0x41424344});
    // Four letters, a zero byte and four letters make 9 bytes; the explicit length keeps the inner
    // zero. The class is still read as Term.
    windows.setText(odd, "WM_CLASS", "STRING", QByteArray("term\0Term", 9));
    windows.activate(odd);

    EXPECT_EQ(read(),
              (ActiveWindowInfo{std::nullopt, std::nullopt, QStringLiteral("Term"), std::nullopt}));
}

TEST_F(X11ActiveWindowReaderTests, NothingWithoutAnActiveWindowThatStillExists) {
    EXPECT_EQ(read(), std::nullopt) << "no window manager has published anything";

    // Window 0 is X11's None: here the property exists but names no window, whereas before it was
    // not set at all.
    windows.activate(0);
    EXPECT_EQ(read(), std::nullopt) << "no window is active";

    const unsigned long closed = windows.makeWindow();
    windows.setText(closed, "_NET_WM_NAME", "UTF8_STRING", "closing");
    windows.activate(closed);
    // Destroyed after being marked active, so the reader must cope with a window that no longer
    // exists.
    windows.destroy(closed);
    EXPECT_EQ(read(), std::nullopt) << "the window went away";
}

TEST(X11ActiveWindowReaderWithoutDisplayTests, ReadsNothing) {
    // No server is expected on this display, and a failed connection reads as nothing instead of
    // throwing.
    EXPECT_EQ(X11ActiveWindowReader::read(QStringLiteral(":64999")), std::nullopt);
}

} // namespace
} // namespace velmora
