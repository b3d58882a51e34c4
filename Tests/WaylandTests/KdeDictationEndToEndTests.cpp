// Dictation on KDE Plasma 5.27's own components: the real KWin and
// xdg-desktop-portal-kde, the program's real instance launched with its app
// id. The recording chord is held on a keyboard of the test's own (KWin
// fires the portal's shortcut), the generated model hears " hello", which
// the clean-up makes "Hello.", and the text is pasted through the desktop's
// remote input into the native window that had the focus. No window of
// another program may open meanwhile (System Settings took the focus and the
// paste once), and the clipboard holds what it held before. Once the
// session ends, no process it started is left. The same holds when the
// portal frontend restarts while the program runs, and when it comes only
// after the program launched.
#include "DesktopSessionTest.h"
#include "Support/EventLoopWait.h"
#include "Support/Kde/KdeDictationSession.h"
#include "Support/ProcessesWithEnvironment.h"
#include "Support/Wayland/OtherClipboardOwner.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Desktop/AtSpiBus.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace dantrel::test {
namespace {

using namespace std::chrono_literals;
using Window = KwinWindowJournal::Window;

const QString nativeTargetAppId = QStringLiteral("org.dantrel.WaylandTestTarget");
const QString recordingPillTitle = QStringLiteral("Recording display");

// What a client of the desktop reads from the clipboard.
QString clipboardOf(const QProcessEnvironment& client) {
    QProcess paste;
    paste.setProcessEnvironment(client);
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    return paste.waitForFinished(5'000) ? QString::fromUtf8(paste.readAllStandardOutput())
                                        : QString();
}

bool waitForClipboard(const QProcessEnvironment& client, const QString& text) {
    return runEventLoopUntil([&] { return clipboardOf(client) == text; }, 10s);
}

// Holds the recording chord past the hold threshold (push-to-talk records
// until the release), then waits for the paste, sharing the keyboard when
// KDE asks whether the program may type (once each run of the portal):
// the `dictation`-th of the session.
void holdToDictate(KdeDictationSession& session, const WaylandTestTarget& target,
                   qsizetype dictation) {
    ASSERT_TRUE(session.pressRecordingChord());
    ASSERT_TRUE(session.waitForLog(KdeDictationSession::recordingStartedLine, dictation))
        << session.log().toStdString() << session.kwin().diagnostics().toStdString();
    runEventLoopUntil([] { return false; }, 1500ms);
    ASSERT_TRUE(session.releaseRecordingChord());
    const bool pasted = runEventLoopUntil(
        [&] {
            session.acceptRemoteControlDialog();
            return target.pastes().size() >= dictation;
        },
        60s);
    ASSERT_TRUE(pasted) << session.log().toStdString()
                        << session.kwin().diagnostics().toStdString();
    EXPECT_EQ(target.pastes().last(), QStringLiteral("Hello."));
}

// The processes whose applications the session's accessibility bus lists.
QList<qint64> accessibleProcesses(const QDBusConnection& sessionBus) {
    const velmora::AtSpiBus::Deadline deadline = velmora::AtSpiBus::Clock::now() + 2s;
    const std::unique_ptr<velmora::AtSpiBus> bus = velmora::AtSpiBus::open(sessionBus, deadline);
    QList<qint64> processes;
    if (!bus) {
        return processes;
    }
    for (const velmora::AtSpiBus::Object& application :
         bus->children(velmora::AtSpiBus::registryRoot, deadline)) {
        if (const std::optional<qint32> process = bus->processOf(application, deadline)) {
            processes << *process;
        }
    }
    return processes;
}

// Each test holds a Plasma session of its own: kwin_wayland, the portal
// frontend with xdg-desktop-portal-kde, a tray and the program installed as
// a desktop application.
class KdeDictationEndToEndTest : public DesktopSessionTest<KdeDictationSession> {};

TEST_F(KdeDictationEndToEndTest, ThreeDictationsOpenNoWindowAndTypeIntoTheFocusedApp) {
    std::optional<KdeDictationSession> session;
    if (!startSession(session)) {
        return;
    }
    const KwinWindowJournal& windows = session->windows();
    std::optional<WaylandTestTarget> target(std::in_place, session->kwin().clientEnvironment(),
                                            nativeTargetAppId);
    ASSERT_TRUE(target->waitUntilFocused()) << target->errors().toStdString();
    ASSERT_TRUE(windows.waitUntilActive(nativeTargetAppId));

    // The windows no dictation may open: all but the target, the pill and
    // KDE's ask-once dialog.
    const auto unexpectedWindows = [&](qsizetype from) {
        QStringList unexpected;
        const QList<Window> added = windows.addedWindows();
        for (qsizetype i = from; i < added.size(); ++i) {
            const Window& window = added[i];
            const bool pill = window.processId == session->instanceProcessId() &&
                              window.caption == recordingPillTitle;
            if (window.processId != target->processId() && !pill &&
                !KdeDictationSession::isRemoteControlDialog(window)) {
                unexpected << window.resourceClass + QStringLiteral(" | ") + window.caption;
            }
        }
        return unexpected;
    };
    EXPECT_EQ(unexpectedWindows(0).join(u'\n').toStdString(), "") << "windows opened at launch";
    EXPECT_EQ(session->kwin().settingsOpenings().join(u'\n').toStdString(), "")
        << "System Settings was opened at launch";
    // Plasma names the group after the app id and the session's token.
    EXPECT_TRUE(
        session->shortcutGroups().contains(QStringLiteral("com.dantrel.Dantreldantrel_hotkeys")))
        << session->shortcutGroups().join(u',').toStdString();

    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE(dictation);
        const QProcessEnvironment client = session->kwin().clientEnvironment();
        const QString earlierText = QStringLiteral("Earlier clipboard %1").arg(dictation);
        const OtherClipboardOwner earlier(client, earlierText);
        ASSERT_TRUE(waitForClipboard(client, earlierText));
        const qsizetype windowsBefore = windows.addedWindows().size();
        const qsizetype openingsBefore = session->kwin().settingsOpenings().size();

        ASSERT_NO_FATAL_FAILURE(holdToDictate(*session, *target, dictation));
        EXPECT_TRUE(waitForClipboard(client, earlierText))
            << "the clipboard holds " << clipboardOf(client).toStdString();
        EXPECT_TRUE(windows.waitUntilActive(nativeTargetAppId)) << "the target lost the focus";
        EXPECT_EQ(unexpectedWindows(windowsBefore).join(u'\n').toStdString(), "");
        EXPECT_EQ(session->kwin().settingsOpenings().mid(openingsBefore).join(u'\n').toStdString(),
                  "")
            << "System Settings was opened at the dictation";
    }
    EXPECT_EQ(target->pastes().size(), 3);
    EXPECT_LE(
        std::ranges::count_if(windows.addedWindows(), &KdeDictationSession::isRemoteControlDialog),
        1)
        << "KDE asked more than once in one run";

    // Nothing the session started outlives it: not the portal's services,
    // nor anything its bus started.
    const QByteArray mark = session->kwin().sessionMark();
    ASSERT_FALSE(processesWithEnvironment(mark).isEmpty());
    target.reset();
    session.reset();
    QList<qint64> left;
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            left = processesWithEnvironment(mark);
            return left.isEmpty();
        },
        5s))
        << "left running: " << left.size()
        << " processes: " << describeProcesses(left).toStdString();
}

