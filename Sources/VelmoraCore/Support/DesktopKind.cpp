/*
 * Finds the first name in a desktop list that the program knows; the list's order decides, not the
 * table's.
 */
#include "DesktopKind.h"

#include <QLatin1StringView>

namespace velmora {

DesktopKind desktopKindFrom(const QString& currentDesktop) {
    const struct {
        QLatin1StringView name;
        DesktopKind desktop;
    } known[] = {{QLatin1StringView("KDE"), DesktopKind::kde},
                 {QLatin1StringView("GNOME"), DesktopKind::gnome},
                 {QLatin1StringView("Hyprland"), DesktopKind::hyprland},
                 {QLatin1StringView("sway"), DesktopKind::sway}};
    // "ubuntu:GNOME" passes over "ubuntu", which matches no entry, and gives gnome. An empty value
    // has no parts, so it ends as other.
    for (const QString& name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        for (const auto& entry : known) {
            if (name.compare(entry.name, Qt::CaseInsensitive) == 0) {
                return entry.desktop;
            }
        }
    }
    return DesktopKind::other;
}

} // namespace velmora
