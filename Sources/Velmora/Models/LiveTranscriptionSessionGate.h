#pragma once

#include "VelmoraCore/Support/TranscriptionSessionGate.h"

namespace velmora {

// The session of a dictation's transcription: stopping a recording begins
// one, cancelling invalidates it.
struct LiveTranscriptionSessionGate : TranscriptionSessionGate {};

} // namespace velmora
