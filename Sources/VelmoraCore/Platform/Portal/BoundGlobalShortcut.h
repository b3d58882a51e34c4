#pragma once

#include <QString>

namespace velmora {

// One shortcut as the desktop bound it: its id, its description and the
// desktop's own words for the keys that trigger it (`trigger_description`,
// "Ctrl+Alt+D"; empty when the desktop gave none or the user left it
// unassigned).
struct BoundGlobalShortcut {
    QString id;
    QString description;
    QString triggerDescription;

    bool operator==(const BoundGlobalShortcut&) const = default;
};

} // namespace velmora
