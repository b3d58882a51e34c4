/*
 * Checks how the program chooses its Qt platform and how it reports that it cannot open windows.
 * The decision is run as a table, with the environment and the display probe passed in as
 * functions, so it needs no real display. The failure notice is run against a fake notification
 * service and a captured standard error. Two further tests start the built program with a prepared
 * environment and check its exit code and the sentence it writes.
 */
#include "Support/FakeNotificationService.h"
#include "Support/FileDescriptorCapture.h"
#include "Support/PrivateXServer.h"
#include "Velmora/App/StartupFailureNotice.h"
#include "Velmora/App/WindowPlatformChoice.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

namespace velmora {
namespace {

// The exact sentence is expected from the decision, from the notice and from the running program,
// so a change of wording has to be made here too.
const QString noXOnWayland = QStringLiteral(
    "Dantrel cannot open its windows: this Wayland desktop offers no X display (Xwayland), "
    "which Dantrel needs.");
const QString noX = QStringLiteral("Dantrel cannot open its windows: no X display answers.");

TEST(WindowPlatformChoiceTest, WindowsStayOnX11AndNeedAnXDisplay) {
    // An empty failure means the windows can open. platform is the bare name without options, and
    // setsPlatform is false when the user's own setting or Qt's usual choice is left alone.
    struct Case {
        const char* name;
        std::map<std::string, QByteArray> environment;
        bool waylandSession;
        QString platform;
        bool setsPlatform;
        std::optional<QString> failure;
    };
    // A platform named by the user is never replaced: "xcb:nomitshm;wayland" is read as "xcb", the
    // first entry without its options, and still needs an X display. The user's "wayland" needs
    // none, so that row has no failure even without DISPLAY. The session type counts in any such
    // spelling as "Wayland", while an empty WAYLAND_DISPLAY does not make a Wayland session.
    const Case cases[] = {
        {"an X11 desktop", {{"DISPLAY", ":0"}}, false, "xcb", false, std::nullopt},
        {"a Wayland desktop with Xwayland",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         true,
         "xcb",
         true,
         std::nullopt},
        {"a Wayland session type alone",
         {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "Wayland"}},
         true,
         "xcb",
         true,
         std::nullopt},
        {"the user's own platform",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "wayland"}},
         true,
         "wayland",
         false,
         std::nullopt},
        {"the user's xcb with options and no X display",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "xcb:nomitshm;wayland"}},
         true,
         "xcb",
         false,
         noXOnWayland},
        {"Wayland without Xwayland",
         {{"WAYLAND_DISPLAY", "wayland-1"}},
         true,
         "xcb",
         true,
         noXOnWayland},
        {"an empty Wayland display variable",
         {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}},
         false,
         "xcb",
         false,
         std::nullopt},
        {"no display at all", {}, false, "xcb", false, noX},
        {"an X display that does not answer", {{"DISPLAY", ":9"}}, false, "xcb", false, noX},
        {"an X display that refuses the connection",
         {{"DISPLAY", ":7"}},
         false,
         "xcb",
         false,
         QStringLiteral("Dantrel cannot open its windows: the X display :7 refused the "
                        "connection.")},
        {"a Wayland desktop whose Xwayland refuses the connection",
         {{"DISPLAY", ":7"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         true,
         "xcb",
         true,
         QStringLiteral("Dantrel cannot open its windows: the X display :7 refused the "
                        "connection.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlatformChoice choice = WindowPlatformChoice::decide(
            [&](const char* name) -> std::optional<QByteArray> {
                // A missing name gives nullopt and an empty value gives an empty array, so the
                // decision can see the difference between unset and empty.
                const auto found = c.environment.find(name);
                return found == c.environment.end() ? std::nullopt : std::optional(found->second);
            },
            [](const QString& display) {
                // A fake probe with fixed results: :0 answers, :7 refuses, and any other name,
                // such as :9, has no server behind it.
                if (display == QStringLiteral(":0")) {
                    return WindowPlatformChoice::XDisplayAnswer::answers;
                }
                return display == QStringLiteral(":7")
                           ? WindowPlatformChoice::XDisplayAnswer::refuses
                           : WindowPlatformChoice::XDisplayAnswer::none;
            });
        EXPECT_EQ(choice.waylandSession, c.waylandSession);
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(choice.setsPlatform, c.setsPlatform);
        EXPECT_EQ(choice.failure, c.failure);
    }
}

TEST(WindowPlatformChoiceTest, TheReasonGoesToStandardErrorAndIntoANotification) {
    dantrel::test::FakeNotificationService service;
    ASSERT_TRUE(service.isRegistered());
    // Descriptor 2 is standard error. The capture starts after the service is up, so the exact
    // comparison below sees only what the notice writes.
    dantrel::test::FileDescriptorCapture standardError(2);
    StartupFailureNotice::show(noXOnWayland, 0, nullptr, service.serviceName());
    EXPECT_EQ(standardError.takeText(), "dantrel: " + noXOnWayland.toStdString() + "\n");
    // Must stop the test on failure, because the lines below index the first call.
    ASSERT_EQ(service.notifyCalls().size(), 1u);
    EXPECT_EQ(service.notifyCalls()[0].summary, QStringLiteral("Dantrel"));
    EXPECT_EQ(service.notifyCalls()[0].body, noXOnWayland);
}

// The program as a user on a Wayland desktop without Xwayland starts it.
TEST(WindowPlatformChoiceTest, TheProgramWithoutAnXDisplayExitsWithOneSentence) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
    // Starts from the real environment so the program finds what it needs to run, then removes the
    // two variables that would change the outcome: DISPLAY could lead to a working display, and
    // QT_QPA_PLATFORM would override the choice.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A non-empty name is enough to count as a Wayland session; no socket of that name exists in
    // the fresh runtime folder.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("dantrel-no-such-socket"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    // Also false when the program could not be started, so a missing binary fails here and not at
    // the exit code.
    ASSERT_TRUE(program.waitForFinished(20'000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    // The sentence comes first; what the notification service answered may
    // follow in the log.
    const QString written = QString::fromUtf8(program.readAllStandardError());
    // section() with 0 and 0 keeps the text before the first line break.
    EXPECT_EQ(written.section(u'\n', 0, 0), QStringLiteral("dantrel: ") + noXOnWayland)
        << written.toStdString();
}

// An X server that holds a cookie the program's XAUTHORITY lacks refuses
// it: the program says the display refused, not that there is none.
TEST(WindowPlatformChoiceTest, TheProgramOnADisplayThatRefusesItSaysTheDisplayRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ::chmod(folder.path().toLocal8Bit().constData(), 0700);
    const QString cookies = folder.filePath(QStringLiteral("server.xauth"));
    QProcess xauth;
    // Writes a cookie into a file that only the X server is given, through -auth.
    xauth.start(QStringLiteral("xauth"),
                {QStringLiteral("-f"), cookies, QStringLiteral("add"), QStringLiteral(":0"),
                 QStringLiteral("."), QStringLiteral("5d41402abc4b2a76b9719d911017c592")});
    ASSERT_TRUE(xauth.waitForFinished(20'000));
    ASSERT_EQ(xauth.exitCode(), 0) << xauth.readAllStandardError().toStdString();
    const dantrel::test::PrivateXServer server({QStringLiteral("-auth"), cookies});
    // Without a running server the program would report a missing display instead of a refusal.
    ASSERT_TRUE(server.isRunning());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both Wayland hints are removed so that the session counts as plain X11 whatever desktop runs
    // the test.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server.displayName());
    // No file of this name is ever created, so the program has no cookie to offer.
    environment.insert(QStringLiteral("XAUTHORITY"), folder.filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    ASSERT_TRUE(program.waitForFinished(20'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString written = QString::fromUtf8(program.readAllStandardError());
    // Searches the whole output, since other lines may come before the sentence. The display name
    // is filled in from the server because it is not fixed in the test.
    EXPECT_TRUE(written.contains(QStringLiteral("dantrel: Dantrel cannot open its windows: the "
                                                "X display %1 refused the connection.")
                                     .arg(server.displayName())))
        << written.toStdString();
}

} // namespace
} // namespace velmora
