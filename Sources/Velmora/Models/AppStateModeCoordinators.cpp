// The command and agent mode coordinators: the core's operations over the
// managers, and the agent's confirmation, which this state asks while it is
// there.

#include "AppStateParts.h"

#include <QPointer>

namespace velmora {
namespace {

QCoro::Task<bool> confirmActionWhileAlive(QPointer<AppState> state, AgentAction action) {
    if (!state) {
        co_return false;
    }
    QCoro::Task<bool> asking = state->showAgentConfirmation(std::move(action));
    co_return co_await std::move(asking);
}

} // namespace

CommandModeCoordinator AppState::Parts::makeCommandModeCoordinator() {
    return CommandModeCoordinator(dictationOperations_.commandModeOperations());
}

AgentModeCoordinator AppState::Parts::makeAgentModeCoordinator() {
    AgentModeCoordinator::Operations operations = dictationOperations_.agentModeOperations();
    operations.confirmAction = [state = QPointer<AppState>(&owner_)](AgentAction action) {
        return confirmActionWhileAlive(state, std::move(action));
    };
    return AgentModeCoordinator(std::move(operations));
}

} // namespace velmora
