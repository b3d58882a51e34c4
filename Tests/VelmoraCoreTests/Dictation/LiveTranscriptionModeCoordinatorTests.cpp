/*
 * Runs single dictations through LiveTranscriptionModeCoordinator and compares the order in which
 * its operations are called. A Recorder supplies the operations; each one appends a tagged line to
 * a shared call list, so the list shows both the route taken and the text handed on at each step.
 * A test sets the Recorder's switches first, then calls execute, which runs the coroutine to its
 * end through runTask, and only then reads the calls and the completed request. Errors raised
 * inside the coroutine come out of execute, and the stop and failure cases rely on that.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {
namespace liveTranscriptionModeCoordinatorTests {

using dantrel::test::runTask;

// Operations that write down every call, in order.
struct Recorder {
    QStringList calls;
    // Stays empty until completeStandard runs, so an empty value proves that nothing was
    // delivered.
    std::optional<LiveTranscriptionModeCoordinator::StandardCompletionRequest> completed;
    // A stop_source cannot be reset once stopped, so each scenario uses a Recorder of its own.
    std::stop_source stop;
    bool failTranslation = false;
    // Stops the dictation while the rewrite runs.
    bool stopDuringRewrite = false;

    // Every lambda captures this, so the Recorder must outlive the coordinator and must not be
    // moved while it is in use.
    LiveTranscriptionModeCoordinator make() {
        LiveTranscriptionModeCoordinator::Operations operations;
        operations.enhance = [this](QString text, TranscriptionMode) -> QCoro::Task<QString> {
            calls << "enhance:" + text;
            // The rewrite still returns normally after asking for the stop, so a CancellationError
            // has to come from a look at the token after the rewrite, not from this operation.
            if (stopDuringRewrite) {
                stop.request_stop();
            }
            // The prefix marks the text: "take notes" becomes "- rewritten take notes", so later
            // entries reveal which version they received.
            co_return QStringLiteral("- rewritten ") + text;
        };
        operations.translate = [this](QString text, std::optional<QString> language,
                                      TranscriptionMode) -> QCoro::Task<QString> {
            // The language is logged after the @, as in "translate:take notes@en"; a missing one
            // is written as "none".
            calls << "translate:" + text + "@" + language.value_or("none");
            if (failTranslation) {
                throw std::runtime_error("no translation key");
            }
            co_return text;
        };
        operations.applyOutputFormat = [this](const QString& text) {
            calls << "format:" + text;
            // The bullet shows up in the "complete:" entry only if the formatted text is what gets
            // delivered.
            return "• " + text;
        };
        operations.onRawTranscription = [this](const QString& text) {
            calls << "raw:" + text;
        };
        operations.onProcessingStage = [this](const std::optional<QString>& stage) {
            calls << "stage:" + stage.value_or("none");
        };
        operations.onEnhancingState = [this](bool on) {
            calls << (on ? "enhancing:on" : "enhancing:off");
        };
        operations.handleAgentMode = [this](QString text, std::filesystem::path,
                                            std::stop_token) -> QCoro::Task<> {
            calls << "agent:" + text;
            co_return;
        };
        operations.handleCommandMode = [this](QString text, TranscriptionMode,
                                              std::filesystem::path,
                                              std::stop_token) -> QCoro::Task<> {
            calls << "command:" + text;
            co_return;
        };
        operations.completeStandard =
            [this](LiveTranscriptionModeCoordinator::StandardCompletionRequest request,
                   std::stop_token) -> QCoro::Task<> {
            // The text is logged before the request is moved away; after the move it could no
            // longer be read reliably.
            calls << "complete:" + request.text;
            completed = std::move(request);
            co_return;
        };
        return LiveTranscriptionModeCoordinator(std::move(operations));
    }

    // The transcript, the result and the voice command all carry the same words, so the log cannot
    // tell which of the three the coordinator read.
    void execute(const TranscriptionMode& mode, bool submit = false) {
        const LiveTranscriptionModeCoordinator coordinator = make();
        LiveTranscriptionModeCoordinator::Request request{
            .text = QStringLiteral("take notes"),
            .result = TranscriptionResult(QStringLiteral("take notes"), QStringLiteral("en"), 2.0),
            .voiceCommandResult = VoiceCommandFormatResult{QStringLiteral("take notes"), submit},
            .mode = mode,
            .audioURL = "/tmp/recording.wav",
        };
        // The token comes from this Recorder's own source, so a stop requested before the call is
        // already visible when the coordinator starts.
        runTask(coordinator.execute(std::move(request), stop.get_token()));
    }
};

// With AI off, translation comes before the format, so the bullet is put on text that has already
// been translated. The language passed along is the "en" of the transcription result.
TEST(LiveTranscriptionModeCoordinatorTest, APlainModeIsFormattedTranslatedAndDelivered) {
    Recorder recorder;
    TranscriptionMode mode = BuiltInModes::voice();
    mode.aiEnabled = false;
    recorder.execute(mode, true);

    EXPECT_EQ(recorder.calls,
              (QStringList{"raw:take notes", "translate:take notes@en", "format:take notes",
                           "stage:Inserting text…", "complete:• take notes"}));
    ASSERT_TRUE(recorder.completed.has_value());
    EXPECT_FALSE(recorder.completed->isAIEnhanced);
    EXPECT_TRUE(recorder.completed->submitAfterInsertion);
    EXPECT_EQ(recorder.completed->autoPaste, mode.autoPaste);
    EXPECT_EQ(recorder.completed->modeName, mode.name);
    EXPECT_EQ(recorder.completed->audioURL, "/tmp/recording.wav");
}

// Translation receives the rewritten text, and no "format:" entry appears. The enhancing state is
// switched on and off right around the rewrite.
TEST(LiveTranscriptionModeCoordinatorTest, ARewriteComesFirstAndIsDeliveredWithoutTheFormat) {
    Recorder recorder;
    TranscriptionMode mode = BuiltInModes::voice();
    mode.aiEnabled = true;
    recorder.execute(mode);

    EXPECT_EQ(
        recorder.calls,
        (QStringList{"raw:take notes", "stage:Enhancing with AI…", "enhancing:on",
                     "enhance:take notes", "enhancing:off", "translate:- rewritten take notes@en",
                     "stage:Inserting text…", "complete:- rewritten take notes"}));
    EXPECT_TRUE(recorder.completed->isAIEnhanced);
}

// The whole list is compared, so a stray "raw:", "translate:", "format:" or "complete:" entry
// would fail the test too.
TEST(LiveTranscriptionModeCoordinatorTest, CommandAndAgentModesSkipTheStandardSteps) {
    Recorder command;
    command.execute(BuiltInModes::command());
    EXPECT_EQ(command.calls, (QStringList{"stage:Applying command…", "command:take notes"}));

    Recorder agent;
    agent.execute(BuiltInModes::agent());
    EXPECT_EQ(agent.calls, (QStringList{"stage:Running agent…", "agent:take notes"}));
}

TEST(LiveTranscriptionModeCoordinatorTest, AStopOrATranslationErrorDeliversNothing) {
    Recorder stoppedBefore;
    stoppedBefore.stop.request_stop();
    EXPECT_THROW(stoppedBefore.execute(BuiltInModes::command()), CancellationError);
    EXPECT_TRUE(stoppedBefore.calls.isEmpty());

    Recorder stoppedInRewrite;
    stoppedInRewrite.stopDuringRewrite = true;
    TranscriptionMode rewriting = BuiltInModes::voice();
    rewriting.aiEnabled = true;
    EXPECT_THROW(stoppedInRewrite.execute(rewriting), CancellationError);
    // The enhancing state has to be switched off on the way out of a stop as well, or it would
    // stay on after the dictation ended.
    EXPECT_TRUE(stoppedInRewrite.calls.contains("enhancing:off"));
    EXPECT_FALSE(stoppedInRewrite.completed.has_value());

    Recorder untranslated;
    untranslated.failTranslation = true;
    // The error thrown by the translate operation must leave the coordinator as a runtime_error;
    // the untranslated text is not delivered in its place.
    EXPECT_THROW(untranslated.execute(BuiltInModes::voice()), std::runtime_error);
    EXPECT_FALSE(untranslated.completed.has_value());
}

} // namespace liveTranscriptionModeCoordinatorTests
} // namespace
} // namespace velmora
