/*
 * Two stateless checks: one needs both flags clear, the other matches the error's dynamic type, so
 * types derived from CancellationError match too.
 */
#include "RecordingRuntimeSupport.h"

#include "VelmoraCore/Support/CancellationError.h"

namespace velmora::RecordingRuntimeSupport {

bool canStartCompetingWork(bool isCaptureActive, bool isProcessing) {
    return !isCaptureActive && !isProcessing;
}

bool shouldIgnoreTranscriptionError(const std::exception& error) {
    return dynamic_cast<const CancellationError*>(&error) != nullptr;
}

} // namespace velmora::RecordingRuntimeSupport
