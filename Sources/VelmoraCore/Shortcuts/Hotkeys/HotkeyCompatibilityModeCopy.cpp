/*
 * Joins the application's display name and the hotkey's display string into one English message,
 * reading the hotkey from the defaults on each call; the literals carry the spaces between the
 * parts.
 */
#include "HotkeyCompatibilityModeCopy.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

namespace velmora {

QString HotkeyCompatibilityModeCopy::fallbackNotification(const UserDefaultsStore& defaults) {
    return AppBranding::displayName +
           QStringLiteral("'s global shortcut is running in compatibility mode. ") +
           AppPreferences::hotkeyDisplayString(defaults) +
           QStringLiteral(" may not work in all apps while another program holds it. Choose a "
                          "different shortcut if it does not start recording.");
}

} // namespace velmora
