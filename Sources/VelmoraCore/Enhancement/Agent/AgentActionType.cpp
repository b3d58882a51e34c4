#include "AgentActionType.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(AgentActionType type) {
    switch (type) {
    case AgentActionType::launchApp:
        return QStringLiteral("launch_app");
    case AgentActionType::openURL:
        return QStringLiteral("open_url");
    case AgentActionType::webSearch:
        return QStringLiteral("web_search");
    case AgentActionType::runAppleScript:
        return QStringLiteral("apple_script");
    case AgentActionType::runShellCommand:
        return QStringLiteral("shell_command");
    case AgentActionType::unknown:
        return QStringLiteral("unknown");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<AgentActionType> agentActionTypeFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allAgentActionTypes, rawValue);
}

} // namespace velmora
