/*
 * Picks an application's identifier from what a window declares, first match wins, and cuts
 * identifiers down to their last part.
 */
#include "ApplicationIdentity.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Support/NonBlankText.h"

namespace velmora::ApplicationIdentity {

std::optional<QString> identifier(const ActiveWindowInfo& window, qint32 ownProcessIdentifier) {
    // An absent process identifier never equals a number, so such a window goes on to its declared
    // names.
    if (window.processIdentifier == ownProcessIdentifier) {
        return AppBranding::bundleIdentifier;
    }
    if (std::optional<QString> desktopEntryId = nonBlankText(window.desktopEntryId)) {
        return desktopEntryId;
    }
    return nonBlankText(window.windowClass);
}

QString lastComponent(const QString& identifier) {
    return identifier.section(u'.', -1);
}

} // namespace velmora::ApplicationIdentity
