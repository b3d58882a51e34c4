#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The engine the user asked for. Persisted by its raw value under
// "transcriptionEnginePreference"; the raw value is also its id and its
// display name. "Whisper" and "Parakeet" differ from the raw values of the
// backends they name.
enum class TranscriptionEnginePreference {
    automatic,
    whisper,
    parakeet,
    appleSpeech,
    openAI,
    deepgram,
    groq,
    dantrel,
};

inline constexpr std::array allTranscriptionEnginePreferences{
    TranscriptionEnginePreference::automatic, TranscriptionEnginePreference::whisper,
    TranscriptionEnginePreference::parakeet,  TranscriptionEnginePreference::appleSpeech,
    TranscriptionEnginePreference::openAI,    TranscriptionEnginePreference::deepgram,
    TranscriptionEnginePreference::groq,      TranscriptionEnginePreference::dantrel,
};

QString toRawValue(TranscriptionEnginePreference preference);
// Exact, case-sensitive match of a raw value; any other text gives none.
std::optional<TranscriptionEnginePreference>
transcriptionEnginePreferenceFromRawValue(const QString& rawValue);

QString displayName(TranscriptionEnginePreference preference);
// The backend a manual choice names; none for automatic.
std::optional<TranscriptionBackend> manualBackend(TranscriptionEnginePreference preference);
// The preference that names the backend.
TranscriptionEnginePreference preferenceForBackend(TranscriptionBackend backend);

} // namespace velmora
