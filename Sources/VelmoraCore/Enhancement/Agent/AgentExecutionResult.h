#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"

#include <QString>

namespace velmora {

// How one agent action ended.
struct AgentExecutionResult {
    // The action did what was asked.
    bool success = false;
    // What the user is shown: the command's output, a confirmation such as
    // "Launched Firefox", or why it failed or was refused.
    QString output;
    AgentAction action;

    bool operator==(const AgentExecutionResult&) const = default;
};

} // namespace velmora
