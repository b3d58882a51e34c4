#pragma once

#include <QString>

namespace velmora {

// The title and description of the permissions page's rows for paste and
// keyboard access. Both are the X display's (XTest, XInput2): on a Wayland
// session they reach only the apps on Xwayland, and the rows say so rather
// than grant what they do not. No desktop asks for these extensions nor has
// a settings page for them (see SystemSettingsOpener): a display either
// offers one or not, so a row whose extension is missing says so instead of
// offering a button that could do nothing.
struct PermissionRowCopy {
    QString title;
    QString description;
    // What the row says while the display does not offer the extension.
    QString unavailable;

    static PermissionRowCopy pasteAccess(bool waylandSession);
    static PermissionRowCopy keyboardAccess(bool waylandSession);

    bool operator==(const PermissionRowCopy&) const = default;
};

} // namespace velmora
