/*
 * Restores a saved engine choice and resolves it to the backend to use. At startup, stored text
 * becomes a preference; later, that preference and a snapshot of inputs become a backend, with the
 * automatic local choice as the common fallback. The functions keep no state, and recognizer
 * availability is passed in, so the rules can be run for either answer.
 */
#include "TranscriptionBackendRuntimeSupport.h"

namespace velmora::TranscriptionBackendRuntimeSupport {

bool platformSpeechRecognizerAvailable() {
    return false;
}

TranscriptionBackend preferredLocalBackend(bool appleSpeechAvailable) {
    return appleSpeechAvailable ? TranscriptionBackend::appleSpeech
                                : TranscriptionBackend::whisperLocal;
}

std::optional<TranscriptionBackend> resolvedSavedBackend(const std::optional<QString>& rawValue,
                                                         bool appleSpeechAvailable) {
    if (!rawValue) {
        return std::nullopt;
    }
    const auto backend = transcriptionBackendFromRawValue(*rawValue);
    // An empty optional compares unequal to any backend, so unknown text skips this branch and is
    // returned as none.
    if (backend == TranscriptionBackend::appleSpeech && !appleSpeechAvailable) {
        return TranscriptionBackend::whisperLocal;
    }
    return backend;
}

bool canSelect(TranscriptionBackend backend, bool appleSpeechAvailable) {
    return backend != TranscriptionBackend::appleSpeech || appleSpeechAvailable;
}

TranscriptionEnginePreference
restoredEnginePreference(const std::optional<QString>& savedPreferenceRaw,
                         const std::optional<QString>& legacySelectedBackendRaw,
                         bool appleSpeechAvailable) {
    if (savedPreferenceRaw) {
        // Unknown saved text does not end the search: it falls through to the legacy backend and
        // then to automatic. A recognised preference returns inside this block, so the legacy
        // value cannot override it.
        if (const auto saved = transcriptionEnginePreferenceFromRawValue(*savedPreferenceRaw)) {
            if (*saved == TranscriptionEnginePreference::appleSpeech && !appleSpeechAvailable) {
                return TranscriptionEnginePreference::automatic;
            }
            return *saved;
        }
    }
    if (legacySelectedBackendRaw) {
        if (const auto legacy = transcriptionBackendFromRawValue(*legacySelectedBackendRaw)) {
            if (*legacy == TranscriptionBackend::appleSpeech && !appleSpeechAvailable) {
                // The fallback differs from the one for a saved preference: a legacy recognizer
                // becomes a fixed Whisper choice, while a saved one becomes automatic and can
                // still resolve to Parakeet.
                return TranscriptionEnginePreference::whisper;
            }
            return preferenceForBackend(*legacy);
        }
    }
    return TranscriptionEnginePreference::automatic;
}

TranscriptionBackend
preferredAutomaticLocalBackend(const TranscriptionBackendResolutionInputs& inputs) {
    // Checked first, so for an English session an available Parakeet wins even over a Whisper
    // model rated 0.9.
    if (inputs.parakeetAvailable && inputs.sessionLanguageIsEnglish) {
        return TranscriptionBackend::parakeet;
    }
    // The presence test must come before the dereference. The threshold is inclusive: 0.6 picks
    // Whisper here, while 0.59 goes on to the recognizer check.
    if (inputs.bestDownloadedWhisperAccuracy &&
        *inputs.bestDownloadedWhisperAccuracy >= automaticWhisperQualityThreshold) {
        return TranscriptionBackend::whisperLocal;
    }
    // Whisper is also the last resort without the recognizer, even when no model is downloaded, so
    // this result does not prove that a model is present.
    if (!inputs.appleSpeechAvailable) {
        return TranscriptionBackend::whisperLocal;
    }
    return TranscriptionBackend::appleSpeech;
}

TranscriptionBackend resolvedBackend(TranscriptionEnginePreference preference,
                                     const TranscriptionBackendResolutionInputs& inputs) {
    switch (preference) {
    case TranscriptionEnginePreference::automatic:
        return preferredAutomaticLocalBackend(inputs);
    case TranscriptionEnginePreference::whisper:
        return TranscriptionBackend::whisperLocal;
    // Returned without looking at parakeetAvailable, so an explicit choice is kept even while the
    // engine cannot run.
    case TranscriptionEnginePreference::parakeet:
        return TranscriptionBackend::parakeet;
    case TranscriptionEnginePreference::appleSpeech:
        return inputs.appleSpeechAvailable ? TranscriptionBackend::appleSpeech
                                           : preferredAutomaticLocalBackend(inputs);
    case TranscriptionEnginePreference::openAI:
    case TranscriptionEnginePreference::deepgram:
    case TranscriptionEnginePreference::groq:
        // manualBackend is dereferenced without a test, so it must hold a value for these three
        // preferences. The conditional evaluates it only when local-only mode is off.
        return inputs.localOnlyMode ? preferredAutomaticLocalBackend(inputs)
                                    : *manualBackend(preference);
    case TranscriptionEnginePreference::dantrel:
        // Either condition alone forces the local fallback: local-only mode overrides an available
        // service, and an unavailable service is skipped with local-only mode off.
        return inputs.localOnlyMode || !inputs.hostedCloudAvailable
                   ? preferredAutomaticLocalBackend(inputs)
                   : TranscriptionBackend::dantrelCloud;
    }
    Q_UNREACHABLE();
    return TranscriptionBackend::whisperLocal;
}

} // namespace velmora::TranscriptionBackendRuntimeSupport
