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
    std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator) {
    const std::lock_guard guard(lock_);
    coordinator->setOnboardingVisible(coordinator_->isOnboardingVisible());
    coordinator_ = std::move(coordinator);
}

void AppHotkeyShortcutRoutingCoordinatorStore::setOnboardingVisible(bool visible) {
    const std::lock_guard guard(lock_);
    coordinator_->setOnboardingVisible(visible);
}

} // namespace velmora
