#pragma once

#include <exception>

// Two small rules of the recording workflow.
namespace velmora::RecordingRuntimeSupport {

// Whether other heavy work (a file transcription, a meeting) may start: only
// when no capture runs and no recording is being processed.
bool canStartCompetingWork(bool isCaptureActive, bool isProcessing);

// Whether a transcription error is the task's own cancellation, which is
// never reported as a failure.
bool shouldIgnoreTranscriptionError(const std::exception& error);

} // namespace velmora::RecordingRuntimeSupport
