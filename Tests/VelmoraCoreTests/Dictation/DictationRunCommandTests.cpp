/*
 * Drives the command and agent paths of DictationRun through scripted ports and compares what each
 * run reports. A test fills in the ports its path calls, builds a run with an empty listener and
 * lets runTask take the coroutine to its end. On the command path, processCommand is handed a
 * transform; awaiting it brings in enhanceCommand, and both answers shape the outcome. On the
 * agent path the action is parsed, confirmed and executed in that order, with a stop token that
 * can still turn a finished action into a cancelled one.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The ports give the same answer for each row, so a title that differs between rows can only come
// from the instruction.
TEST(DictationRunCommandTest, TitleCountsTheInstructionsWords) {
    struct Case {
        QString instruction;
        QString title;
    };
    // Words are runs of characters between white space, whatever they hold: "?!" counts as one. A
    // null or blank instruction gives a bare "Done" instead of "0 words", and a count of one takes
    // the singular.
    const Case cases[] = {
        {QString(), QStringLiteral("Done")},
        {QStringLiteral("  \n "), QStringLiteral("Done")},
        {QStringLiteral("?!"), QStringLiteral("Done · 1 word")},
        {QStringLiteral("shorter"), QStringLiteral("Done · 1 word")},
        {QStringLiteral("translate this to German"), QStringLiteral("Done · 4 words")},
    };
    DictationRun::Ports operations;
    // The instruction is ignored and a fixed "x" goes to the transform, so the text the transform
    // receives cannot be what the title counts. A transform without text becomes a failed answer.
    operations.processCommand = [](QString, CommandModeManager::Transform transform,
                                   std::stop_token) -> QCoro::Task<CommandProcessingOutcome> {
        QCoro::Task<std::optional<QString>> running = transform(QStringLiteral("x"), std::nullopt);
        const std::optional<QString> text = co_await std::move(running);
        co_return text ? CommandProcessingOutcome::success(*text)
                       : CommandProcessingOutcome::failure(QStringLiteral("Command cancelled"));
    };
    operations.enhanceCommand =
        [](QString, std::optional<AccessibilityContextCapture>,
           TranscriptionMode) -> QCoro::Task<DictationRun::CommandEnhancement> {
        co_return DictationRun::CommandEnhancement::enhanced(QStringLiteral("done"));
    };
    const DictationRun run(operations, {});
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.instruction.toStdString());
        const DictationRun::CommandOutcome outcome = dantrel::test::runTask(
            run.executeCommand({testCase.instruction, BuiltInModes::command()}));
        // The instruction is published exactly as given, white space included, and a successful
        // command leaves the last two fields empty.
        EXPECT_EQ(outcome, (DictationRun::CommandOutcome{testCase.instruction, testCase.title,
                                                         std::nullopt, std::nullopt}));
    }
}

// Enhancement::from is a plain mapping, so it is checked without ports or a run. Text passes
// through unchanged, a missing provider has a failure of its own, and the other two reasons become
// generic failures that differ in their message.
TEST(DictationRunCommandTest, RewriteFailuresBecomeTheFailureTheDictationShows) {
    using Enhancement = DictationRun::CommandEnhancement;
    using Failure = InstructionRewrite::Failure;
    struct Case {
        const char* name;
        InstructionRewrite rewrite;
        Enhancement expected;
    };
    const Case cases[] = {
        {"text", InstructionRewrite::rewritten(QStringLiteral("Done.")),
         Enhancement::enhanced(QStringLiteral("Done."))},
        {"no provider", InstructionRewrite::failed(Failure::noProvider),
         Enhancement::failed(RecordingFailure::commandModeNeedsAIProvider())},
        {"provider resting", InstructionRewrite::failed(Failure::providerUnavailable),
         Enhancement::failed(RecordingFailure::generic(
             QStringLiteral("AI provider temporarily unavailable — original text preserved"),
             std::nullopt))},
        {"request failed", InstructionRewrite::failed(Failure::requestFailed),
         Enhancement::failed(RecordingFailure::generic(
             QStringLiteral("AI enhancement failed — original text preserved"), std::nullopt))},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Enhancement::from(testCase.rewrite), testCase.expected);
    }
}

// A command can fail in two places: while the text is being rewritten, or when the session answers
// afterwards. The rewrite's own failure has to win, because the session then knows only that no
// text came back.
TEST(DictationRunCommandTest, FailureComesFromTheTransformElseFromTheSession) {
    using EnhancementOutcome = DictationRun::CommandEnhancement;
    const RecordingFailure noProvider = RecordingFailure::commandModeNeedsAIProvider();
    struct Case {
        const char* name;
        EnhancementOutcome enhancement;
        // What the session answers when the transform gave text.
        CommandProcessingOutcome sessionAnswer;
        // Empty when the command is expected to succeed.
        std::optional<RecordingFailure> failure;
    };
    // In the second row the transform yields no text, so processCommand answers with
    // enhancementFailedMessage and the scripted session answer is not used; the outcome must still
    // carry noProvider. In the third row the text arrives, but the session's "Command cancelled"
    // is wrapped as a generic failure.
    const Case cases[] = {
        {"result pasted", EnhancementOutcome::enhanced(QStringLiteral("Done.")),
         CommandProcessingOutcome::success(QStringLiteral("Done.")), std::nullopt},
        {"the model's failure", EnhancementOutcome::failed(noProvider),
         CommandProcessingOutcome::success(QString()), noProvider},
        {"session superseded", EnhancementOutcome::enhanced(QStringLiteral("Done.")),
         CommandProcessingOutcome::failure(QStringLiteral("Command cancelled")),
         RecordingFailure::generic(QStringLiteral("Command cancelled"), std::nullopt)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DictationRun::Ports operations;
        // A lambda coroutine reads its captures from the lambda object, not from its own frame.
        // That holds here because operations, run and testCase all outlast the runTask call below.
        operations.processCommand =
            [&testCase](QString instruction, CommandModeManager::Transform transform,
                        std::stop_token) -> QCoro::Task<CommandProcessingOutcome> {
            QCoro::Task<std::optional<QString>> running =
                transform(std::move(instruction), std::nullopt);
            const std::optional<QString> text = co_await std::move(running);
            co_return text
                ? testCase.sessionAnswer
                : CommandProcessingOutcome::failure(CommandModeManager::enhancementFailedMessage);
        };
        operations.enhanceCommand =
            [&testCase](QString, std::optional<AccessibilityContextCapture>,
                        TranscriptionMode) -> QCoro::Task<EnhancementOutcome> {
            co_return testCase.enhancement;
        };
        const DictationRun run(operations, {});
        const DictationRun::CommandOutcome outcome = dantrel::test::runTask(
            run.executeCommand({QStringLiteral("fix it"), BuiltInModes::command()}));
        EXPECT_EQ(outcome.failure, testCase.failure);
        // The spoken instruction is published whether the command worked or failed.
        EXPECT_EQ(outcome.publishedText, QStringLiteral("fix it"));
    }
}

TEST(DictationRunCommandTest, AnAgentCommandRunsOnlyWhenConfirmedAndStillWanted) {
    // The description, "Open Firefox", is what the outcomes below are expected to repeat;
    // "firefox" is the bare target.
    const AgentAction launch{AgentActionType::launchApp, QStringLiteral("firefox"), false,
                             QStringLiteral("Open Firefox")};
    // Shared by two rows: declining an action and stopping it midway must look the same to the
    // user.
    const DictationRun::CommandOutcome cancelled{QStringLiteral("Cancelled: open firefox"),
                                                 QStringLiteral("Agent cancelled"),
                                                 QStringLiteral("Open Firefox"), std::nullopt};
    struct Case {
        const char* name;
        AgentAction parsed;
        bool confirms;
        // Stops the dictation while the action runs.
        bool stopWhileExecuting;
        // Whether executeAgentAction is reached. The outcome alone cannot tell, since a declined
        // action and a stopped one end alike.
        bool executes;
        DictationRun::CommandOutcome outcome;
    };
    // A default AgentAction stands for speech that was not understood. Its row would confirm if
    // asked, yet nothing may be executed. The stopped row does execute, and its successful result
    // is then dropped in favour of the cancelled outcome.
    const Case cases[] = {
        {"not understood", AgentAction{}, true, false, false,
         DictationRun::CommandOutcome{QStringLiteral("Could not understand: open firefox"),
                                      QStringLiteral("Agent needs a clearer command"),
                                      QStringLiteral("No supported action was detected."),
                                      std::nullopt}},
        {"declined", launch, false, false, false, cancelled},
        {"stopped while running", launch, true, true, true, cancelled},
        {"done", launch, true, false, true,
         DictationRun::CommandOutcome{QStringLiteral("Launched Firefox"),
                                      QStringLiteral("Agent complete"),
                                      QStringLiteral("Open Firefox"), std::nullopt}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // A stop source cannot be reset once it has been asked to stop, so each row needs its own.
        std::stop_source stop;
        bool executed = false;
        DictationRun::Ports ports;
        ports.parseAgentAction = [&example](const QString&) {
            return example.parsed;
        };
        ports.confirmAgentAction = [&example](AgentAction) -> QCoro::Task<bool> {
            co_return example.confirms;
        };
        ports.executeAgentAction = [&](AgentAction action) -> QCoro::Task<AgentExecutionResult> {
            executed = true;
            // The stop comes in the middle of the action, which still reports success. The run
            // therefore has to look at the token again after the action returns, not just before
            // it starts.
            if (example.stopWhileExecuting) {
                stop.request_stop();
            }
            co_return AgentExecutionResult{true, QStringLiteral("Launched Firefox"), action};
        };
        const DictationRun run(ports, {});
        const DictationRun::CommandOutcome outcome = dantrel::test::runTask(
            run.executeAgentCommand(QStringLiteral("open firefox"), stop.get_token()));
        EXPECT_EQ(outcome, example.outcome);
        // Checked apart from the outcome, so that an action run without consent would show even if
        // the reported text were right.
        EXPECT_EQ(executed, example.executes);
    }
}

} // namespace
} // namespace velmora