// xdg-desktop-portal-kde outlives the frontend with the program's old
// session still at its path: the program makes its shortcuts' session again
// through the next frontend, and the chord records as before.
TEST_F(KdeDictationEndToEndTest, APortalFrontendRestartKeepsTheHotkeyAndThePaste) {
    std::optional<KdeDictationSession> session;
    if (!startSession(session)) {
        return;
    }
    WaylandTestTarget target(session->kwin().clientEnvironment(), nativeTargetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    // What the program logs each time the desktop lists its shortcuts.
    const QString boundLine = QStringLiteral(" shortcut(s)");
    ASSERT_TRUE(session->waitForLog(boundLine, 1)) << session->log().toStdString();

    ASSERT_TRUE(session->restartPortalFrontend())
        << session->failure().toStdString() << session->kwin().diagnostics().toStdString();
    ASSERT_TRUE(session->waitForLog(boundLine, 2))
        << session->log().toStdString() << session->kwin().diagnostics().toStdString();
    EXPECT_EQ(session->log().count(KdeDictationSession::hotkeyRoadLine), 1)
        << "the hotkey left the portal: " << session->log().toStdString();

    ASSERT_NO_FATAL_FAILURE(holdToDictate(*session, target, 1));
    EXPECT_EQ(session->kwin().settingsOpenings().join(u'\n').toStdString(), "")
        << "System Settings was opened";
}

// The portal frontend starts only after the program launched (the
// compositor's road carried the hotkey meanwhile): the program follows it
// with both the hotkey and the paste.
TEST_F(KdeDictationEndToEndTest, APortalThatComesAfterLaunchCarriesTheHotkeyAndThePaste) {
    std::optional<KdeDictationSession> session;
    if (!startSession(session, velmora::HotkeyInteractionBehavior::automatic,
                      KdeDictationSession::Portal::afterLaunch)) {
        return;
    }
    WaylandTestTarget target(session->kwin().clientEnvironment(), nativeTargetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();

    ASSERT_TRUE(session->startPortalAfterLaunch())
        << session->failure().toStdString() << session->log().toStdString()
        << session->kwin().diagnostics().toStdString();
    // Only the desktop's remote input reaches a native window on KWin.
    ASSERT_NO_FATAL_FAILURE(holdToDictate(*session, target, 1));
}

// The user takes a while to answer KDE's dialog, the first paste of the
// run: the text arrives once they share the keyboard, and the clipboard
// they had comes back however long they took.
TEST_F(KdeDictationEndToEndTest, TheClipboardComesBackWhenTheDialogIsAnsweredLate) {
    std::optional<KdeDictationSession> session;
    if (!startSession(session)) {
        return;
    }
    WaylandTestTarget target(session->kwin().clientEnvironment(), nativeTargetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    ASSERT_TRUE(session->windows().waitUntilActive(nativeTargetAppId));
    const QProcessEnvironment client = session->kwin().clientEnvironment();
    const QString earlierText = QStringLiteral("Copied before the dialog");
    const OtherClipboardOwner earlier(client, earlierText);
    ASSERT_TRUE(waitForClipboard(client, earlierText));

    ASSERT_TRUE(session->pressRecordingChord());
    ASSERT_TRUE(session->waitForLog(KdeDictationSession::recordingStartedLine))
        << session->log().toStdString() << session->kwin().diagnostics().toStdString();
    runEventLoopUntil([] { return false; }, 1500ms);
    ASSERT_TRUE(session->releaseRecordingChord());
    const auto dialogIsUp = [&] {
        const std::optional<Window> active = session->windows().activeWindow();
        return active && KdeDictationSession::isRemoteControlDialog(*active);
    };
    ASSERT_TRUE(runEventLoopUntil(dialogIsUp, 60s))
        << session->log().toStdString() << session->kwin().diagnostics().toStdString();

    // The user reads the dialog for five seconds, then shares.
    runEventLoopUntil([] { return false; }, 5s);
    ASSERT_TRUE(dialogIsUp()) << "the dialog went before it was answered";
    ASSERT_TRUE(target.pastes().isEmpty());
    const bool pasted = runEventLoopUntil(
        [&] {
            session->acceptRemoteControlDialog();
            return !target.pastes().isEmpty();
        },
        30s);
    ASSERT_TRUE(pasted) << session->log().toStdString()
                        << session->kwin().diagnostics().toStdString();
    EXPECT_EQ(target.pastes().last(), QStringLiteral("Hello."));
    EXPECT_TRUE(waitForClipboard(client, earlierText))
        << "the clipboard holds " << clipboardOf(client).toStdString();
}

// A Plasma session with accessibility on when the program starts: its own
// windows are on the accessibility bus beside the focused Qt window, whose
// name the desktop gives there only. The program never waits on itself
// there, so the window is named and gets its own chord, Ctrl+V, not the
// unknown application's.
TEST_F(KdeDictationEndToEndTest, WithAccessibilityOnTheFocusedAppIsNamedAndGetsItsChord) {
    std::optional<KdeDictationSession> session;
    if (!startSession(session, velmora::HotkeyInteractionBehavior::automatic,
                      KdeDictationSession::Portal::beforeLaunch, true)) {
        return;
    }
    QProcessEnvironment accessible;
    accessible.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    WaylandTestTarget target(session->kwin().clientEnvironment(), nativeTargetAppId, false,
                             accessible);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    ASSERT_TRUE(session->windows().waitUntilActive(nativeTargetAppId));
    // Both on the bus, as in a session whose accessibility bus ran since
    // the login.
    const QDBusConnection bus = session->kwin().connect();
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            const QList<qint64> registered = accessibleProcesses(bus);
            return registered.contains(target.processId()) &&
                   registered.contains(session->instanceProcessId());
        },
        30s))
        << session->log().toStdString();

    ASSERT_TRUE(session->pressRecordingChord());
    ASSERT_TRUE(session->waitForLog(KdeDictationSession::recordingStartedLine))
        << session->log().toStdString() << session->kwin().diagnostics().toStdString();
    runEventLoopUntil([] { return false; }, 1500ms);
    ASSERT_TRUE(session->releaseRecordingChord());
    const bool pasted = runEventLoopUntil(
        [&] {
            session->acceptRemoteControlDialog();
            return !target.pastes().isEmpty();
        },
        60s);
    ASSERT_TRUE(pasted) << session->log().toStdString()
                        << session->kwin().diagnostics().toStdString();
    EXPECT_EQ(target.pastes().last(), QStringLiteral("Hello."));
    EXPECT_EQ(target.keys(), QStringList{QStringLiteral("Ctrl+V")}) << session->log().toStdString();
}

} // namespace
} // namespace dantrel::test
