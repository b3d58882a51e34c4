/*
 * Sends spoken words through the agent's completion of a dictation and checks the confirmation
 * dialog, the published outcome and whether a process was started. runAgent() puts the state into
 * processing and starts the work as a task; the tests then run the event loop until a dialog or a
 * new recording state appears. They answer the dialog by key or by button and read the result from
 * the state and the harness, which records sounds, stored records and agent processes. Time is
 * moved by hand through the harness clock.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

class AppStateAgentModeTest : public testing::Test {
protected:
    // The harness keeps the state it makes, and state() reads it from there.
    AppStateAgentModeTest() { harness_.makeState(); }

    AppState& state() { return *harness_.state; }

    // A stopped dictation whose words go to the agent.
    WorkflowTask runAgent(const QString& spoken) {
        state().setRecordingState(RecordingState::processing());
        const QPointer<AppState> target(&state());
        // The words are captured by value because the coroutine can still be waiting for an answer
        // after runAgent() has returned. The stop token is handed on so that cancelling the task
        // can reach finishAgent().
        return WorkflowTask::run([target, spoken](std::stop_token stop) -> QCoro::Task<> {
            QCoro::Task<> handling =
                target->dictationCompletion().finishAgent(spoken, std::nullopt, stop);
            co_await std::move(handling);
        });
    }

    // The confirmation on screen, once it shows.
    static QMessageBox* waitForAlert() {
        QMessageBox* alert = nullptr;
        runEventLoopUntil([&] {
            // A modal widget of another kind casts to null, so the wait goes on until a message
            // box is active and visible.
            alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return alert != nullptr && alert->isVisible();
        });
        return alert;
    }

    static QStringList buttonTitles(const QMessageBox& alert) {
        QStringList titles;
        for (QAbstractButton* button : alert.buttons()) {
            titles << button->text();
        }
        return titles;
    }

    // Finds a button by its exact title, since its position depends on the desktop; null when no
    // button carries it.
    static QAbstractButton* button(const QMessageBox& alert, const QString& title) {
        for (QAbstractButton* candidate : alert.buttons()) {
            if (candidate->text() == title) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Both events are delivered directly and handled before sendEvent() returns, so the key needs
    // neither the window system nor the keyboard focus.
    static void press(QWidget* widget, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    // The outcome shared by the unrecognised and the cancelled command. Sounds are compared as a
    // whole list, so exactly one must have been played since the list was last empty, and no
    // record may have been stored.
    void expectOutcome(const QString& published, const QString& title,
                       const std::optional<QString>& detail) {
        EXPECT_EQ(state().lastTranscription(), published);
        EXPECT_EQ(state().lastTranscriptionSource(), OnboardingCompletionSource::agentMode);
        EXPECT_EQ(state().completionTitle(), title);
        EXPECT_EQ(state().completionDetail(), detail);
        EXPECT_EQ(state().processingStage(), std::nullopt);
        EXPECT_EQ(harness_.sounds, std::vector<SoundEffect>{SoundEffect::processingComplete});
        EXPECT_TRUE(harness_.storedRecords().isEmpty());
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateAgentModeTest, UnrecognisedSpeechNeedsNoConfirmation) {
    const WorkflowTask task = runAgent(QStringLiteral("make me a sandwich"));
    // Waits for either condition, because the task may still be running while the state already
    // shows completion.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return task.isFinished() || state().recordingState() == RecordingState::complete();
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    expectOutcome(QStringLiteral("Could not understand: make me a sandwich"),
                  QStringLiteral("Agent needs a clearer command"),
                  QStringLiteral("No supported action was detected."));
    // The completed state is left only once the harness clock moves on; after two seconds the
    // state must be idle again.
    harness_.clock.advance(2s);
    EXPECT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::idle(); }));
}

TEST_F(AppStateAgentModeTest, ReturnAndEscapeAnswerCancelAndNothingRuns) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Both keys share one harness, and the sound of the first round would make expectOutcome()
        // fail in the second.
        harness_.sounds.clear();
        const WorkflowTask task = runAgent(QStringLiteral("run command echo agent-ran"));
        QMessageBox* const alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("Run Terminal Command?"));
        EXPECT_EQ(alert->informativeText(),
                  QStringLiteral("Run: echo agent-ran\n\nShell commands can change files, apps, "
                                 "and system state."));
        EXPECT_EQ(alert->icon(), QMessageBox::Warning);
        EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
        // Laid out by role, as the desktop orders dialog buttons.
        QStringList titles = buttonTitles(*alert);
        titles.sort();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Run Command")}));
        // Return activates the default button, so this is what makes the key answer Cancel.
        EXPECT_EQ(alert->defaultButton(), button(*alert, QStringLiteral("Cancel")));
        // Still processing while the user decides.
        EXPECT_EQ(state().recordingState(), RecordingState::processing());

        press(alert, key);
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState() == RecordingState::complete(); }));
        expectOutcome(QStringLiteral("Cancelled: run command echo agent-ran"),
                      QStringLiteral("Agent cancelled"), QStringLiteral("Run: echo agent-ran"));
        // The published text alone would not prove that nothing ran, so the started processes are
        // checked as well.
        EXPECT_TRUE(harness_.agentProcesses.empty());
        // Lets the task run to its end before the next key starts another one on the same state.
        harness_.clock.advance(2s);
        ASSERT_TRUE(runEventLoopUntil([&] { return task.isFinished(); }));
    }
}

TEST_F(AppStateAgentModeTest, ConfirmButtonRunsTheCommandThroughTheExecutor) {
    const WorkflowTask task = runAgent(QStringLiteral("run command echo agent-ran"));
    QMessageBox* const alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    // Looked up by title and checked before the click, as button() can return null.
    QAbstractButton* const confirm = button(*alert, QStringLiteral("Run Command"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();

    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::complete(); }));
    // Exactly one process: the confirmed command ran, and ran once.
    ASSERT_EQ(harness_.agentProcesses.size(), 1U);
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Agent complete"));
    EXPECT_EQ(state().completionDetail(), QStringLiteral("Run: echo agent-ran"));
    // The executor's output, not the spoken command.
    EXPECT_TRUE(state().lastTranscription().contains(QStringLiteral("agent-ran")));
    // The cancelled outcome repeats the spoken words, "run command" included, so their absence
    // tells real output from an echo of the request.
    EXPECT_FALSE(state().lastTranscription().contains(QStringLiteral("run command")));
    EXPECT_TRUE(harness_.storedRecords().isEmpty());
}

// The block applies after the confirmation: the dialog still appears, here with "Run Shell
// Command?" as its text, and pressing Run Command ends in a refusal with no process started.
TEST_F(AppStateAgentModeTest, BlockedCommandIsConfirmedThenRefused) {
    const WorkflowTask task = runAgent(QStringLiteral("run command rm -rf /"));
    QMessageBox* const alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Run Shell Command?"));
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    button(*alert, QStringLiteral("Run Command"))->click();

    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::complete(); }));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Agent action blocked"));
    EXPECT_EQ(state().completionDetail(), QStringLiteral("Run: rm -rf /"));
    EXPECT_TRUE(harness_.agentProcesses.empty());
}

// The task is cancelled while the dialog is open, and the later click on Run Command must not
// revive it.
TEST_F(AppStateAgentModeTest, DictationCancelledWhileAskingRunsNothing) {
    const WorkflowTask task = runAgent(QStringLiteral("run command echo agent-ran"));
    QMessageBox* const alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    // Must come before the click; the other way round, the command would already be confirmed when
    // the cancel arrives.
    task.cancel();
    button(*alert, QStringLiteral("Run Command"))->click();

    ASSERT_TRUE(runEventLoopUntil([&] { return task.isFinished(); }));
    EXPECT_TRUE(harness_.agentProcesses.empty());
    // Nothing is published and the state stays at processing, since a cancelled task reports no
    // outcome of its own. Qt treats a null and an empty QString as equal here.
    EXPECT_EQ(state().lastTranscription(), QString());
    EXPECT_EQ(state().recordingState(), RecordingState::processing());
}

} // namespace
} // namespace velmora
