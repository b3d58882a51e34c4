/*
 * Defines the logging category shared by the engine and its sample transcriber.
 */
#include "WhisperLocalLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcWhisperLocal, "com.dantrel.WhisperLocal")

} // namespace velmora
