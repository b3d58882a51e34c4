#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"

#include <memory>
#include <mutex>

namespace velmora {

// The current routing coordinator, swapped whole when the settings change;
// readers copy the reference under the lock and work on their copy. Any
// thread.
class AppHotkeyShortcutRoutingCoordinatorStore {
public:
    explicit AppHotkeyShortcutRoutingCoordinatorStore(
        std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator);

    std::shared_ptr<const AppHotkeyShortcutRoutingCoordinator> coordinator() const;
    // Puts `fresh` in place of the current coordinator, keeping its
    // onboarding flag.
    void replace(std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> fresh);
    void setOnboardingVisible(bool visible);

private:
    mutable std::mutex lock_;
    std::shared_ptr<AppHotkeyShortcutRoutingCoordinator> coordinator_;
};

} // namespace velmora
