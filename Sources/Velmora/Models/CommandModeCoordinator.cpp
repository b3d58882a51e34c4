/*
 * Runs one spoken instruction through the command session, which calls back into a transform that
 * asks the language model. The transform can only return text or nothing, so a model failure
 * travels beside it in a shared holder. Once the session has answered, that failure and the
 * session's own verdict are merged into one outcome.
 */
#include "CommandModeCoordinator.h"

#include "VelmoraCore/Support/WordCount.h"

#include <memory>

namespace velmora {

CommandModeCoordinator::CommandModeCoordinator(Operations operations)
    : operations_(std::move(operations)) {}

QCoro::Task<CommandModeCoordinator::Outcome>
CommandModeCoordinator::execute(Request request, std::stop_token stop) const {
    // Written only by the transform, read once the session answered.
    const auto failureHolder = std::make_shared<std::optional<RecordingFailure>>();
    // Copied so that the transform holds its own operation and mode and does not reach through
    // this object.
    const auto enhanceCommand = operations_.enhanceCommand;
    const TranscriptionMode mode = request.mode;
    CommandModeManager::Transform transform =
        [enhanceCommand, mode, failureHolder,
         stop](QString instruction, std::optional<AccessibilityContextCapture> context)
        -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<EnhancementOutcome> asking =
            enhanceCommand(std::move(instruction), std::move(context), mode);
        const EnhancementOutcome outcome = co_await std::move(asking);
        // Checked before the failure, so a stopped request leaves no model error in the holder.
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

    // The model's specific failure wins. The session's text becomes a generic failure only when
    // the holder is empty and the session did not succeed.
    std::optional<RecordingFailure> failure = *failureHolder;
    if (!failure && !answer.isSuccess()) {
        failure = RecordingFailure::generic(answer.text, std::nullopt);
    }
    // Counts the words of the instruction, not of the model's answer: "make this shorter" counts
    // 3. The title is made after a failure too.
    const QString title =
        operations_.makeCompletionTitle(wordCount(request.text), QStringLiteral("Done"));
    co_return Outcome{request.text, title, std::nullopt, failure};
}

} // namespace velmora
