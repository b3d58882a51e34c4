#include "AppPermissionRecoveryCoordinator.h"

#include <QObject>

namespace velmora {

AppPermissionRecoveryCoordinator::AppPermissionRecoveryCoordinator(
    StatusSubscription inputMonitoringStatus, StatusSubscription accessibilityStatus,
    std::function<void()> updateMenuBarPopoverSize, std::function<bool()> hasEventTap,
    std::function<void()> resetEventTapRetryCount, std::function<void()> setupGlobalHotkey,
    std::function<void(const QString&)> logRecovery)
    : inputMonitoringStatus_(std::move(inputMonitoringStatus))
    , accessibilityStatus_(std::move(accessibilityStatus))
    , updateMenuBarPopoverSize_(std::move(updateMenuBarPopoverSize))
    , hasEventTap_(std::move(hasEventTap))
    , resetEventTapRetryCount_(std::move(resetEventTapRetryCount))
    , setupGlobalHotkey_(std::move(setupGlobalHotkey))
    , logRecovery_(std::move(logRecovery)) {}

AppPermissionRecoveryCoordinator::~AppPermissionRecoveryCoordinator() {
    stop();
}

void AppPermissionRecoveryCoordinator::start() {
    stop();
    subscriptions_.push_back(inputMonitoringStatus_([this](PermissionStatus status) {
        changed(lastInputMonitoring_, status, QStringLiteral("Keyboard access granted"));
    }));
    subscriptions_.push_back(accessibilityStatus_([this](PermissionStatus status) {
        changed(lastAccessibility_, status, QStringLiteral("Paste access granted"));
    }));
}

void AppPermissionRecoveryCoordinator::stop() {
    for (const QMetaObject::Connection& connection : subscriptions_) {
        QObject::disconnect(connection);
    }
    subscriptions_.clear();
    lastInputMonitoring_.reset();
    lastAccessibility_.reset();
}

void AppPermissionRecoveryCoordinator::changed(std::optional<PermissionStatus>& last,
                                               PermissionStatus status, const QString& reason) {
    if (last == status) {
        return;
    }
    last = status;
    if (updateMenuBarPopoverSize_) {
        updateMenuBarPopoverSize_();
    }
    if (status == PermissionStatus::granted && !hasEventTap_()) {
        logRecovery_(reason);
        resetEventTapRetryCount_();
        setupGlobalHotkey_();
    }
}

} // namespace velmora
