// The delivery of a finished dictation on a real desktop: an X server of the
// test's own with openbox, another application's window in a process of its
// own, the desktop clipboard and XTest keystrokes.

#include "AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/Desktop/X11TestDisplay.h"
#include "Support/EventLoopWait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace appStateDeliveryEndToEndTests {

using namespace std::chrono_literals;
using dantrel::test::PasteTargetProcess;
using dantrel::test::runEventLoopUntil;
using dantrel::test::X11TestDisplay;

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

// A real xterm whose shell reads what is typed into it, byte by byte (raw
// mode, so no Return is needed), and writes the first `count` bytes to a
// file: what lands in the terminal is what the file holds.
class XtermTarget {
public:
    explicit XtermTarget(int count) : output_(folder_.filePath(QStringLiteral("typed"))) {
        xterm_.start(QStringLiteral("xterm"),
                     {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("stty raw -echo; head -c %1 > \"$0\"").arg(count), output_});
    }
    ~XtermTarget() {
        xterm_.kill();
        xterm_.waitForFinished(5'000);
    }
    XtermTarget(const XtermTarget&) = delete;
    XtermTarget& operator=(const XtermTarget&) = delete;

    // Waits for its window and has the window manager activate it.
    bool activate() {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
                      QString::number(xterm_.processId())});
        if (!search.waitForFinished(20'000) || search.exitCode() != 0) {
            return false;
        }
        const QList<QByteArray> windows = search.readAllStandardOutput().trimmed().split('\n');
        window_ = windows.value(0).toULong();
        QProcess activation;
        activation.start(QStringLiteral("xdotool"),
                         {QStringLiteral("windowactivate"), QString::number(window_)});
        return activation.waitForFinished(10'000) && activation.exitCode() == 0 &&
               runEventLoopUntil([this] { return X11TestDisplay().activeWindow() == window_; });
    }

    // What the terminal received once `expected` has come, or the time is up.
    QByteArray waitForTyped(const QByteArray& expected) {
        QByteArray typed;
        runEventLoopUntil([&] {
            QFile file(output_);
            typed = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return typed == expected;
        });
        return typed;
    }

private:
    QTemporaryDir folder_;
    const QString output_;
    QProcess xterm_;
    unsigned long window_ = 0;
};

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
        state().outputTargetMemory().recordingOutputTarget() =
            state().outputTargetMemory().captureRecordingOutputTarget();
        state().setRecordingState(RecordingState::processing());
        state().dictationCompletion().completeStandardTranscription(
            {text, TranscriptionResult(text, std::nullopt, 1.0), true, submit, std::nullopt,
             std::nullopt, false});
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

    ASSERT_TRUE(state().outputTargetMemory().lastTranscriptionOutputTarget().has_value());
    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget()->processIdentifier,
              target.processId());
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
    state().outputTargetMemory().recordingOutputTarget() =
        state().outputTargetMemory().captureRecordingOutputTarget();
    PasteTargetProcess scratchpad(false, QStringLiteral("Scratchpad"));
    ASSERT_TRUE(scratchpad.waitUntilReady());
    ASSERT_TRUE(scratchpad.activateThroughWindowManager());

    state().setRecordingState(RecordingState::processing());
    state().dictationCompletion().completeStandardTranscription(
        {QStringLiteral("Meant for the notepad"),
         TranscriptionResult(QStringLiteral("Meant for the notepad"), std::nullopt, 1.0), true,
         false, std::nullopt, std::nullopt, false});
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

// xterm reads Ctrl+V as a key of its own (a literal ^V) and pastes neither
// it nor Ctrl+Shift+V; Shift+Insert pastes the PRIMARY selection, which the
// delivery fills with the text first.
TEST_F(AppStateDeliveryEndToEndTest, ADictationIntoXtermArrivesAsText) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const QByteArray text = "echo ready";
    XtermTarget xterm(static_cast<int>(text.size()));
    ASSERT_TRUE(xterm.activate()) << "xterm did not come up";
    harness_.useDesktop();
    harness_.makeState();

    dictate(QString::fromLatin1(text), false);
    ASSERT_TRUE(state().outputTargetMemory().lastTranscriptionOutputTarget().has_value());
    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget()->bundleIdentifier,
              QStringLiteral("XTerm"));
    harness_.clock.advance(50ms);

    EXPECT_EQ(xterm.waitForTyped(text), text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), QString::fromLatin1(text));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 2 words"));
}

TEST_F(AppStateDeliveryEndToEndTest, ATerminalThatPastesWithControlShiftVGetsThatChord) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    PasteTargetProcess terminal(false, QStringLiteral("kitty"));
    ASSERT_NO_FATAL_FAILURE(startOn(terminal));

    dictate(QStringLiteral("ls"), false);
    harness_.clock.advance(50ms);

    EXPECT_EQ(terminal.waitForLine("KEY "), "Ctrl+Shift+V");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ls"));
}

} // namespace appStateDeliveryEndToEndTests
} // namespace
} // namespace velmora
