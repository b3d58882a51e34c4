#pragma once

#include <QLoggingCategory>

namespace velmora {

// "com.dantrel.AppState": the dictation's log, where it has always been.
Q_DECLARE_LOGGING_CATEGORY(lcDictationRecording)

} // namespace velmora
