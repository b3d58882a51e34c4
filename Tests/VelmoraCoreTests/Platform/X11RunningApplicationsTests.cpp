/*
 * Reads the list of running applications from windows that the tests create on private X servers.
 * With openbox running, windows are mapped with chosen classes, types and process ids, and the
 * reader must return those a taskbar would show. Without a window manager the tests write the
 * client list on the root window themselves, which allows long lists, stale entries and malformed
 * data. Results are compared mostly by identifier, which comes from the application id, the window
 * class or the program's own branding.
 */
#include "Support/EventLoopWait.h"
#include "Support/PrivateWindowManager.h"
#include "Support/PrivateXServer.h"
#include "Support/X11TestWindows.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Platform/X11/X11RunningApplications.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using dantrel::test::X11TestWindows;
using Type = X11TestWindows::Type;

// Passed to the reader as the program's own process id. A window with this id is listed under
// AppBranding::bundleIdentifier instead of its class.
constexpr qint32 ownProcess = 777;

QStringList identifiersOf(const QList<RunningApplication>& applications) {
    QStringList identifiers;
    for (const RunningApplication& application : applications) {
        identifiers.append(application.bundleIdentifier);
    }
    return identifiers;
}

// A private display with openbox managing the windows the test maps.
class X11RunningApplicationsTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows.isOpen()) << "no private X server";
        // Windows are mapped only once openbox is at work, because it is what publishes the client
        // list that the reader depends on.
        ASSERT_TRUE(windows.waitForWindowManager(std::chrono::seconds(30)))
            << "openbox did not start managing windows";
    }

    // Maps the windows and waits until the window manager lists them all.
    QList<unsigned long> mapAll(const QList<X11TestWindows::Declaration>& declarations) {
        QList<unsigned long> mapped;
        for (const X11TestWindows::Declaration& declaration : declarations) {
            mapped.append(windows.map(declaration));
        }
        // Other clients may be listed as well; what counts is that none of the mapped windows is
        // missing. The returned ids keep the order of the declarations, so mapped[1] is the second
        // window declared.
        EXPECT_TRUE(runEventLoopUntil(
            [&] {
                const QList<unsigned long> clients = windows.clientList();
                return std::all_of(mapped.begin(), mapped.end(),
                                   [&](unsigned long window) { return clients.contains(window); });
            },
            std::chrono::seconds(30)))
            << "openbox did not list every window";
        return mapped;
    }

    QList<RunningApplication> read() const {
        return X11RunningApplications::read(server.displayName(), ownProcess);
    }

    // The window manager and the test windows connect to the server by its name, so it is built
    // first and destroyed last.
    dantrel::test::PrivateXServer server;
    dantrel::test::PrivateWindowManager manager{server.displayName()};
    X11TestWindows windows{server.displayName()};
};

TEST_F(X11RunningApplicationsTests, ListsTheWindowsATaskbarShows) {
    // Four of the eight windows remain. The dialog, the dock, the window with the skip flag set
    // and the one without a name are left out, while the xterm with no type counts as a normal
    // window. The two xterms stay separate entries because they have different process ids.
    mapAll({
        {"gnome-text-editor", "Gnome-text-editor", "org.gnome.TextEditor", Type::normal, false,
         4100, "Notes"},
        {"xterm", "XTerm", std::nullopt, Type::unset, false, 4200, "shell"},
        {"xterm", "XTerm", std::nullopt, Type::normal, false, 4201, "second shell"},
        {"gimp", "Gimp", std::nullopt, Type::dialog, false, 4300, "Open Image"},
        {"panel", "Panel", std::nullopt, Type::dock, false, 4400, "panel"},
        {"tray", "Tray", std::nullopt, Type::normal, true, 4500, "tray helper"},
        {"", "", std::nullopt, Type::normal, false, 4600, "nameless"},
        {"dantrel", "Dantrel", std::nullopt, Type::normal, false, ownProcess, "Dantrel"},
    });

    const QList<RunningApplication> running = read();

    QStringList identifiers = identifiersOf(running);
    // The order of the listing is not part of this check. Sorting puts capitals before small
    // letters, which is why XTerm comes first in the expected list.
    identifiers.sort();
    EXPECT_EQ(identifiers,
              (QStringList{QStringLiteral("XTerm"), QStringLiteral("XTerm"),
                           AppBranding::bundleIdentifier, QStringLiteral("org.gnome.TextEditor")}));
    EXPECT_TRUE(running.contains(RunningApplication{QStringLiteral("org.gnome.TextEditor"), 4100}));
}

