/*
 * Maps each engine preference to its stored text, its shown name and the backend it pins. The two
 * switches are the source of these mappings, while the lookups in the other direction walk
 * allTranscriptionEnginePreferences. A new preference therefore needs a case in both switches and
 * an entry in that array.
 */
#include "TranscriptionEnginePreference.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

// These texts are what gets saved, so changing one leaves choices saved earlier without a match.
QString toRawValue(TranscriptionEnginePreference preference) {
    switch (preference) {
    case TranscriptionEnginePreference::automatic:
        return QStringLiteral("Automatic");
    case TranscriptionEnginePreference::whisper:
        return QStringLiteral("Whisper");
    case TranscriptionEnginePreference::parakeet:
        return QStringLiteral("Parakeet");
    case TranscriptionEnginePreference::appleSpeech:
        return QStringLiteral("Apple Speech");
    case TranscriptionEnginePreference::openAI:
        return QStringLiteral("OpenAI");
    case TranscriptionEnginePreference::deepgram:
        return QStringLiteral("Deepgram");
    case TranscriptionEnginePreference::groq:
        return QStringLiteral("Groq");
    case TranscriptionEnginePreference::dantrel:
        return QStringLiteral("Dantrel Cloud");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionEnginePreference>
transcriptionEnginePreferenceFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allTranscriptionEnginePreferences, rawValue);
}

// Only the platform recognizer is shown under a name of its own; its stored text stays "Apple
// Speech".
QString displayName(TranscriptionEnginePreference preference) {
    if (preference == TranscriptionEnginePreference::appleSpeech) {
        return platformRecognizerDisplayName;
    }
    return toRawValue(preference);
}

// No two preferences share a backend, and preferenceForBackend() relies on that to have a single
// answer.
std::optional<TranscriptionBackend> manualBackend(TranscriptionEnginePreference preference) {
    switch (preference) {
    case TranscriptionEnginePreference::automatic:
        return std::nullopt;
    case TranscriptionEnginePreference::whisper:
        return TranscriptionBackend::whisperLocal;
    case TranscriptionEnginePreference::parakeet:
        return TranscriptionBackend::parakeet;
    case TranscriptionEnginePreference::appleSpeech:
        return TranscriptionBackend::appleSpeech;
    case TranscriptionEnginePreference::openAI:
        return TranscriptionBackend::cloudOpenAI;
    case TranscriptionEnginePreference::deepgram:
        return TranscriptionBackend::cloudDeepgram;
    case TranscriptionEnginePreference::groq:
        return TranscriptionBackend::cloudGroq;
    case TranscriptionEnginePreference::dantrel:
        return TranscriptionBackend::dantrelCloud;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

TranscriptionEnginePreference preferenceForBackend(TranscriptionBackend backend) {
    for (const auto preference : allTranscriptionEnginePreferences) {
        // Automatic gives none, which never equals a backend, so it is passed over; whisperLocal
        // matches at the second entry, whisper.
        if (manualBackend(preference) == backend) {
            return preference;
        }
    }
    // Each backend must be named by some preference, because running off the loop is undefined
    // behaviour.
    Q_UNREACHABLE();
    return TranscriptionEnginePreference::automatic;
}

} // namespace velmora
