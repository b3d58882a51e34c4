/*
 * Maps each backend to its raw string, display name, cloud flag and TranscriptionBackend value.
 * The switches have no default case, so a new enumerator needs a case in each of the four, and
 * Q_UNREACHABLE makes any value outside the enum undefined behaviour.
 */
#include "HistoryRetranscriptionBackend.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

// These strings are the keys for reading a backend back, so changing one leaves text written with
// the old string without a match. They are separate from the display names: local is "local" here
// but "Whisper" there.
QString toRawValue(HistoryRetranscriptionBackend backend) {
    switch (backend) {
    case HistoryRetranscriptionBackend::local:
        return QStringLiteral("local");
    case HistoryRetranscriptionBackend::appleSpeech:
        return QStringLiteral("appleSpeech");
    case HistoryRetranscriptionBackend::openAI:
        return QStringLiteral("openAI");
    case HistoryRetranscriptionBackend::deepgram:
        return QStringLiteral("deepgram");
    case HistoryRetranscriptionBackend::groq:
        return QStringLiteral("groq");
    }
    Q_UNREACHABLE();
    return {};
}

// The list passed here holds the candidates, so a backend missing from it cannot be read back.
std::optional<HistoryRetranscriptionBackend>
historyRetranscriptionBackendFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allHistoryRetranscriptionBackends, rawValue);
}

QString displayName(HistoryRetranscriptionBackend backend) {
    switch (backend) {
    case HistoryRetranscriptionBackend::local:
        return QStringLiteral("Whisper");
    case HistoryRetranscriptionBackend::appleSpeech:
        return QStringLiteral("Apple Speech");
    case HistoryRetranscriptionBackend::openAI:
        return QStringLiteral("OpenAI");
    case HistoryRetranscriptionBackend::deepgram:
        return QStringLiteral("Deepgram");
    case HistoryRetranscriptionBackend::groq:
        return QStringLiteral("Groq");
    }
    Q_UNREACHABLE();
    return {};
}

// Apple Speech counts as not cloud, like the local engine.
bool isCloud(HistoryRetranscriptionBackend backend) {
    switch (backend) {
    case HistoryRetranscriptionBackend::local:
    case HistoryRetranscriptionBackend::appleSpeech:
        return false;
    case HistoryRetranscriptionBackend::openAI:
    case HistoryRetranscriptionBackend::deepgram:
    case HistoryRetranscriptionBackend::groq:
        return true;
    }
    Q_UNREACHABLE();
    return false;
}

// The names differ between the two enums: local becomes whisperLocal and groq becomes cloudGroq.
TranscriptionBackend transcriptionBackend(HistoryRetranscriptionBackend backend) {
    switch (backend) {
    case HistoryRetranscriptionBackend::local:
        return TranscriptionBackend::whisperLocal;
    case HistoryRetranscriptionBackend::appleSpeech:
        return TranscriptionBackend::appleSpeech;
    case HistoryRetranscriptionBackend::openAI:
        return TranscriptionBackend::cloudOpenAI;
    case HistoryRetranscriptionBackend::deepgram:
        return TranscriptionBackend::cloudDeepgram;
    case HistoryRetranscriptionBackend::groq:
        return TranscriptionBackend::cloudGroq;
    }
    Q_UNREACHABLE();
    return TranscriptionBackend::whisperLocal;
}

} // namespace velmora
