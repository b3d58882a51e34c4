/*
 * Passes both questions to TranscriptionBackendRuntimeSupport; the choice of local backend is fed
 * the same availability answer that callers get.
 */
#include "AppleSpeechSupport.h"

#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"

namespace velmora::AppleSpeechSupport {

bool isAvailableOnCurrentSystem() {
    return TranscriptionBackendRuntimeSupport::platformSpeechRecognizerAvailable();
}

TranscriptionBackend preferredLocalBackend() {
    return TranscriptionBackendRuntimeSupport::preferredLocalBackend(isAvailableOnCurrentSystem());
}

} // namespace velmora::AppleSpeechSupport
