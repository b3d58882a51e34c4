/*
 * Checks which steps DictationRun::route takes for each kind of mode, and in what order. A
 * Recorder supplies ports and listener callbacks that append a line to one shared call list, and
 * execute sends a fixed request through the route. The tests then compare the whole list, so a
 * missing, extra or reordered step fails. Switches on the Recorder make a step stop the dictation
 * or throw; they must be set before execute is called.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {
namespace dictationRunRoutingTests {

using dantrel::test::runTask;

// Ports and reports that write down every call, in order, and the
// sessions they were given.
struct Recorder {
    // One entry per callback, made of a step name and the text it received, so the list shows both
    // the order and how the text changed on its way.
    QStringList calls;
    // Stays empty unless completeStandard ran, which makes it the test for whether anything was
    // delivered.
    std::optional<DictationRun::StandardCompletionRequest> completed;
    // Filled by each callback that is given a session. The output format is given none, so this
    // list is shorter than calls when that step runs.
    QList<quint64> sessions;
    std::stop_source stop;
    bool failTranslation = false;
    // Stops the dictation while the rewrite runs.
    bool stopDuringRewrite = false;
    // Goes into the request; a test can change it before execute to tell a passed-on session from
    // a fixed one.
    quint64 session = 7;

    // The callbacks capture this, so the Recorder has to stay in place for as long as the returned
    // run is used.
    DictationRun make() {
        DictationRun::Ports operations;
        DictationRun::Listener listener;
        // The session parameter hides the member of the same name here and in the other callbacks,
        // so what gets recorded is the value the run passed, not the one the Recorder holds.
        operations.enhance = [this](quint64 session, QString text,
                                    TranscriptionMode) -> QCoro::Task<QString> {
            sessions << session;
            calls << "enhance:" + text;
            // The rewrite asks for the stop but still returns its text, so the route itself must
            // notice the token before going on.
            if (stopDuringRewrite) {
                stop.request_stop();
            }
            // The added prefix makes it visible in later entries that they received the rewritten
            // text and not the spoken one.
            co_return QStringLiteral("- rewritten ") + text;
        };
        operations.translate = [this](quint64 session, QString text,
                                      std::optional<QString> language,
                                      TranscriptionMode) -> QCoro::Task<QString> {
            sessions << session;
            calls << "translate:" + text + "@" + language.value_or("none");
            // The call is noted before the throw, so a failed translation still appears in the
            // list.
            if (failTranslation) {
                throw std::runtime_error("no translation key");
            }
            co_return text;
        };
        operations.applyOutputFormat = [this](const QString& text) {
            calls << "format:" + text;
            return "• " + text;
        };
        listener.rawTranscription = [this](quint64 session, const QString& text) {
            sessions << session;
            calls << "raw:" + text;
        };
        listener.processingStage = [this](quint64 session, const std::optional<QString>& stage) {
            sessions << session;
            calls << "stage:" + stage.value_or("none");
        };
        listener.enhancing = [this](quint64 session, bool on) {
            sessions << session;
            calls << (on ? "enhancing:on" : "enhancing:off");
        };
        operations.handleAgentMode = [this](quint64 session, QString text, std::filesystem::path,
                                            std::stop_token) -> QCoro::Task<> {
            sessions << session;
            calls << "agent:" + text;
            co_return;
        };
        operations.handleCommandMode = [this](quint64 session, QString text, TranscriptionMode,
                                              std::filesystem::path,
                                              std::stop_token) -> QCoro::Task<> {
            sessions << session;
            calls << "command:" + text;
            co_return;
        };
        operations.completeStandard = [this](quint64 session,
                                             DictationRun::StandardCompletionRequest request,
                                             std::stop_token) -> QCoro::Task<> {
            sessions << session;
            // The text is read before the request is moved into completed; the other order would
            // read from a moved-from request.
            calls << "complete:" + request.text;
            completed = std::move(request);
            co_return;
        };
        return DictationRun(std::move(operations), std::move(listener));
    }

    // Runs one route to its end. Exceptions from the route pass through runTask to the caller,
    // which the tests for stops and errors depend on.
    void execute(const TranscriptionMode& mode, bool submit = false) {
        const DictationRun run = make();
        DictationRun::RouteRequest request{
            .session = session,
            .text = QStringLiteral("take notes"),
            .result = TranscriptionResult(QStringLiteral("take notes"), QStringLiteral("en"), 2.0),
            .voiceCommandResult = VoiceCommandFormatResult{QStringLiteral("take notes"), submit},
            .mode = mode,
            .audioURL = "/tmp/recording.wav",
        };
        // The token comes from the member stop source, so a stop requested before execute is
        // already visible when the route begins.
        runTask(run.route(std::move(request), stop.get_token()));
    }
};

// With the rewrite off, "take notes" is translated first and formatted second: the format entry
// shows the text without a bullet, and the delivered text is "• take notes".
TEST(DictationRunRoutingTest, APlainModeIsFormattedTranslatedAndDelivered) {
    Recorder recorder;
    TranscriptionMode mode = BuiltInModes::voice();
    mode.aiEnabled = false;
    recorder.execute(mode, true);

    EXPECT_EQ(recorder.calls,
              (QStringList{"raw:take notes", "translate:take notes@en", "format:take notes",
                           "stage:Inserting text…", "complete:• take notes"}));
    ASSERT_TRUE(recorder.completed.has_value());
    EXPECT_FALSE(recorder.completed->isAIEnhanced);
    // The submit flag travels from the voice command result to the delivery request.
    EXPECT_TRUE(recorder.completed->submitAfterInsertion);
    EXPECT_EQ(recorder.completed->autoPaste, mode.autoPaste);
    EXPECT_EQ(recorder.completed->modeName, mode.name);
    EXPECT_EQ(recorder.completed->audioURL, "/tmp/recording.wav");
}

// The rewritten text is translated but not formatted: there is no format entry, and the delivered
// text has no bullet in front. The enhancing flag is switched off again before translation begins.
TEST(DictationRunRoutingTest, ARewriteComesFirstAndIsDeliveredWithoutTheFormat) {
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

// These modes hand the text over after announcing one stage. They report no raw transcription, and
// translation, format and standard delivery are left out.
TEST(DictationRunRoutingTest, CommandAndAgentModesSkipTheStandardSteps) {
    Recorder command;
    command.execute(BuiltInModes::command());
    EXPECT_EQ(command.calls, (QStringList{"stage:Applying command…", "command:take notes"}));

    Recorder agent;
    agent.execute(BuiltInModes::agent());
    EXPECT_EQ(agent.calls, (QStringList{"stage:Running agent…", "agent:take notes"}));
}

// Three ways to end early. A stop before the start leaves no trace at all. A stop during the
// rewrite still reports enhancing as off, so a listener is not left showing it as running. A
// translation error reaches the caller with its own type, and nothing is delivered.
TEST(DictationRunRoutingTest, AStopOrATranslationErrorDeliversNothing) {
    Recorder stoppedBefore;
    stoppedBefore.stop.request_stop();
    EXPECT_THROW(stoppedBefore.execute(BuiltInModes::command()), CancellationError);
    EXPECT_TRUE(stoppedBefore.calls.isEmpty());

    Recorder stoppedInRewrite;
    stoppedInRewrite.stopDuringRewrite = true;
    TranscriptionMode rewriting = BuiltInModes::voice();
    rewriting.aiEnabled = true;
    EXPECT_THROW(stoppedInRewrite.execute(rewriting), CancellationError);
    EXPECT_TRUE(stoppedInRewrite.calls.contains("enhancing:off"));
    EXPECT_FALSE(stoppedInRewrite.completed.has_value());

    Recorder untranslated;
    untranslated.failTranslation = true;
    EXPECT_THROW(untranslated.execute(BuiltInModes::voice()), std::runtime_error);
    EXPECT_FALSE(untranslated.completed.has_value());
}

TEST(DictationRunRoutingTest, EveryStepOfARouteNamesItsDictationsSession) {
    struct Case {
        const char* name;
        TranscriptionMode mode;
        // The number of callbacks that name a session, not of all callbacks.
        qsizetype steps;
    };
    TranscriptionMode rewriting = BuiltInModes::voice();
    rewriting.aiEnabled = true;
    // The rewrite's eight are raw, two stages, enhancing on and off, enhance, translate and
    // complete. Command and agent each have a stage and a handler.
    const Case cases[] = {
        {"rewrite", rewriting, 8},
        {"command", BuiltInModes::command(), 2},
        {"agent", BuiltInModes::agent(), 2},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        Recorder recorder;
        recorder.session = 41;
        recorder.execute(example.mode);
        // Compares with a list of 41 repeated steps times, so a wrong session and a wrong number
        // of steps both fail.
        EXPECT_EQ(recorder.sessions, QList<quint64>(example.steps, 41));
    }
}

} // namespace dictationRunRoutingTests
} // namespace
} // namespace velmora
