#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <optional>

// The check before a dictation on an on-device engine that its model is
// there and loads.
namespace velmora::LocalModelRecordingPreflight {

// Parakeet without a ready model: the failure that asks for its download.
// Whisper with a model that would not load: the failure that says so and
// leads to the model's row. Whisper whose readiness says it cannot
// transcribe otherwise (no model, one still downloading): a local model is
// required. Otherwise none.
std::optional<RecordingFailure>
failure(TranscriptionBackend backend, const DictationEngineReadiness& whisper, bool parakeetReady);

} // namespace velmora::LocalModelRecordingPreflight
