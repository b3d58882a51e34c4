/*
 * Defines the logging category that the AppState sources write to.
 */
#include "AppStateLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcAppState, "com.dantrel.AppState")

} // namespace velmora
