/*
 * Decides from the executable's file name whether the process is the application itself.
 */
#include "NotificationAuthorizationEnvironment.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velmora::NotificationAuthorizationEnvironment {

bool canUseUserNotifications(const QString& executablePath) {
    static const QString programName = AppBranding::displayName.toLower();
    return !executablePath.isEmpty() && QFileInfo(executablePath).fileName() == programName;
}

bool canUseUserNotifications() {
    // Qt can report the executable's path only once an application object exists, so without one
    // the answer is no.
    return QCoreApplication::instance() != nullptr &&
           canUseUserNotifications(QCoreApplication::applicationFilePath());
}

} // namespace velmora::NotificationAuthorizationEnvironment
