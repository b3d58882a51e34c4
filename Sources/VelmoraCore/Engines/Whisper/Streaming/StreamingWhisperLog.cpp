/*
 * Defines the logging category that the streaming preview's messages go through.
 */
#include "StreamingWhisperLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcStreamingWhisper, "com.dantrel.StreamingWhisper")

} // namespace velmora
