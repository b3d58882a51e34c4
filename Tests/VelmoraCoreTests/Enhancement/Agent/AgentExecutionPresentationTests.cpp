/*
 * Checks the title shown once an agent action has ended. The results are built by hand and nothing
 * is run. The rows show the order of the decision: the action is judged by the safety rules first,
 * and only an allowed one is titled by its success flag.
 */
#include "VelmoraCore/Enhancement/Agent/AgentExecutionPresentation.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AgentExecutionPresentationTests, ARefusedActionIsBlockedWhateverItsOutputSays) {
    // The destructive mark stays false throughout, so a blocked title has to come from the
    // target's text.
    const auto action = [](AgentActionType type, const char* target) {
        return AgentAction{type, QString::fromUtf8(target), false, QString::fromUtf8(target)};
    };
    const struct {
        const char* behaviour;
        AgentExecutionResult result;
        const char* expected;
    } cases[] = {
        {"a script that shells out, even reported as done",
         {true, QStringLiteral("done"),
          action(AgentActionType::runAppleScript, "do shell script \"ls\"")},
         "Agent action blocked"},
        {"a refused shell command",
         {false, QStringLiteral("Shell operators ..."),
          action(AgentActionType::runShellCommand, "ls | wc -l")},
         "Agent action blocked"},
        {"a refusal judged on the action's letters folded",
         {false, QString(), action(AgentActionType::runShellCommand, "SHUTDOWN now")},
         "Agent action blocked"},
        {"an allowed command that failed",
         {false, QStringLiteral("ls: cannot access"),
          action(AgentActionType::runShellCommand, "ls /missing")},
         "Agent failed"},
        {"an allowed command that ran",
         {true, QStringLiteral("a.txt"), action(AgentActionType::runShellCommand, "ls")},
         "Agent complete"},
        {"an allowed script that ran",
         {true, QString(), action(AgentActionType::runAppleScript, "beep")},
         "Agent complete"},
        {"a launch's target is never judged",
         {true, QStringLiteral("Launched Rm -rf /"),
          action(AgentActionType::launchApp, "Rm -rf /")},
         "Agent complete"},
        {"an unknown command",
         {false, QStringLiteral("Unknown command"), action(AgentActionType::unknown, "hm; ls")},
         "Agent failed"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AgentExecutionPresentation::title(testCase.result),
                  QString::fromUtf8(testCase.expected))
            << testCase.behaviour;
    }
}

} // namespace
} // namespace velmora
