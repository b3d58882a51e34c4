#pragma once

#include <QLoggingCategory>

namespace velmora {

// whisper.cpp's own log output (model loading, backend set-up, decoding
// notes). Its debug messages are off unless enabled by a logging rule such
// as "com.dantrel.whisper.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcWhisper)

// Routes the log output of whisper.cpp and ggml into lcWhisper at debug
// level instead of stderr. Thread-safe; only the first call does anything.
// Call it before the first whisper.cpp function that may log.
void routeWhisperLogging();

} // namespace velmora
