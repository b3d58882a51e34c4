#pragma once

#include "VelmoraCore/Support/TranscriptionSessionGate.h"

namespace velmora {

// The session of a file transcription: each job begins one, cancelling
// invalidates it.
struct FileTranscriptionSessionGate : TranscriptionSessionGate {};

} // namespace velmora
