#pragma once

#include <QLoggingCategory>

namespace velmora {

// The local Whisper engine's account of each file it transcribes: the model,
// the decoding path, the windows and the outcome. Every line is written at
// critical level, so it shows in the default log.
Q_DECLARE_LOGGING_CATEGORY(lcWhisperLocal)

} // namespace velmora
