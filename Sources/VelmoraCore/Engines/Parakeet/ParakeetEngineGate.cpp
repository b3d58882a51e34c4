/*
 * Chooses the backend from a single flag: true gives Parakeet without a notice, false gives local
 * Whisper with one, so a notice is present exactly when the choice fell back.
 */
#include "ParakeetEngineGate.h"

namespace velmora::ParakeetEngineGate {

QString unavailableFallbackNotice() {
    return QStringLiteral("Parakeet isn't available in this build \u2014 using Whisper for this "
                          "dictation.");
}

Resolution resolve(bool compiledIn) {
    if (compiledIn) {
        return {.backend = TranscriptionBackend::parakeet, .fallbackNotice = std::nullopt};
    }
    return {.backend = TranscriptionBackend::whisperLocal,
            .fallbackNotice = unavailableFallbackNotice()};
}

} // namespace velmora::ParakeetEngineGate
