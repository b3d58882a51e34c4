#include "AgentActionConfirmationPolicy.h"

namespace velmora::AgentActionConfirmationPolicy {

std::optional<AgentActionConfirmationDescriptor> descriptor(const AgentAction& action) {
    const QString& description = action.displayDescription;
    switch (action.type) {
    case AgentActionType::launchApp:
        return AgentActionConfirmationDescriptor{QStringLiteral("Launch App?"), description,
                                                 QStringLiteral("Launch"), false};
    case AgentActionType::openURL:
        return AgentActionConfirmationDescriptor{QStringLiteral("Open Link?"), description,
                                                 QStringLiteral("Open"), false};
    case AgentActionType::webSearch:
        return AgentActionConfirmationDescriptor{QStringLiteral("Search the Web?"), description,
                                                 QStringLiteral("Search"), false};
    case AgentActionType::runAppleScript:
        return AgentActionConfirmationDescriptor{
            QStringLiteral("Run AppleScript?"),
            description +
                QStringLiteral("\n\nAppleScript can control other apps and Linux on your behalf."),
            QStringLiteral("Run Script"), true};
    case AgentActionType::runShellCommand:
        return AgentActionConfirmationDescriptor{
            action.isDestructive ? QStringLiteral("Run Shell Command?")
                                 : QStringLiteral("Run Terminal Command?"),
            description +
                QStringLiteral("\n\nShell commands can change files, apps, and system state."),
            QStringLiteral("Run Command"), true};
    case AgentActionType::unknown:
        break;
    }
    return std::nullopt;
}

} // namespace velmora::AgentActionConfirmationPolicy
