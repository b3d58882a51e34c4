#pragma once

#include <QString>

namespace velmora {

// One shortcut a program asks the GlobalShortcuts portal to bind: its id
// (the program's own name for it, echoed in Activated and Deactivated),
// what it does in words the desktop shows, and the trigger it would like
// ("CTRL+ALT+d", "LOGO+F9"; empty leaves the choice to the user).
struct GlobalShortcutRequest {
    QString id;
    QString description;
    QString preferredTrigger;

    bool operator==(const GlobalShortcutRequest&) const = default;
};

} // namespace velmora
