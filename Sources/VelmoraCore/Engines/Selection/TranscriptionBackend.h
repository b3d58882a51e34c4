#pragma once

#include "VelmoraCore/Providers/CloudProvider.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The backend that transcribes a recording. Persisted by its raw value (the
// setting "selectedBackend", library records), which is also its id.
enum class TranscriptionBackend {
    whisperLocal,
    parakeet,
    appleSpeech,
    cloudOpenAI,
    cloudDeepgram,
    cloudGroq,
    dantrelCloud,
};

inline constexpr std::array allTranscriptionBackends{
    TranscriptionBackend::whisperLocal,  TranscriptionBackend::parakeet,
    TranscriptionBackend::appleSpeech,   TranscriptionBackend::cloudOpenAI,
    TranscriptionBackend::cloudDeepgram, TranscriptionBackend::cloudGroq,
    TranscriptionBackend::dantrelCloud,
};

// "Local (whisper.cpp)", "Parakeet (Core ML)", "Apple Speech", "OpenAI",
// "Deepgram", "Groq", "Dantrel Cloud".
QString toRawValue(TranscriptionBackend backend);
// Exact, case-sensitive match of a raw value; any other text gives none.
std::optional<TranscriptionBackend> transcriptionBackendFromRawValue(const QString& rawValue);

// Short name shown to the user ("Whisper", "Parakeet", ...); the platform
// recognizer as platformRecognizerDisplayName.
QString displayName(TranscriptionBackend backend);
// How the platform's own speech recognizer is named wherever it is shown:
// Linux has none, so the name says it is unavailable.
inline const QString platformRecognizerDisplayName =
    QStringLiteral("Platform Recognizer (unavailable)");
// What a stored backend text (a record's backend, a raw value) reads as on
// screen: "Parakeet (TorchScript)" for "Parakeet (Core ML)", the platform
// recognizer's name for its raw value, any other text as it is. The stored
// text itself never changes.
QString displayedStoredBackend(const QString& storedText);
// Same as displayName.
QString selectionLabel(TranscriptionBackend backend);
// OpenAI, Deepgram, Groq and Dantrel Cloud.
bool isCloud(TranscriptionBackend backend);
// Dantrel Cloud only.
bool isHostedCloud(TranscriptionBackend backend);
// Whisper, Parakeet and the platform recognizer.
bool isOnDevice(TranscriptionBackend backend);
// Whisper and Parakeet need a downloaded model.
bool requiresLocalModel(TranscriptionBackend backend);
// The speech-to-text provider of the OpenAI, Deepgram and Groq backends.
std::optional<CloudProvider> cloudProvider(TranscriptionBackend backend);
// The backend of a speech-to-text provider: cloudOpenAI, cloudDeepgram or
// cloudGroq.
TranscriptionBackend transcriptionBackend(CloudProvider provider);

} // namespace velmora
