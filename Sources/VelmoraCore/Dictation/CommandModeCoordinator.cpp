/*
 * Runs a spoken instruction through the command session, handing it a transform that asks the
 * language model. The transform can return only text or nothing, so the reason for a failure
 * travels beside it in a holder shared with execute(). Once the session has answered, that reason
 * takes precedence over the session's own failure text.
 */
#include "CommandModeCoordinator.h"

#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/WordCount.h"

#include <memory>
#include <utility>

namespace velmora {
namespace {

CommandModeCoordinator::Operations checked(CommandModeCoordinator::Operations operations) {
    constexpr const char* owner = "CommandModeCoordinator";
    givenHandle(operations.processCommand, owner, "processCommand");
    givenHandle(operations.enhanceCommand, owner, "enhanceCommand");
    givenHandle(operations.makeCompletionTitle, owner, "makeCompletionTitle");
    return operations;
}

} // namespace

CommandModeCoordinator::EnhancementOutcome
CommandModeCoordinator::EnhancementOutcome::from(const InstructionRewrite& rewrite) {
    using Failure = InstructionRewrite::Failure;
    // Text decides alone: a failure set beside it is ignored.
    if (rewrite.text) {
        return enhanced(*rewrite.text);
    }
    // A rewrite with neither text nor failure is treated as requestFailed, so it gets the general
    // failure message.
    switch (rewrite.failure.value_or(Failure::requestFailed)) {
    case Failure::noProvider:
        return failed(RecordingFailure::commandModeNeedsAIProvider());
    case Failure::providerUnavailable:
        return failed(RecordingFailure::generic(
            QStringLiteral("AI provider temporarily unavailable — original text preserved"),
            std::nullopt));
    case Failure::requestFailed:
        break;
    }
    return failed(
        RecordingFailure::generic(CommandModeManager::enhancementFailedMessage, std::nullopt));
}

CommandModeCoordinator::CommandModeCoordinator(Operations operations)
    : operations_(checked(std::move(operations))) {}

QCoro::Task<CommandModeCoordinator::Outcome>
CommandModeCoordinator::execute(Request request, std::stop_token stop) const {
    // Copied before the first suspension, so that a coordinator dropped
    // meanwhile is never touched.
    const auto makeCompletionTitle = operations_.makeCompletionTitle;
    // Written only by the transform, read once the session answered.
    const auto failureHolder = std::make_shared<std::optional<RecordingFailure>>();
    const auto enhanceCommand = operations_.enhanceCommand;
    const TranscriptionMode mode = request.mode;
    // The captures are copies, but they live in the lambda object and not in the coroutine's
    // frame, so the transform must outlive the task it returned.
    CommandModeManager::Transform transform =
        [enhanceCommand, mode, failureHolder,
         stop](QString instruction, std::optional<AccessibilityContextCapture> context)
        -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<EnhancementOutcome> asking =
            enhanceCommand(std::move(instruction), std::move(context), mode);
        const EnhancementOutcome outcome = co_await std::move(asking);
        // Tested before the failure, so a stopped request leaves the holder empty and gives the
        // session no text to use.
        if (stop.stop_requested()) {
            co_return std::nullopt;
        }
        if (outcome.failure) {
            *failureHolder = outcome.failure;
            co_return std::nullopt;
        }
        co_return outcome.text;
    };
    QCoro::Task<CommandProcessingOutcome> processing =
        operations_.processCommand(request.text, std::move(transform), stop);
    const CommandProcessingOutcome answer = co_await std::move(processing);

    std::optional<RecordingFailure> failure = *failureHolder;
    // Without a reason from the transform, an unsuccessful session, also one that was stopped,
    // supplies its own text as the message.
    if (!failure && !answer.isSuccess()) {
        failure = RecordingFailure::generic(answer.text, std::nullopt);
    }
    // Counts the words of the instruction, not of the model's text, and is made for failed
    // commands too.
    const QString title = makeCompletionTitle(wordCount(request.text), QStringLiteral("Done"));
    co_return Outcome{request.text, title, std::nullopt, failure};
}

} // namespace velmora