TEST_F(X11RunningApplicationsTests, ReadsPropertiesOfTheWrongShapeAsAbsent) {
    const QList<unsigned long> mapped = mapAll({
        {"xterm", "XTerm", std::nullopt, Type::normal, false, 4200, "shell"},
        {"odd", "Odd", std::nullopt, Type::normal, false, std::nullopt, "odd"},
    });
    const unsigned long odd = mapped[1];
    // A type list of text, an application id in 32-bit items and a class
    // without its final zero byte.
    windows.setText(odd, "_NET_WM_WINDOW_TYPE", "ATOM", "_NET_WM_WINDOW_TYPE_DOCK");
    windows.setNumbers(odd, "_GTK_APPLICATION_ID", "UTF8_STRING", {0x41424344});
    // The explicit length of 12 keeps the zero byte between the two names and leaves out the one
    // at the end; a plain C string would stop after the first name.
    windows.setText(odd, "WM_CLASS", "STRING", QByteArray("odd\0Odd Tool", 12));

    QStringList identifiers = identifiersOf(read());
    identifiers.sort();
    // Odd Tool appears although the window has a dock type given as text, an unusable application
    // id and no process id: the first two are ignored and the class still names it.
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("Odd Tool"), QStringLiteral("XTerm")}));
}

TEST(X11RunningApplicationsWithoutManagerTests, ReadsLongListsAndSurvivesBadOnes) {
    const dantrel::test::PrivateXServer server;
    const X11TestWindows windows(server.displayName());
    ASSERT_TRUE(windows.isOpen()) << "no private X server";
    // A missing client list gives an empty result, not an error.
    EXPECT_TRUE(X11RunningApplications::read(server.displayName(), ownProcess).isEmpty())
        << "no window manager publishes clients";

    QList<unsigned long> clients;
    for (int index = 0; index < 500; ++index) {
        const unsigned long window = windows.makeWindow();
        windows.setClass(window, "app", "App" + QByteArray::number(index));
        clients.append(window);
    }
    // Windows that went away between the listing and the reading.
    const unsigned long gone = windows.makeWindow();
    windows.setClass(gone, "gone", "Gone");
    windows.destroy(gone);
    // Neither this entry nor the next may cost more than itself. The list has 502 ids and 500
    // results are expected, with App0 still first and App499 last, so reading goes on past a
    // window that cannot be read.
    clients.insert(250, gone);
    clients.insert(100, 0x3fffff);
    windows.setNumbers(windows.rootWindow(), "_NET_CLIENT_LIST", "WINDOW", clients);

    const QList<RunningApplication> running =
        X11RunningApplications::read(server.displayName(), ownProcess);
    ASSERT_EQ(running.size(), 500);
    EXPECT_EQ(running.first().bundleIdentifier, QStringLiteral("App0"));
    EXPECT_EQ(running.last().bundleIdentifier, QStringLiteral("App499"));

    // The list now has the right type name but holds text instead of 32-bit window ids, so it is
    // read as absent and the 500 windows disappear from the result.
    windows.setText(windows.rootWindow(), "_NET_CLIENT_LIST", "WINDOW", "not windows");
    EXPECT_TRUE(X11RunningApplications::read(server.displayName(), ownProcess).isEmpty());
}

TEST(X11RunningApplicationsWithoutDisplayTests, ListsNothing) {
    // A display that cannot be opened gives the same empty list as one without a window manager.
    EXPECT_TRUE(X11RunningApplications::read(QStringLiteral(":64999")).isEmpty());
}

} // namespace
} // namespace velmora
