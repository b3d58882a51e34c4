#pragma once

#include <QString>

namespace velmora {

// The texts of the dialog that asks the user to confirm an agent action.
struct AgentActionConfirmationDescriptor {
    QString title;
    QString message;
    QString confirmButtonTitle;
    // The action runs code: the dialog takes the warning style.
    bool isWarning = false;

    bool operator==(const AgentActionConfirmationDescriptor&) const = default;
};

} // namespace velmora
