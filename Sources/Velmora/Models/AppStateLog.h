#pragma once

#include <QLoggingCategory>

namespace velmora {

// "com.dantrel.AppState": the application state's log.
Q_DECLARE_LOGGING_CATEGORY(lcAppState)

} // namespace velmora
