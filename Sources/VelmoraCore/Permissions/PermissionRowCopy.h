#pragma once

#include <QString>

namespace velmora {

// The title and description of the permissions page's rows for paste and
// keyboard access. Both are the X display's (XTest, XInput2): on a Wayland
// session they reach only the apps on Xwayland, and the rows say so rather
// than grant what they do not.
struct PermissionRowCopy {
    QString title;
    QString description;

    static PermissionRowCopy pasteAccess(bool waylandSession);
    static PermissionRowCopy keyboardAccess(bool waylandSession);

    bool operator==(const PermissionRowCopy&) const = default;
};

} // namespace velmora
