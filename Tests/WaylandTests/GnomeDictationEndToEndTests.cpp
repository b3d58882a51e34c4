// Dictation on GNOME 43's own components: the real mutter with its Xwayland,
// the real xdg-desktop-portal frontend with xdg-desktop-portal-gnome, the
// program's real instance launched with its app id. GNOME 43's portal has no
// global shortcuts: a custom shortcut runs `dantrel --hotkey tap`, which the
// tests run in its place. GNOME Shell, which draws the remote-desktop
// dialog, does not run, so the desktop's question before the first paste
// stays unanswered. Once the session ends, no process it started is left.
#include "DesktopSessionTest.h"
#include "Support/EventLoopWait.h"
#include "Support/Gnome/GnomeDictationSession.h"
#include "Support/ProcessesWithEnvironment.h"
#include "Support/Wayland/WaylandTestTarget.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace dantrel::test {
namespace {

using namespace std::chrono_literals;

const QString gnomeTargetAppId = QStringLiteral("org.dantrel.WaylandTestTarget");
const QString desktopWillAskNotice =
    QStringLiteral("To paste your dictation, the desktop will ask to let Dantrel type into other "
                   "apps: switch on Allow remote interaction, then Share.");

// What the program logs once a recording's words are in.
const QString transcribedLine = QStringLiteral("Transcription complete");
// The summary of the notice that a dictation finished.
const QString completionSummary = QStringLiteral("Transcription Complete");
// How every notice of a copy begins.
const QString copiedNotice = QStringLiteral("Copied to clipboard");

// Each test holds a GNOME session of its own: mutter, the portal frontend
// with xdg-desktop-portal-gnome, a notification service and the program
// installed as a desktop application.
class GnomeDictationEndToEndTest : public DesktopSessionTest<GnomeDictationSession> {
protected:
    // Two taps of the custom shortcut with a second of speech between: the
    // `dictation`-th recording of the session.
    static void dictateByTwoTaps(GnomeDictationSession& session, qsizetype dictation) {
        ASSERT_TRUE(session.tapHotkey()) << session.diagnostics();
        ASSERT_TRUE(session.waitForLog(GnomeDictationSession::recordingStartedLine, dictation))
            << session.diagnostics();
        runEventLoopUntil([] { return false; }, 1500ms);
        ASSERT_TRUE(session.tapHotkey()) << session.diagnostics();
    }
};

// GNOME 43 offers no global shortcuts: the program takes the compositor's
// key binding road, and each tap of the custom shortcut starts or stops a
// recording.
TEST_F(GnomeDictationEndToEndTest, EachTapOfTheCustomShortcutStartsOrStopsARecording) {
    std::optional<GnomeDictationSession> session;
    if (!startSession(session)) {
        return;
    }
    EXPECT_EQ(session->log().count(QStringLiteral("Global hotkey road:")), 1)
        << session->log().toStdString();
    ASSERT_NO_FATAL_FAILURE(dictateByTwoTaps(*session, 1));
    // The second tap ended the recording: what it heard was transcribed.
    ASSERT_TRUE(session->waitForLog(transcribedLine)) << session->diagnostics();
    EXPECT_EQ(session->log().count(GnomeDictationSession::recordingStartedLine), 1)
        << session->diagnostics();

    // Nothing the session started outlives it: not the portal's services,
    // nor anything its bus started.
    const QByteArray mark = session->mutter().sessionMark();
    ASSERT_FALSE(processesWithEnvironment(mark).isEmpty());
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

// At the first paste of the run the program says what the desktop's dialog
// will ask before it opens, once.
TEST_F(GnomeDictationEndToEndTest, TheFirstPasteSaysWhatTheDialogAsks) {
    std::optional<GnomeDictationSession> session;
    if (!startSession(session)) {
        return;
    }
    WaylandTestTarget target(session->clientEnvironment(), gnomeTargetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();

    ASSERT_NO_FATAL_FAILURE(dictateByTwoTaps(*session, 1));
    ASSERT_TRUE(session->waitForNotice(desktopWillAskNotice)) << session->diagnostics();
    EXPECT_EQ(session->noticeBodies().count(desktopWillAskNotice), 1) << session->diagnostics();
    // The dialog is GNOME Shell's, which the session does not run: the road's
    // own tests cover the minute the program then waits before it copies.
    EXPECT_TRUE(target.pastes().isEmpty());
}

// GNOME has no tray, so the main window opens at launch. Once the user closed
// it and works in another app, a dictation's notice is still shown: the
// program is not in front.
TEST_F(GnomeDictationEndToEndTest, NoticesAreShownOnceTheMainWindowClosed) {
    std::optional<GnomeDictationSession> session;
    if (!startSession(session)) {
        return;
    }
    ASSERT_TRUE(session->closeInstanceWindows()) << session->diagnostics();
    WaylandTestTarget target(session->clientEnvironment(), gnomeTargetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();

    ASSERT_NO_FATAL_FAILURE(dictateByTwoTaps(*session, 1));
    const bool shown = runEventLoopUntil(
        [&] {
            const QString notices = session->noticesDescription();
            return notices.contains(completionSummary) || notices.contains(copiedNotice);
        },
        75s);
    EXPECT_TRUE(shown) << session->diagnostics();
}

} // namespace
} // namespace dantrel::test
