#pragma once

#include "VelmoraCore/Services/Enhancement/CloudProvider.h"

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

// Short name shown to the user ("Whisper", "Parakeet", ...).
QString displayName(TranscriptionBackend backend);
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
