/*
 * Builds the compatibility mode notice on the first call and keeps it in a function-local static,
 * so the returned reference stays valid for callers that hold on to it.
 */
#include "HotkeyCompatibilityModeCopy.h"

#include "VelmoraCore/Configuration/AppProfile/AppBranding.h"

namespace velmora::HotkeyCompatibilityModeCopy {

const QString& fallbackNotification() {
    static const QString text =
        AppBranding::displayName +
        QStringLiteral("'s global shortcut is running in compatibility mode. Alt+Space may not "
                       "work in all apps. Grant Accessibility permission in system settings > "
                       "Privacy & Security, or choose a different shortcut.");
    return text;
}

} // namespace velmora::HotkeyCompatibilityModeCopy
