#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <optional>

// The check before a dictation on an on-device engine that its model is
// there.
namespace velmora::LocalModelRecordingPreflight {

// Parakeet without a ready model: the failure that asks for its download;
// Whisper without one: a local model is required; otherwise none.
std::optional<RecordingFailure> failure(TranscriptionBackend backend, bool whisperReady,
                                        bool parakeetReady);

} // namespace velmora::LocalModelRecordingPreflight
