#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

// Whether the platform's own speech recognizer can be offered, for the engine
// policy, the settings, onboarding and the dictation workflow. This platform
// has no such recognizer, so it is never available.
namespace velmora::AppleSpeechSupport {

// Always false here.
bool isAvailableOnCurrentSystem();

// The platform recognizer when available, else Whisper: whisperLocal here.
TranscriptionBackend preferredLocalBackend();

} // namespace velmora::AppleSpeechSupport
