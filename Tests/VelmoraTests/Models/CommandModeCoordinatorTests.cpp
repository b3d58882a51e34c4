/*
 * Runs CommandModeCoordinator on scripted operations and checks the completion title and the rest
 * of the outcome. The scripted processCommand calls the transform the coordinator gives it, the
 * scripted enhanceCommand supplies the text "done", and makeCompletionTitle turns the word count
 * into the title.
 */
#include "Support/RunTask.h"
#include "Velmora/Models/CommandModeCoordinator.h"
#include "Velmora/Models/CompletionSummary.h"
#include "VelmoraCore/Models/BuiltInModes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CommandModeCoordinatorTest, TitleCountsTheInstructionsWords) {
    struct Case {
        QString instruction;
        QString title;
    };
    // Words are separated by blanks, not by punctuation: "?!" counts as 1, "translate this to
    // German" as 4. Empty and blank instructions count 0, which leaves the bare "Done". The result
    // text is the single word "done" throughout, so the 4 can only come from the instruction.
    const Case cases[] = {
        {QString(), QStringLiteral("Done")},
        {QStringLiteral("  \n "), QStringLiteral("Done")},
        {QStringLiteral("?!"), QStringLiteral("Done · 1 words")},
        {QStringLiteral("shorter"), QStringLiteral("Done · 1 words")},
        {QStringLiteral("translate this to German"), QStringLiteral("Done · 4 words")},
    };
    CommandModeCoordinator::Operations operations;
    // Feeds the transform a fixed "x" and no context. A transform without a result would become a
    // failure, so the success expected below also shows that the enhanced text came through.
    operations.processCommand = [](QString, CommandModeManager::Transform transform,
                                   std::stop_token) -> QCoro::Task<CommandProcessingOutcome> {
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
    operations.makeCompletionTitle = [](qsizetype count, const QString& action) {
        return CompletionSummary::titleFor(action, count);
    };
    const CommandModeCoordinator coordinator(operations);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.instruction.toStdString());
        const CommandModeCoordinator::Outcome outcome = dantrel::test::runTask(
            coordinator.execute({testCase.instruction, BuiltInModes::command()}));
        // The instruction comes back exactly as given, so the blank "  \n " is not trimmed in the
        // outcome even though it counts as no words.
        EXPECT_EQ(outcome, (CommandModeCoordinator::Outcome{testCase.instruction, testCase.title,
                                                            std::nullopt, std::nullopt}));
    }
}

} // namespace
} // namespace velmora
