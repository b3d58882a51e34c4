#pragma once

#include <QString>

// Whether this process may use the desktop's notification service. Only the
// application program itself posts notices: a test runner or another tool
// built from the same code never touches the service.
namespace velmora::NotificationAuthorizationEnvironment {

// True when the executable's file name is exactly the application program's
// name ("dantrel", case-sensitive).
bool canUseUserNotifications(const QString& executablePath);

// The running process.
bool canUseUserNotifications();

} // namespace velmora::NotificationAuthorizationEnvironment
