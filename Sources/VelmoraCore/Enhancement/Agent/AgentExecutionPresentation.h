#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentExecutionResult.h"

#include <QString>

// The one-line title shown after an agent action ran, failed or was refused.
// Pure; safe from any thread.
namespace velmora::AgentExecutionPresentation {

// "Agent action blocked" when the safety policy refuses the result's script
// or shell command (judged again on the action, whatever the output says),
// else "Agent complete" or "Agent failed".
QString title(const AgentExecutionResult& result);

} // namespace velmora::AgentExecutionPresentation
