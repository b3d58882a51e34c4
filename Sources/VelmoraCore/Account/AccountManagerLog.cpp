/*
 * Defines the logging category object that the header declares.
 */
#include "AccountManagerLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(accountManagerLog, "com.dantrel.AccountManager")

} // namespace velmora
