/*
 * Runs a spoken instruction through command mode against a language-model server on loopback, and
 * checks what is shown, pasted and stored. A test first arranges the provider, key and scripted
 * answer, then makes the state, and runCommand() captures the selection and starts finishCommand()
 * as a cancellable task. Two kinds of waiting are mixed: the server's answer needs the event loop
 * to run, while pastes, dismissals and the engine's time-out need the harness clock advanced.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Server = test::LoopbackProviderServer;

// Three words, which the completion title counts. It has static storage, so the coroutine in
// runCommand() can use it without capturing it.
const QString instruction = QStringLiteral("make it proper");
const QString result =
    QStringLiteral("Hello, world. It was a pleasure to meet everyone at the conference last week, "
                   "and I hope we can continue the conversation soon.");

class AppStateCommandModeTest : public testing::Test {
protected:
    AppStateCommandModeTest() : server_(harness_.useLanguageModelServer()) {
        harness_.frontmost(FrontmostAppContext{4242, QStringLiteral("org.example.editor"),
                                               QStringLiteral("Editor"), std::nullopt});
        // Has to be in place before startCommandMode(), which captures the selection.
        harness_.desktop->current.selectedText = QStringLiteral("hello world");
    }

    void answer(std::vector<Server::Answer> answers) {
        server_.script("POST", test::languageModelPath(AIProvider::openAI), std::move(answers));
    }

    // A stopped dictation whose instruction goes to command mode; the
    // session captured the selection when the recording began.
    WorkflowTask runCommand(const TranscriptionMode& mode = BuiltInModes::command()) {
        // The test must have called makeState() before this.
        AppState& state = *harness_.state;
        harness_.commandModes->startCommandMode();
        state.setRecordingState(RecordingState::processing());
        const QPointer<AppState> target(&state);
        // The mode is captured by value because the task runs on after runCommand() has returned,
        // when its reference parameter is gone.
        return WorkflowTask::run([target, mode](std::stop_token stop) -> QCoro::Task<> {
            QCoro::Task<> handling =
                target->dictationCompletion().finishCommand(instruction, mode, std::nullopt, stop);
            co_await std::move(handling);
        });
    }

    bool waitForState(const RecordingState& expected) {
        // The result says whether the state was reached, so callers assert it before reading
        // anything that depends on it.
        return runEventLoopUntil([&] { return harness_.state->recordingState() == expected; });
    }

    test::AppStateHarness harness_;
    // Bound to what harness_ returns, so it must stay declared after it.
    Server& server_;
};

TEST_F(AppStateCommandModeTest, ResultReplacesTheSelectionAndTheInstructionIsShown) {
    harness_.useAIProvider(AIProvider::openAI);
    answer({Server::json(test::languageModelAnswer(AIProvider::openAI, result))});
    AppState& state = harness_.makeState();
    TranscriptionMode mode = BuiltInModes::command();
    mode.aiProvider = toRawValue(AIProvider::openAI);
    // Differs from the provider's default on purpose: the request is checked below to carry the
    // default model, so a model named by the mode is not used here.
    mode.aiModel = QStringLiteral("a-model-of-its-own");

    const WorkflowTask task = runCommand(mode);
    ASSERT_TRUE(waitForState(RecordingState::complete()));
    EXPECT_EQ(state.lastTranscription(), instruction);
    EXPECT_EQ(state.lastTranscriptionSource(), OnboardingCompletionSource::commandMode);
    // The count is that of the instruction, "make it proper", and not of the 23-word result that
    // gets pasted.
    EXPECT_EQ(state.completionTitle(), QStringLiteral("Done · 3 words"));
    EXPECT_EQ(state.completionDetail(), std::nullopt);
    EXPECT_EQ(state.processingStage(), std::nullopt);
    EXPECT_EQ(harness_.sounds, std::vector<SoundEffect>{SoundEffect::processingComplete});
    EXPECT_EQ(state.lastEnhancementOutcome(), std::nullopt);

    // The provider's default model, the selection as context.
    ASSERT_EQ(server_.requests().size(), 1U);
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server_.requests().front().body))
            .object();
    EXPECT_EQ(body["model"].toString(), defaultModel(AIProvider::openAI, harness_.preferences));
    EXPECT_TRUE(QString::fromStdString(server_.requests().front().body)
                    .contains(QStringLiteral("hello world")));

    // The much longer result is pasted all the same.
    harness_.clock.advance(50ms);
    test::AppStateHarness::settle();
    // Completion is shown before the paste happens: the keystroke waits on the clock, which the 50
    // ms above moves on. The assertion guards the front() that follows.
    ASSERT_FALSE(harness_.keystrokes.empty());
    EXPECT_EQ(harness_.keystrokes.front(),
              (std::pair<QString, std::optional<QString>>(QStringLiteral("Ctrl+V"), result)));

    // A completion without a detail is shown for two seconds.
    harness_.clock.advance(2s);
    ASSERT_TRUE(waitForState(RecordingState::idle()));
    EXPECT_TRUE(harness_.storedRecords().isEmpty());
}

TEST_F(AppStateCommandModeTest, FailuresKeepTheSelectionAndShowTheirMessage) {
    struct Failure {
        const char* name;
        std::function<void()> arrange;
        RecordingFailure failure;
        // Only whether it has a value is read; the time itself comes from the fixed 5 s advance in
        // the loop. A failure with a longer delay would need that advance raised too.
        std::optional<std::chrono::seconds> dismissedAfter;
    };
    const Failure failures[] = {
        {"no provider", [] {}, RecordingFailure::commandModeNeedsAIProvider(), std::nullopt},
        {"provider error",
         [this] {
             harness_.useAIProvider(AIProvider::openAI);
             answer({Server::json(R"({"error":{"message":"boom"}})", 500)});
         },
         RecordingFailure::generic(
             QStringLiteral("AI enhancement failed — original text preserved"), std::nullopt),
         5s},
        {"no consent",
         [this] {
             harness_.storeAIKey(AIProvider::openAI);
             // Preferences are not reset between rows, so consent is withdrawn explicitly, leaving
             // a stored key as the only thing in place.
             CloudProviderConsent(harness_.preferences)
                 .revoke(AIProvider::openAI, CloudProviderConsent::ContentType::aiText);
             // A good answer is scripted so that a request sent in spite of the missing consent
             // would end in complete and fail the row.
             answer({Server::json(test::languageModelAnswer(AIProvider::openAI, result))});
         },
         RecordingFailure::generic(
             QStringLiteral("AI enhancement failed — original text preserved"), std::nullopt),
         5s},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        // All rows share one harness, so keys, keystrokes and sounds left by the previous row are
        // cleared before this one is arranged. The state is made last, after the arrangement.
        harness_.removeKeys();
        harness_.keystrokes.clear();
        harness_.sounds.clear();
        failure.arrange();
        AppState& state = harness_.makeState();

        const WorkflowTask task = runCommand();
        ASSERT_TRUE(waitForState(RecordingState::error(failure.failure)));
        // The instruction is kept even when the command fails.
        EXPECT_EQ(state.lastTranscription(), instruction);
        EXPECT_EQ(harness_.sounds, std::vector<SoundEffect>{SoundEffect::error});

        harness_.clock.advance(5s);
        test::AppStateHarness::settle();
        if (failure.dismissedAfter) {
            EXPECT_TRUE(waitForState(RecordingState::idle()));
        } else {
            // It waits for the user, who may open the AI settings from it.
            EXPECT_EQ(state.recordingState(), RecordingState::error(failure.failure));
            harness_.clock.advance(60s);
            test::AppStateHarness::settle();
            EXPECT_EQ(state.recordingState(), RecordingState::error(failure.failure));
            state.setRecordingState(RecordingState::idle());
        }
        // A paste waits on the clock, so an empty list proves something only after time has been
        // given for one to go out.
        harness_.clock.advance(3s);
        test::AppStateHarness::settle();
        EXPECT_TRUE(harness_.keystrokes.empty());
        EXPECT_TRUE(harness_.storedRecords().isEmpty());
    }
}

TEST_F(AppStateCommandModeTest, CancelledDictationPublishesNothingWhenTheAnswerNeverComes) {
    harness_.useAIProvider(AIProvider::openAI);
    Server::Answer stalled = Server::json(test::languageModelAnswer(AIProvider::openAI, result));
    // The server receives the request but holds back the answer's body until the gate is opened.
    stalled.bodyGates = {{0, "never"}};
    answer({stalled});
    AppState& state = harness_.makeState();

    const WorkflowTask task = runCommand();
    // Cancelling only after the request has arrived makes sure that it hits a command waiting for
    // its answer, and not one that has yet to ask.
    ASSERT_TRUE(runEventLoopUntil([&] { return !server_.requests().empty(); }));
    task.cancel();
    // The engine gives up after its time-out.
    harness_.clock.advance(31s);
    ASSERT_TRUE(runEventLoopUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(state.lastTranscription(), QString());
    // The cancelled command writes no state at all, neither an error nor idle, so processing stays
    // until someone else changes it.
    EXPECT_EQ(state.recordingState(), RecordingState::processing());
    harness_.clock.advance(3s);
    test::AppStateHarness::settle();
    EXPECT_TRUE(harness_.keystrokes.empty());
    // Opened after the last check, so no check can have been affected by an answer that arrived.
    server_.openGate("never");
}

} // namespace
} // namespace velmora
