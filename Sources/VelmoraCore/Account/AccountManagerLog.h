#pragma once

#include <QLoggingCategory>

namespace velmora {

// The account manager's log, "com.dantrel.AccountManager".
Q_DECLARE_LOGGING_CATEGORY(accountManagerLog)

} // namespace velmora
