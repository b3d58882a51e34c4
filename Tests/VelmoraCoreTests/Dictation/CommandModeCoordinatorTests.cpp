/*
 * Checks how the command coordinator turns an instruction into a title, a published text and a
 * failure. The session and the model are lambdas: processCommand plays the session and runs the
 * transform it is handed, and enhanceCommand gives the answer that is expected to come back
 * through that transform. The remaining test maps rewrite results to enhancement outcomes without
 * a coordinator.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/CommandModeCoordinator.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The title depends on the instruction, not on the rewritten text: the model answers "done" in
// every case here, while the count follows what was dictated.
TEST(CommandModeCoordinatorTest, TitleCountsTheInstructionsWords) {
    struct Case {
        QString instruction;
        QString title;
    };
    // Words are runs of non-blank characters, so "?!" counts as one although it holds no letters.
    // "translate this to German" gives four and the plural form. Blank input gets a bare "Done"
    // instead of a count of zero.
    const Case cases[] = {
        {QString(), QStringLiteral("Done")},
        {QStringLiteral("  \n "), QStringLiteral("Done")},
        {QStringLiteral("?!"), QStringLiteral("Done · 1 word")},
        {QStringLiteral("shorter"), QStringLiteral("Done · 1 word")},
        {QStringLiteral("translate this to German"), QStringLiteral("Done · 4 words")},
    };
    CommandModeCoordinator::Operations operations;
    operations.makeCompletionTitle = &CompletionSummary::makeCompletionTitle;
    operations.processCommand = [](QString, CommandModeManager::Transform transform,
                                   std::stop_token) -> QCoro::Task<CommandProcessingOutcome> {
        // The transform gets "x" instead of the instruction, so a title counted from the text
        // passed through the session would show one word for the four-word case and fail.
        QCoro::Task<std::optional<QString>> running = transform(QStringLiteral("x"), std::nullopt);
        const std::optional<QString> text = co_await std::move(running);
        co_return text ? CommandProcessingOutcome::success(*text)
                       : CommandProcessingOutcome::failure(QStringLiteral("Command cancelled"));
    };
    operations.enhanceCommand =
        [](QString, std::optional<AccessibilityContextCapture>,
           TranscriptionMode) -> QCoro::Task<CommandModeCoordinator::EnhancementOutcome> {
        co_return CommandModeCoordinator::EnhancementOutcome::enhanced(QStringLiteral("done"));
    };
    // One coordinator serves all the cases, so a result that leaked from one execute into the next
    // would show up as a wrong title.
    const CommandModeCoordinator coordinator(operations);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.instruction.toStdString());
        const CommandModeCoordinator::Outcome outcome = dantrel::test::runTask(
            coordinator.execute({testCase.instruction, BuiltInModes::command()}));
        // The published text is the instruction exactly as given, blanks and line break included.
        // The last two fields stay empty because nothing failed.
        EXPECT_EQ(outcome, (CommandModeCoordinator::Outcome{testCase.instruction, testCase.title,
                                                            std::nullopt, std::nullopt}));
    }
}

TEST(CommandModeCoordinatorTest, RewriteFailuresBecomeTheFailureTheDictationShows) {
    using Enhancement = CommandModeCoordinator::EnhancementOutcome;
    using Failure = InstructionRewrite::Failure;
    struct Case {
        const char* name;
        InstructionRewrite rewrite;
        Enhancement expected;
    };
    // Each way a rewrite can fail has its own message. The missing provider maps to a dedicated
    // failure, while the other two become generic ones whose text tells the user that the original
    // was preserved.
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

// Two sources can report a failure, and the transform's own has priority because it is the more
// specific. The session's message is used when the transform did give text but the session refused
// it.
TEST(CommandModeCoordinatorTest, FailureComesFromTheTransformElseFromTheSession) {
    using EnhancementOutcome = CommandModeCoordinator::EnhancementOutcome;
    const RecordingFailure noProvider = RecordingFailure::commandModeNeedsAIProvider();
    struct Case {
        const char* name;
        EnhancementOutcome enhancement;
        // What the session answers when the transform gave text.
        CommandProcessingOutcome sessionAnswer;
        std::optional<RecordingFailure> failure;
    };
    // In the second case the session's answer is never used: the transform yields no text, so the
    // lambda below returns its fixed failure instead. The expected result is still the missing
    // provider, not that fixed message.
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
        CommandModeCoordinator::Operations operations;
        operations.makeCompletionTitle = &CompletionSummary::makeCompletionTitle;
        operations.processCommand =
            [&testCase](QString instruction, CommandModeManager::Transform transform,
                        std::stop_token) -> QCoro::Task<CommandProcessingOutcome> {
            QCoro::Task<std::optional<QString>> running =
                transform(std::move(instruction), std::nullopt);
            const std::optional<QString> text = co_await std::move(running);
            // No text from the transform makes the session report the general enhancement message.
            // The coordinator has to replace it with the failure it saw inside the transform.
            co_return text
                ? testCase.sessionAnswer
                : CommandProcessingOutcome::failure(CommandModeManager::enhancementFailedMessage);
        };
        operations.enhanceCommand =
            [&testCase](QString, std::optional<AccessibilityContextCapture>,
                        TranscriptionMode) -> QCoro::Task<EnhancementOutcome> {
            co_return testCase.enhancement;
        };
        const CommandModeCoordinator coordinator(operations);
        const CommandModeCoordinator::Outcome outcome = dantrel::test::runTask(
            coordinator.execute({QStringLiteral("fix it"), BuiltInModes::command()}));
        EXPECT_EQ(outcome.failure, testCase.failure);
        // The instruction is published whether or not the command succeeded.
        EXPECT_EQ(outcome.publishedText, QStringLiteral("fix it"));
    }
}

} // namespace
} // namespace velmora
