/*
 * Builds the wording of the two X display rows, with one set of texts for X11 sessions and one for
 * Wayland. Each factory fills title, description and unavailable by position, so the initialisers
 * must keep the member order of the struct. Neither asks whether the display offers the extension:
 * the unavailable text is supplied regardless, and choosing when to show it is left to the caller.
 */
#include "PermissionRowCopy.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora {

namespace {

const QString& product() {
    return AppBranding::displayName;
}

// The leading space matters because this is joined directly to the title, giving "Paste Access
// (X11 apps)".
const QString onXwaylandOnly = QStringLiteral(" (X11 apps)");

} // namespace

PermissionRowCopy PermissionRowCopy::pasteAccess(bool waylandSession) {
    // Spelled like PermissionNames::accessibility but written out here, so a rename there has to
    // be repeated.
    const QString title = QStringLiteral("Paste Access");
    if (waylandSession) {
        // The description points to "the row below" for apps outside Xwayland, so it relies on the
        // order of the rows on the page.
        return {title + onXwaylandOnly,
                QStringLiteral("Lets ") + product() +
                    QStringLiteral(" paste into apps that run on Xwayland, through the X "
                                   "display's XTest extension; the row below tells how text "
                                   "reaches the other apps"),
                QStringLiteral("The X display offers no way to type into apps on Xwayland")};
    }
    return {title,
            QStringLiteral("Optional. Lets ") + product() +
                QStringLiteral(" paste transcribed text into the focused app through the X "
                               "display's XTest extension"),
            QStringLiteral("This display offers no way to type into other apps")};
}

PermissionRowCopy PermissionRowCopy::keyboardAccess(bool waylandSession) {
    const QString title = QStringLiteral("Keyboard Access");
    if (waylandSession) {
        // The description mentions Shortcuts by name and has to change if that name does.
        return {title + onXwaylandOnly,
                QStringLiteral("Sees the global hotkey only while an app on Xwayland has the "
                               "focus, through the X display's XInput2 extension; in other apps "
                               "the desktop carries the hotkey (see Shortcuts)"),
                QStringLiteral("The X display shows no keys typed into apps on Xwayland")};
    }
    return {title,
            QStringLiteral("Optional. Lets the global hotkey work while ") + product() +
                QStringLiteral(" stays in the background, through the X display's XInput2 "
                               "extension"),
            QStringLiteral("This display shows no keys typed into other apps")};
}

} // namespace velmora
