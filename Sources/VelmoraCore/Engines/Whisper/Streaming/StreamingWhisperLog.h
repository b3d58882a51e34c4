#pragma once

#include <QLoggingCategory>

namespace velmora {

// The live preview: sessions starting and stopping, windows and segments
// transcribed, skipped or failed, and the rolling buffer's trims.
Q_DECLARE_LOGGING_CATEGORY(lcStreamingWhisper)

} // namespace velmora
