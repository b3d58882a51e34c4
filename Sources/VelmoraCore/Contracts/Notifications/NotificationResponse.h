#pragma once

#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace velmora {

// The user acted on a notice: chose one of its actions, or clicked the
// notice itself (defaultActionIdentifier).
struct NotificationResponse {
    static constexpr QLatin1StringView defaultActionIdentifier{"default"};

    QString requestIdentifier;
    std::optional<QString> categoryIdentifier;
    QString actionIdentifier;

    bool operator==(const NotificationResponse&) const = default;
};

} // namespace velmora
