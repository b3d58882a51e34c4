#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Installs the global hotkey again as soon as Input Monitoring or
// Accessibility is granted while no grabs are installed. Every change of
// either status also resizes the menu-bar popover. Main thread only.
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
    void statusChanged(std::optional<PermissionStatus>& last, PermissionStatus status,
                       const QString& reason);

    const StatusSubscription inputMonitoringStatus_;
    const StatusSubscription accessibilityStatus_;
    const std::function<void()> updateMenuBarPopoverSize_;
    const std::function<bool()> hasEventTap_;
    const std::function<void()> resetEventTapRetryCount_;
    const std::function<void()> setupGlobalHotkey_;
    const std::function<void(const QString&)> logRecovery_;
    std::vector<QMetaObject::Connection> cancellables_;
    std::optional<PermissionStatus> lastInputMonitoring_;
    std::optional<PermissionStatus> lastAccessibility_;
};

} // namespace velmora
