#pragma once

#include "VelmoraCore/Platform/Desktop/FreedesktopNotifier.h"

#include <QString>

namespace velmora {

// Says why the program cannot start where the user will see it: on stderr,
// and in a desktop notification when the notification service answers
// within two seconds. For failures found before the application object
// exists: without one it makes a short-lived core application of its own.
class StartupFailureNotice {
public:
    static constexpr int notificationTimeLimitMilliseconds = 2000;

    StartupFailureNotice() = delete;

    static void
    show(const QString& sentence, int argc, char** argv,
         const QString& notificationService = QString(FreedesktopNotifier::defaultServiceName));
};

} // namespace velmora
