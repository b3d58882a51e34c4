#pragma once

#include <QString>

namespace velmora {

// A button on a notice: the identifier the program receives when it is
// chosen, and the title the user sees.
struct NotificationAction {
    QString identifier;
    QString title;

    bool operator==(const NotificationAction&) const = default;
};

} // namespace velmora
