#pragma once

#include "VelmoraCore/Contracts/Notifications/NotificationCategory.h"
#include "VelmoraCore/Contracts/Notifications/NotificationRequest.h"
#include "VelmoraCore/Contracts/Notifications/NotificationResponse.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// The bus name of the desktop's notification service on the session bus.
inline constexpr QLatin1StringView desktopNotificationServiceName{"org.freedesktop.Notifications"};

// Posts notices on the desktop and reports the actions the user chooses on
// them. Main thread only.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    using DeliveryCompletion = std::function<void(const std::optional<QString>& error)>;
    using AuthorizationCompletion =
        std::function<void(bool granted, const std::optional<QString>& error)>;

    explicit DesktopNotifier(QObject* parent = nullptr) : QObject(parent) {}
    ~DesktopNotifier() override = default;

    // The categories notices may name; replaces any set before.
    virtual void setNotificationCategories(std::vector<NotificationCategory> categories) = 0;

    // Asks whether the desktop shows notices: granted when it does, else why
    // not.
    virtual void requestAuthorization(AuthorizationCompletion completion) = 0;

    // Posts the notice; completion (optional) learns whether the desktop took
    // it.
    virtual void add(const NotificationRequest& request, DeliveryCompletion completion = {}) = 0;

Q_SIGNALS:
    // The user chose an action on one of this notifier's notices.
    void responseReceived(const velmora::NotificationResponse& response);
};

} // namespace velmora
