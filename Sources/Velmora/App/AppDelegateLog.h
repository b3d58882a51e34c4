#pragma once

#include <QLoggingCategory>

namespace velmora {

// "com.dantrel.AppDelegate": the application shell's log (launch, quit,
// background services).
Q_DECLARE_LOGGING_CATEGORY(lcAppDelegate)

} // namespace velmora
