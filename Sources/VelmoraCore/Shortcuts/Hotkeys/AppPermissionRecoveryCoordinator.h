#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Installs the hotkey again as soon as keyboard or paste access is granted
// while nothing is installed; every change of either status is also
// reported to updateMenuBarPopoverSize (the tray popover's size follows).
// Main thread.
class AppPermissionRecoveryCoordinator {
public:
    // Calls the given function with every new status of one permission (the
    // current one is not reported); answers the subscription.
    using StatusSubscription =
        std::function<QMetaObject::Connection(std::function<void(PermissionStatus)>)>;

    AppPermissionRecoveryCoordinator(StatusSubscription inputMonitoringStatus,
                                     StatusSubscription accessibilityStatus,
                                     std::function<void()> updateMenuBarPopoverSize,
                                     std::function<bool()> hasEventTap,
                                     std::function<void()> resetEventTapRetryCount,
                                     std::function<void()> setupGlobalHotkey,
                                     std::function<void(const QString&)> logRecovery);
    ~AppPermissionRecoveryCoordinator();
    AppPermissionRecoveryCoordinator(const AppPermissionRecoveryCoordinator&) = delete;
    AppPermissionRecoveryCoordinator& operator=(const AppPermissionRecoveryCoordinator&) = delete;

    void start();
    void stop();

private:
    void changed(std::optional<PermissionStatus>& last, PermissionStatus status,
                 const QString& reason);

    const StatusSubscription inputMonitoringStatus_;
    const StatusSubscription accessibilityStatus_;
    const std::function<void()> updateMenuBarPopoverSize_;
    const std::function<bool()> hasEventTap_;
    const std::function<void()> resetEventTapRetryCount_;
    const std::function<void()> setupGlobalHotkey_;
    const std::function<void(const QString&)> logRecovery_;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::optional<PermissionStatus> lastInputMonitoring_;
    std::optional<PermissionStatus> lastAccessibility_;
};

} // namespace velmora
