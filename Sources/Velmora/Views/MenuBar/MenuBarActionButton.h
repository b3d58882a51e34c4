#pragma once

#include <QString>

namespace velmora {

// One button of the popover's action area: its title, what it does and
// whether it leads its group (the prominent look) or follows (bordered).
struct MenuBarActionButton {
    enum class Action {
        requestMicrophone,
        requestAccessibility,
        openAccessibilitySettings,
        requestInputMonitoring,
        openInputMonitoringSettings,
        downloadModel,
        openApp,
        openSettings,
        revealInstalledApp,
        revealCurrentBuild,
    };

    QString title;
    Action action = Action::openApp;
    bool prominent = false;

    bool operator==(const MenuBarActionButton&) const = default;
};

} // namespace velmora
