#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The menu-bar popover's record control.
struct MenuBarRecordControlPresentation {
    QString title;
    // The line under the title.
    std::optional<QString> detail;
    // A symbol image's name.
    QString symbolName;
    QString accessibilityLabel;
    // Whether the recording hotkey is shown beside the control.
    bool showsShortcut = false;

    bool operator==(const MenuBarRecordControlPresentation&) const = default;
};

} // namespace velmora
