#pragma once

#include <QString>

#include <optional>

namespace velmora {

// One notice to show. A notice posted under the identifier of one still on
// screen replaces it.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    // The category whose actions the notice offers; none offers no actions.
    std::optional<QString> categoryIdentifier;
    // Whether the notification service may play its sound for the notice.
    bool playsDefaultSound = true;

    bool operator==(const NotificationRequest&) const = default;
};

} // namespace velmora
