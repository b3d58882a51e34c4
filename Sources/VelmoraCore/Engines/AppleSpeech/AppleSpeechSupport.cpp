#include "AppleSpeechSupport.h"

#include "VelmoraCore/Configuration/Engines/TranscriptionBackendRuntimeSupport.h"

namespace velmora::AppleSpeechSupport {

bool isAvailableOnCurrentSystem() {
    return TranscriptionBackendRuntimeSupport::platformSpeechRecognizerAvailable();
}

TranscriptionBackend preferredLocalBackend() {
    return TranscriptionBackendRuntimeSupport::preferredLocalBackend(isAvailableOnCurrentSystem());
}

} // namespace velmora::AppleSpeechSupport
