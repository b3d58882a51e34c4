/*
 * Holds the fixed facts about each transcription backend: its stored text, its on-screen name,
 * whether it runs in the cloud and which provider it belongs to. Stored text and display text are
 * kept apart, so names can change on screen while saved settings and records still parse. The
 * classification functions build on isCloud or on direct comparisons, and two switches map between
 * cloud backends and providers.
 */
#include "TranscriptionBackend.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

// These strings are persisted, so editing one would stop values saved earlier from being
// recognised. Wording for the screen belongs in displayName.
QString toRawValue(TranscriptionBackend backend) {
    switch (backend) {
    case TranscriptionBackend::whisperLocal:
        return QStringLiteral("Local (whisper.cpp)");
    case TranscriptionBackend::parakeet:
        return QStringLiteral("Parakeet (Core ML)");
    case TranscriptionBackend::appleSpeech:
        return QStringLiteral("Apple Speech");
    case TranscriptionBackend::cloudOpenAI:
        return QStringLiteral("OpenAI");
    case TranscriptionBackend::cloudDeepgram:
        return QStringLiteral("Deepgram");
    case TranscriptionBackend::cloudGroq:
        return QStringLiteral("Groq");
    case TranscriptionBackend::dantrelCloud:
        return QStringLiteral("Dantrel Cloud");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionBackend> transcriptionBackendFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allTranscriptionBackends, rawValue);
}

QString displayName(TranscriptionBackend backend) {
    switch (backend) {
    case TranscriptionBackend::whisperLocal:
        return QStringLiteral("Whisper");
    case TranscriptionBackend::parakeet:
        return QStringLiteral("Parakeet");
    case TranscriptionBackend::appleSpeech:
        return platformRecognizerDisplayName;
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
    case TranscriptionBackend::dantrelCloud:
        // The cloud backends have the same text stored and shown, so a change to one of their raw
        // values also changes what the user sees.
        return toRawValue(backend);
    }
    Q_UNREACHABLE();
    return {};
}

QString displayedStoredBackend(const QString& storedText) {
    // Compares the whole text, so the recognizer's name replaces an exact raw value and not a
    // longer text that merely contains it.
    if (storedText == toRawValue(TranscriptionBackend::appleSpeech)) {
        return platformRecognizerDisplayName;
    }
    // The model runtime here is TorchScript wherever a stored text names the
    // original one.
    QString shown = storedText;
    // QString::replace edits in place, which is why it works on a copy. Each occurrence of "Core
    // ML" is replaced, in unknown texts too, and text without it passes through unchanged.
    return shown.replace(QStringLiteral("Core ML"), QStringLiteral("TorchScript"));
}

QString selectionLabel(TranscriptionBackend backend) {
    return displayName(backend);
}

// Each backend is listed with no default, so a new one has to be placed on one side deliberately.
// isOnDevice is the negation of this answer and follows along.
bool isCloud(TranscriptionBackend backend) {
    switch (backend) {
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
    case TranscriptionBackend::dantrelCloud:
        return true;
    case TranscriptionBackend::whisperLocal:
    case TranscriptionBackend::parakeet:
    case TranscriptionBackend::appleSpeech:
        return false;
    }
    Q_UNREACHABLE();
    return false;
}

bool isHostedCloud(TranscriptionBackend backend) {
    return backend == TranscriptionBackend::dantrelCloud;
}

bool isOnDevice(TranscriptionBackend backend) {
    return !isCloud(backend);
}

// Narrower than isOnDevice: the platform recognizer runs on the device but needs no downloaded
// model.
bool requiresLocalModel(TranscriptionBackend backend) {
    return backend == TranscriptionBackend::whisperLocal ||
           backend == TranscriptionBackend::parakeet;
}

// Being a cloud backend does not imply having a provider. dantrelCloud gives none although isCloud
// is true for it, so callers must test the result before using it.
std::optional<CloudProvider> cloudProvider(TranscriptionBackend backend) {
    switch (backend) {
    case TranscriptionBackend::cloudOpenAI:
        return CloudProvider::openAI;
    case TranscriptionBackend::cloudDeepgram:
        return CloudProvider::deepgram;
    case TranscriptionBackend::cloudGroq:
        return CloudProvider::groq;
    case TranscriptionBackend::whisperLocal:
    case TranscriptionBackend::parakeet:
    case TranscriptionBackend::appleSpeech:
    case TranscriptionBackend::dantrelCloud:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

// The inverse of cloudProvider for the three providers: groq gives cloudGroq, and cloudProvider
// turns that back into groq.
TranscriptionBackend transcriptionBackend(CloudProvider provider) {
    switch (provider) {
    case CloudProvider::openAI:
        return TranscriptionBackend::cloudOpenAI;
    case CloudProvider::deepgram:
        return TranscriptionBackend::cloudDeepgram;
    case CloudProvider::groq:
        return TranscriptionBackend::cloudGroq;
    }
    Q_UNREACHABLE();
    return TranscriptionBackend::cloudOpenAI;
}

} // namespace velmora
