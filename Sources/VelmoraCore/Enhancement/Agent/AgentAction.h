#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentActionType.h"

#include <QString>

namespace velmora {

// One spoken agent command, understood: what to do and with what, as the
// confirmation shows it and the executor runs it.
struct AgentAction {
    AgentActionType type = AgentActionType::unknown;
    // The address, search query, shell command, script or application name;
    // for an unknown command the text exactly as it was spoken.
    QString target;
    // Set only for a shell command that looks as if it could delete or
    // change something.
    bool isDestructive = false;
    // One line for the user: the confirmation's message, the cancellation
    // notice.
    QString displayDescription;

    bool operator==(const AgentAction&) const = default;
};

} // namespace velmora
