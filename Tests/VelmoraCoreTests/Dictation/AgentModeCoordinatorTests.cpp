/*
 * Runs one spoken command through the agent coordinator, with parsing, confirmation and execution
 * replaced by lambdas, and checks both the outcome and whether the execute step was reached. The
 * cases fall out of that chain at successive points: nothing parsed, confirmation declined,
 * stopped during the action, and finished. Each case sets what the lambdas answer.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/AgentModeCoordinator.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace velmora {
namespace {

TEST(AgentModeCoordinatorTest, AnActionRunsOnlyWhenConfirmedAndStillWanted) {
    const AgentAction launch{AgentActionType::launchApp, QStringLiteral("firefox"), false,
                             QStringLiteral("Open Firefox")};
    // Shared by two cases: a declined action and one stopped midway must read the same to the
    // user, although the second one did run.
    const AgentModeCoordinator::Outcome cancelled{QStringLiteral("Cancelled: open firefox"),
                                                  QStringLiteral("Agent cancelled"),
                                                  QStringLiteral("Open Firefox")};
    struct Case {
        const char* name;
        AgentAction parsed;
        bool confirms;
        // Stops the dictation while the action runs.
        bool stopWhileExecuting;
        bool executes;
        AgentModeCoordinator::Outcome outcome;
    };
    const Case cases[] = {
        {"not understood", AgentAction{}, true, false, false,
         AgentModeCoordinator::Outcome{QStringLiteral("Could not understand: open firefox"),
                                       QStringLiteral("Agent needs a clearer command"),
                                       QStringLiteral("No supported action was detected.")}},
        {"declined", launch, false, false, false, cancelled},
        {"stopped while running", launch, true, true, true, cancelled},
        {"done", launch, true, false, true,
         AgentModeCoordinator::Outcome{QStringLiteral("Launched Firefox"),
                                       QStringLiteral("Agent complete"),
                                       QStringLiteral("Open Firefox")}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // Made anew for each case, because a requested stop cannot be withdrawn and would
        // otherwise carry over into the "done" case.
        std::stop_source stop;
        bool executed = false;
        AgentModeCoordinator::Operations operations;
        operations.parseAction = [&example](const QString&) {
            return example.parsed;
        };
        operations.confirmAction = [&example](AgentAction) -> QCoro::Task<bool> {
            co_return example.confirms;
        };
        operations.executeAction = [&](AgentAction action) -> QCoro::Task<AgentExecutionResult> {
            executed = true;
            // The action still reports success after this stop, yet the expected outcome is the
            // cancelled one, so the result has to be weighed against the token once the action
            // returns.
            if (example.stopWhileExecuting) {
                stop.request_stop();
            }
            co_return AgentExecutionResult{true, QStringLiteral("Launched Firefox"), action};
        };
        const AgentModeCoordinator coordinator(operations);
        const AgentModeCoordinator::Outcome outcome = dantrel::test::runTask(
            coordinator.execute({QStringLiteral("open firefox")}, stop.get_token()));
        EXPECT_EQ(outcome, example.outcome);
        EXPECT_EQ(executed, example.executes);
    }
}

} // namespace
} // namespace velmora
