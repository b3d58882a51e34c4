// The command and agent mode coordinators over this state's managers: the
// language model's answer and the confirmation hold the state weakly, the
// other operations reach only the managers.

#include "AppStateParts.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"

#include <QPointer>

namespace velmora {
namespace {

QCoro::Task<CommandModeCoordinator::EnhancementOutcome>
enhanceCommandWhileAlive(QPointer<AppState> state, QString text,
                         std::optional<AccessibilityContextCapture> context,
                         TranscriptionMode mode) {
    using EnhancementOutcome = CommandModeCoordinator::EnhancementOutcome;
    if (!state) {
        co_return EnhancementOutcome::failed(RecordingFailure::generic(
            QStringLiteral("Command mode is unavailable right now."), std::nullopt));
    }
    QCoro::Task<InstructionRewrite> asking = state->enhancer().enhanceCommandModeInstruction(
        std::move(text), std::move(context), std::move(mode));
    co_return EnhancementOutcome::from(co_await std::move(asking));
}

QCoro::Task<bool> confirmActionWhileAlive(QPointer<AppState> state, AgentAction action) {
    if (!state) {
        co_return false;
    }
    QCoro::Task<bool> asking = state->showAgentConfirmation(std::move(action));
    co_return co_await std::move(asking);
}

} // namespace

CommandModeCoordinator AppState::Parts::makeCommandModeCoordinator() {
    const QPointer<AppState> state(&owner_);
    CommandModeManager* const commandModeManager = &commandModeManager_;
    return CommandModeCoordinator({
        .processCommand =
            [commandModeManager](QString instruction, CommandModeManager::Transform transform,
                                 std::stop_token stop) {
                return commandModeManager->processCommand(std::move(instruction),
                                                          std::move(transform), std::move(stop));
            },
        .enhanceCommand =
            [state](QString text, std::optional<AccessibilityContextCapture> context,
                    TranscriptionMode mode) {
                return enhanceCommandWhileAlive(state, std::move(text), std::move(context),
                                                std::move(mode));
            },
        .makeCompletionTitle = &CompletionSummary::makeCompletionTitle,
    });
}

AgentModeCoordinator AppState::Parts::makeAgentModeCoordinator() {
    const QPointer<AppState> state(&owner_);
    AgentExecutor* const agentExecutor = &agentExecutor_;
    return AgentModeCoordinator({
        .parseAction =
            [agentExecutor](const QString& text) { return agentExecutor->parseCommand(text); },
        .confirmAction =
            [state](AgentAction action) {
                return confirmActionWhileAlive(state, std::move(action));
            },
        .executeAction =
            [agentExecutor](AgentAction action) {
                return agentExecutor->execute(std::move(action));
            },
    });
}

} // namespace velmora
