#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// What one spoken agent command asks for. The raw value is the type's text
// form in logs.
enum class AgentActionType {
    launchApp,
    openURL,
    webSearch,
    runAppleScript,
    runShellCommand,
    // Nothing in the command was understood.
    unknown,
};

inline constexpr std::array allAgentActionTypes{
    AgentActionType::launchApp,      AgentActionType::openURL,         AgentActionType::webSearch,
    AgentActionType::runAppleScript, AgentActionType::runShellCommand, AgentActionType::unknown,
};

QString toRawValue(AgentActionType type);
// None for any text that is not a raw value.
std::optional<AgentActionType> agentActionTypeFromRawValue(const QString& rawValue);

} // namespace velmora
