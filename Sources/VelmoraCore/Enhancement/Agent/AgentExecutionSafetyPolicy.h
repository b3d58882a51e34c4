#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionSafetyDecision.h"

#include <QString>
#include <QStringView>

#include <array>

// Screens the shell commands and scripts of agent actions right before they
// run: it refuses what chains, redirects, expands or shells out, and what is
// known to delete data or stop the computer. The lists are substrings matched
// on a lower-cased copy; they are a screen, not a sandbox: the confirmation
// the user must accept first is the guard. Pure; safe from any thread.
namespace velmora::AgentExecutionSafetyPolicy {

inline const QString shellOperatorReason =
    QStringLiteral("Shell operators, variable expansion, pipes, redirects, chaining, and "
                   "subshells are blocked in Agent Mode.");
inline const QString destructiveCommandReason = QStringLiteral(
    "This Terminal command is blocked because it can delete data or change system state.");
inline const QString appleScriptReason =
    QStringLiteral("AppleScript that shells out or deletes content is blocked in Agent Mode.");

// "$" alone is no operator: a plain variable such as $HOME passes.
inline constexpr std::array<QStringView, 10> shellOperators{
    u"&&", u"||", u";", u"|", u">", u"<", u"`", u"$(", u"${", u"\n",
};

inline constexpr std::array<QStringView, 11> destructiveShellCommands{
    u"rm -rf /", u"rm -rf ~", u"sudo rm", u"mkfs",           u"dd if=",  u":(){ :|:& };:",
    u"shutdown", u"reboot",   u"halt",    u"diskutil erase", u"format ",
};

inline constexpr std::array<QStringView, 5> appleScriptWords{
    u"do shell script", u"move to trash", u"empty trash", u"delete ", u"erase ",
};

// Scripts and shell commands are judged on their target; every other action
// is allowed.
AgentExecutionSafetyDecision evaluate(const AgentAction& action);
// Operators first, then destructive commands, then the script of an
// "osascript ... -e" call.
AgentExecutionSafetyDecision evaluateShellCommand(const QString& command);
AgentExecutionSafetyDecision evaluateAppleScript(const QString& script);

} // namespace velmora::AgentExecutionSafetyPolicy
