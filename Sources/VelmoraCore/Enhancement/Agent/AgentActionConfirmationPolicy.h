#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/AgentActionConfirmationDescriptor.h"

#include <optional>

// What the user is asked before an agent action runs. Pure; safe from any
// thread.
namespace velmora::AgentActionConfirmationPolicy {

// The dialog for action, its message led by the action's description; the
// two kinds that run code add a warning line. None for an unknown action,
// which has nothing to confirm.
std::optional<AgentActionConfirmationDescriptor> descriptor(const AgentAction& action);

} // namespace velmora::AgentActionConfirmationPolicy
