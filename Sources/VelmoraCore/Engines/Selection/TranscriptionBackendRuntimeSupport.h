#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendResolutionInputs.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"

#include <QString>

#include <optional>

// The rules that turn an engine preference and the state of the machine into
// the backend that transcribes the next recording.
namespace velmora::TranscriptionBackendRuntimeSupport {

// Automatic picks Whisper once a downloaded model is at least this accurate.
inline constexpr double automaticWhisperQualityThreshold = 0.6;

// Whether the platform speech recognizer exists. Linux has none.
bool platformSpeechRecognizerAvailable();

// The platform recognizer when available, else Whisper.
TranscriptionBackend preferredLocalBackend(bool appleSpeechAvailable);

// The backend stored under rawValue; none for no text or an unknown one. A
// stored platform recognizer becomes Whisper when the recognizer is
// unavailable.
std::optional<TranscriptionBackend> resolvedSavedBackend(const std::optional<QString>& rawValue,
                                                         bool appleSpeechAvailable);

// False only for the platform recognizer while it is unavailable.
bool canSelect(TranscriptionBackend backend, bool appleSpeechAvailable);

// The preference to start with: the saved preference (a saved platform
// recognizer falls back to automatic when unavailable), else the preference
// of the legacy stored backend (a legacy platform recognizer falls back to
// Whisper when unavailable), else automatic.
TranscriptionEnginePreference
restoredEnginePreference(const std::optional<QString>& savedPreferenceRaw,
                         const std::optional<QString>& legacySelectedBackendRaw,
                         bool appleSpeechAvailable);

// The local backend Automatic picks: Parakeet for English when available,
// then Whisper with a good enough downloaded model, then Whisper when the
// platform recognizer is unavailable, else the platform recognizer. Reads
// every input but localOnlyMode and hostedCloudAvailable.
TranscriptionBackend
preferredAutomaticLocalBackend(const TranscriptionBackendResolutionInputs& inputs);

// The backend for a preference. Whisper and Parakeet resolve to themselves
// whether or not a model is present; cloud choices fall back to the automatic
// local choice in local-only mode, the hosted service also when it is not
// available, the platform recognizer when it is unavailable.
TranscriptionBackend resolvedBackend(TranscriptionEnginePreference preference,
                                     const TranscriptionBackendResolutionInputs& inputs);

} // namespace velmora::TranscriptionBackendRuntimeSupport
