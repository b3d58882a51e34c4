// The delivery of a finished dictation on a real desktop: an X server of the
// test's own with openbox, another application's window in a process of its
// own, the desktop clipboard and XTest keystrokes.

#include "AppStateHarness.h"
#include "Services/PasteTargetProcess.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace appStateDeliveryEndToEndTests {

using namespace std::chrono_literals;
using dantrel::test::PasteTargetProcess;
using dantrel::test::runEventLoopUntil;

// Asks openbox to activate one of this program's own windows, as a click on
// the popover or the main window would, and waits until Qt knows.
// The window the window manager names active, which is what the state reads
// as the application in front.
bool isActiveForWindowManager(const QWidget& window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    return xdotool.waitForFinished(10'000) &&
           xdotool.readAllStandardOutput().trimmed().toULongLong() == window.winId();
}

bool activateOwnWindow(QWidget& window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QString::number(window.winId())});
    // Qt hears of the focus before the window manager updates the root's
    // active window: wait for both.
    return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0 && runEventLoopUntil([&] {
               return window.isActiveWindow() && isActiveForWindowManager(window);
           });
}

class AppStateDeliveryEndToEndTest : public testing::Test {
protected:
    AppState& state() { return *harness_.state; }

    // The desktop as the state sees it, with the target application in front.
    void startOn(PasteTargetProcess& target) {
        ASSERT_TRUE(target.waitUntilReady());
        ASSERT_TRUE(target.activateThroughWindowManager());
        harness_.useDesktop();
        harness_.makeState();
    }

    // A dictation that started in whatever is in front now, delivered.
    void dictate(const QString& text, bool submit) {
        state().recordingOutputTarget() = state().captureRecordingOutputTarget();
        state().setRecordingState(RecordingState::processing());
        state().completeStandardTranscription(text, TranscriptionResult(text, std::nullopt, 1.0),
                                              true, submit, std::nullopt, std::nullopt, false);
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateDeliveryEndToEndTest, ASpokenSubmitIsPastedAndSentInTheTargetApplication) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    PasteTargetProcess target(false, QStringLiteral("Notepad"));
    ASSERT_NO_FATAL_FAILURE(startOn(target));

    dictate(QStringLiteral("Ship it."), true);

    ASSERT_TRUE(state().lastTranscriptionOutputTarget().has_value());
    EXPECT_EQ(state().lastTranscriptionOutputTarget()->processIdentifier, target.processId());
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 2 words"));
    harness_.clock.advance(50ms);
    EXPECT_EQ(target.waitForLine("TEXT "), "Ship it.");
    harness_.clock.advance(80ms);
    EXPECT_EQ(target.waitForLine("RETURN "), "Ship it.");
}

TEST_F(AppStateDeliveryEndToEndTest, AFocusThatMovedOnLeavesTheTextOnTheClipboard) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    PasteTargetProcess notepad(false, QStringLiteral("Notepad"));
    ASSERT_NO_FATAL_FAILURE(startOn(notepad));
    state().recordingOutputTarget() = state().captureRecordingOutputTarget();
    PasteTargetProcess scratchpad(false, QStringLiteral("Scratchpad"));
    ASSERT_TRUE(scratchpad.waitUntilReady());
    ASSERT_TRUE(scratchpad.activateThroughWindowManager());

    state().setRecordingState(RecordingState::processing());
    state().completeStandardTranscription(
        QStringLiteral("Meant for the notepad"),
        TranscriptionResult(QStringLiteral("Meant for the notepad"), std::nullopt, 1.0), true,
        false, std::nullopt, std::nullopt, false);
    harness_.clock.advance(1s);

    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 4 words"));
    ASSERT_TRUE(state().completionDetail().has_value());
    EXPECT_TRUE(state().completionDetail()->startsWith(
        QStringLiteral("Copied to clipboard because focus moved from ")))
        << state().completionDetail()->toStdString();
    EXPECT_TRUE(state().completionDetail()->contains(QStringLiteral("Scratchpad")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Meant for the notepad"));
    // Nothing was typed anywhere: the field of the application in front is
    // still empty when its next text comes.
    scratchpad.send("field typed by hand");
    EXPECT_EQ(scratchpad.waitForLine("TEXT "), "typed by hand");
}

TEST_F(AppStateDeliveryEndToEndTest, AReInsertFromThisProgramsWindowBringsTheTargetBackFirst) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    PasteTargetProcess target(false, QStringLiteral("Notepad"));
    ASSERT_NO_FATAL_FAILURE(startOn(target));
    dictate(QStringLiteral("First take"), false);
    harness_.clock.advance(50ms);
    ASSERT_EQ(target.waitForLine("TEXT "), "First take");
    harness_.clock.advance(1s);

    // The main window comes to the front; the pill's re-insert is used.
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    ASSERT_TRUE(activateOwnWindow(mainWindow));

    const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

    ASSERT_NE(plan.asPaste(), nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return !harness_.insertion->isActivatingTarget(); }));
    EXPECT_TRUE(target.isActiveWindow());
    harness_.clock.advance(50ms);
    EXPECT_EQ(target.waitForLine("TEXT "), "First takeFirst take");
    EXPECT_TRUE(runEventLoopUntil([&] { return !mainWindow.isActiveWindow(); }));
}

TEST_F(AppStateDeliveryEndToEndTest, AReInsertForATargetThatClosedStaysOnTheClipboard) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    PasteTargetProcess target(false, QStringLiteral("Notepad"));
    ASSERT_NO_FATAL_FAILURE(startOn(target));
    dictate(QStringLiteral("First take"), false);
    harness_.clock.advance(50ms);
    ASSERT_EQ(target.waitForLine("TEXT "), "First take");
    harness_.clock.advance(1s);
    target.quit();
    QWidget mainWindow;
    mainWindow.show();
    ASSERT_TRUE(activateOwnWindow(mainWindow));
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    state().insertLastTranscriptionFromPill();

    EXPECT_FALSE(harness_.insertion->isActivatingTarget());
    harness_.clock.advance(1s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("First take"));
    EXPECT_TRUE(mainWindow.isActiveWindow());
}

} // namespace appStateDeliveryEndToEndTests
} // namespace
} // namespace velmora
