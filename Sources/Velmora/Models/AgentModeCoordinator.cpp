/*
 * Runs one command as a coroutine that ends in one of three ways: not understood, cancelled or
 * executed. Each step is an injected operation, and the stop token is read only after each of the
 * two awaits, so a stop takes effect once the awaited step has returned.
 */
#include "AgentModeCoordinator.h"

#include "VelmoraCore/Enhancement/Agent/AgentExecutionPresentation.h"

namespace velmora {

AgentModeCoordinator::AgentModeCoordinator(Operations operations)
    : operations_(std::move(operations)) {}

QCoro::Task<AgentModeCoordinator::Outcome>
AgentModeCoordinator::execute(Request request, std::stop_token stop) const {
    const AgentAction action = operations_.parseAction(request.text);
    if (action.type == AgentActionType::unknown) {
        co_return Outcome{QStringLiteral("Could not understand: ") + request.text,
                          QStringLiteral("Agent needs a clearer command"),
                          QStringLiteral("No supported action was detected.")};
    }
    const Outcome cancelled{QStringLiteral("Cancelled: ") + request.text,
                            QStringLiteral("Agent cancelled"), action.displayDescription};
    QCoro::Task<bool> confirming = operations_.confirmAction(action);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || stop.stop_requested()) {
        co_return cancelled;
    }
    QCoro::Task<AgentExecutionResult> executing = operations_.executeAction(action);
    const AgentExecutionResult result = co_await std::move(executing);
    // The action has already run by now: a stop here replaces its output with the cancelled
    // outcome but does not undo it.
    if (stop.stop_requested()) {
        co_return cancelled;
    }
    co_return Outcome{result.output, AgentExecutionPresentation::title(result),
                      action.displayDescription};
}

} // namespace velmora
