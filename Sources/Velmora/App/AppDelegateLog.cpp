/*
 * Defines the logging category that its header declares for other sources.
 */
#include "AppDelegateLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcAppDelegate, "com.dantrel.AppDelegate")

} // namespace velmora
