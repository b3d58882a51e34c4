#include "AgentExecutionPresentation.h"

#include "VelmoraCore/Enhancement/Agent/AgentExecutionSafetyPolicy.h"

namespace velmora::AgentExecutionPresentation {

QString title(const AgentExecutionResult& result) {
    // Only scripts and shell commands can be refused.
    if (AgentExecutionSafetyPolicy::evaluate(result.action).isBlocked()) {
        return QStringLiteral("Agent action blocked");
    }
    return result.success ? QStringLiteral("Agent complete") : QStringLiteral("Agent failed");
}

} // namespace velmora::AgentExecutionPresentation
