/*
 * Carries one spoken command through parsing, confirmation and execution, all three supplied as
 * operations. The parsed action goes unchanged into both later steps, and the stop token is read
 * after each await, so a late stop turns the outcome into the cancelled one. A command the parser
 * does not know ends before any confirmation is asked.
 */
#include "AgentModeCoordinator.h"

#include "VelmoraCore/Enhancement/Agent/AgentExecutionPresentation.h"
#include "VelmoraCore/Support/GivenService.h"

#include <utility>

namespace velmora {
namespace {

AgentModeCoordinator::Operations checked(AgentModeCoordinator::Operations operations) {
    constexpr const char* owner = "AgentModeCoordinator";
    givenHandle(operations.parseAction, owner, "parseAction");
    givenHandle(operations.confirmAction, owner, "confirmAction");
    givenHandle(operations.executeAction, owner, "executeAction");
    return operations;
}

} // namespace

AgentModeCoordinator::AgentModeCoordinator(Operations operations)
    : operations_(checked(std::move(operations))) {}

QCoro::Task<AgentModeCoordinator::Outcome>
AgentModeCoordinator::execute(Request request, std::stop_token stop) const {
    const QString& text = request.text;
    const AgentAction action = operations_.parseAction(text);
    if (action.type == AgentActionType::unknown) {
        co_return Outcome{QStringLiteral("Could not understand: ") + text,
                          QStringLiteral("Agent needs a clearer command"),
                          QStringLiteral("No supported action was detected.")};
    }
    // Copied before the first suspension, so that a coordinator dropped
    // meanwhile is never touched.
    const auto executeAction = operations_.executeAction;
    // Shared by both cancelled exits below; for the text "open mail" it publishes "Cancelled: open
    // mail" and keeps the action's description as the detail.
    const Outcome cancelled{QStringLiteral("Cancelled: ") + text, QStringLiteral("Agent cancelled"),
                            action.displayDescription};
    QCoro::Task<bool> confirming = operations_.confirmAction(action);
    const bool confirmed = co_await std::move(confirming);
    // A yes that arrives after the stop counts as a no, so the action is not started.
    if (!confirmed || stop.stop_requested()) {
        co_return cancelled;
    }
    QCoro::Task<AgentExecutionResult> executing = executeAction(action);
    const AgentExecutionResult result = co_await std::move(executing);
    // The execution has already finished here: a stop that came while it ran changes what is
    // reported, not what was done.
    if (stop.stop_requested()) {
        co_return cancelled;
    }
    co_return Outcome{result.output, AgentExecutionPresentation::title(result),
                      action.displayDescription};
}

} // namespace velmora
