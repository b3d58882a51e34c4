#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"

#include <memory>
#include <mutex>

namespace velmora {

// The current routing snapshot, swapped whole when the settings change.
// Readers take the lock only to copy the pointer and then work on their
// copy. Any thread.
class AppHotkeyShortcutRoutingCoordinatorStore {
public:
    explicit AppHotkeyShortcutRoutingCoordinatorStore(
        std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator);

    std::shared_ptr<const AppHotkeyShortcutRoutingCoordinator> coordinator() const;
    // Replaces the snapshot; the new one keeps the onboarding flag of the
    // old one.
    void replace(std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator);
    void setOnboardingVisible(bool visible);

private:
    mutable std::mutex lock_;
    std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator_;
};

} // namespace velmora
