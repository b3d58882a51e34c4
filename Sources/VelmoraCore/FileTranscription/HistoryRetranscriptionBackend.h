#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The engine family a library item can be transcribed again with. Stored and
// encoded as its raw value. The platform recognizer is never offered on
// Linux, but its case stays so stored values still decode.
enum class HistoryRetranscriptionBackend {
    local,
    appleSpeech,
    openAI,
    deepgram,
    groq,
};

inline constexpr std::array allHistoryRetranscriptionBackends{
    HistoryRetranscriptionBackend::local,  HistoryRetranscriptionBackend::appleSpeech,
    HistoryRetranscriptionBackend::openAI, HistoryRetranscriptionBackend::deepgram,
    HistoryRetranscriptionBackend::groq,
};

// "local", "appleSpeech", "openAI", "deepgram", "groq".
QString toRawValue(HistoryRetranscriptionBackend backend);
// Matches the raw values exactly; any other text yields no backend.
std::optional<HistoryRetranscriptionBackend>
historyRetranscriptionBackendFromRawValue(const QString& rawValue);

// "Whisper", "Apple Speech", "OpenAI", "Deepgram", "Groq": what a record made
// by the backend keeps as its backend.
QString displayName(HistoryRetranscriptionBackend backend);
bool isCloud(HistoryRetranscriptionBackend backend);
// The engine backend that serves the family: local Whisper, the platform
// recognizer or the provider's cloud backend.
TranscriptionBackend transcriptionBackend(HistoryRetranscriptionBackend backend);

} // namespace velmora
