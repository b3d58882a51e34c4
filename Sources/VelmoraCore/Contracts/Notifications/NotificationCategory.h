#pragma once

#include "VelmoraCore/Contracts/Notifications/NotificationAction.h"

#include <QString>

#include <vector>

namespace velmora {

// A kind of notice and the actions every notice of that kind offers.
struct NotificationCategory {
    QString identifier;
    std::vector<NotificationAction> actions;

    bool operator==(const NotificationCategory&) const = default;
};

} // namespace velmora
