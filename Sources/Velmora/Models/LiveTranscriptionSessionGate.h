#pragma once

#include "TranscriptionSessionGate.h"

namespace velmora {

// The session of a dictation's transcription: stopping a recording begins
// one, cancelling invalidates it.
struct LiveTranscriptionSessionGate : TranscriptionSessionGate {};

} // namespace velmora
