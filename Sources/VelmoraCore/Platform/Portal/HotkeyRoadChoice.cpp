/*
 * Settles the hotkey's road at once on X11 or without a frontend, and otherwise after one reading
 * of the portal's interface.
 */
#include "HotkeyRoadChoice.h"

#include "DesktopPortalFrontend.h"
#include "DesktopPortalNames.h"

#include <utility>

namespace velmora::HotkeyRoadChoice {

void choose(bool waylandSession, DesktopPortalFrontend* frontend,
            std::function<void(HotkeyRoad road)> done) {
    if (!waylandSession || frontend == nullptr) {
        done(hotkeyRoadFor(waylandSession, false));
        return;
    }
    // A reading that carries a version counts as the portal being offered.
    frontend->readInterface(
        DesktopPortalNames::globalShortcutsInterface,
        [done = std::move(done)](const DesktopPortalFrontend::Interface& portal) {
            done(hotkeyRoadFor(true, portal.version.has_value()));
        });
}

} // namespace velmora::HotkeyRoadChoice
