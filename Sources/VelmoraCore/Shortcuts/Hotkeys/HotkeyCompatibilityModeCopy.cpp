#include "HotkeyCompatibilityModeCopy.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

namespace velmora::HotkeyCompatibilityModeCopy {

QString fallbackNotification() {
    return AppBranding::displayName +
           QStringLiteral("'s global shortcut is running in compatibility mode. ") +
           AppPreferences::hotkeyDisplayString() +
           QStringLiteral(" may not work in all apps while another program holds it. Choose a "
                          "different shortcut if it does not start recording.");
}

} // namespace velmora::HotkeyCompatibilityModeCopy
