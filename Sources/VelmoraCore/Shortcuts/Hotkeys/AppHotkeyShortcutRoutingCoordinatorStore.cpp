#include "AppHotkeyShortcutRoutingCoordinatorStore.h"

namespace velmora {

AppHotkeyShortcutRoutingCoordinatorStore::AppHotkeyShortcutRoutingCoordinatorStore(
    std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator)
    : coordinator_(std::move(coordinator)) {}

std::shared_ptr<const AppHotkeyShortcutRoutingCoordinator>
AppHotkeyShortcutRoutingCoordinatorStore::coordinator() const {
    const std::lock_guard guard(lock_);
    return coordinator_;
}

void AppHotkeyShortcutRoutingCoordinatorStore::replace(
    std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> fresh) {
    const std::lock_guard guard(lock_);
    fresh->setOnboardingVisible(coordinator_->isOnboardingVisible());
    coordinator_ = std::move(fresh);
}

void AppHotkeyShortcutRoutingCoordinatorStore::setOnboardingVisible(bool visible) {
    const std::lock_guard guard(lock_);
    coordinator_->setOnboardingVisible(visible);
}

} // namespace velmora
