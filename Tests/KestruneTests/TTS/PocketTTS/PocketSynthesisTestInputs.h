#pragma once

// Inputs shared by the PocketTTS synthesis and session tests: a tokenizer
// with one piece per printable character, a constants bundle whose text
// embedding row r starts with 1000 + r, and a shipped voice of two layers
// holding two positions.

#include "Kestrune/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsTextChunk.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsTextNormalization.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsVoiceData.h"
#include "Kestrune/TTS/PocketTTS/SentencePieceTokenizer.h"
#include "SentencePieceModelWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrune::test::PocketSynthesisTestInputs {

inline constexpr int layers = 2;
inline constexpr std::int64_t snapshotLength = 2;

// The word mark and every printable ASCII character.
inline std::vector<std::uint8_t> characterTokenizerModel() {
    std::vector<ModelPiece> pieces{{"\u2581", -1.0f}};
    for (char character = '!'; character <= '~'; ++character) {
        pieces.push_back({std::string(1, character), -1.0f});
    }
    return sentencePieceModel(pieces);
}

inline SentencePieceTokenizer characterTokenizer() {
    return SentencePieceTokenizer(characterTokenizerModel());
}

// Rows of the text embedding table.
inline constexpr int embeddingRows = 100;

inline PocketTtsConstantsBundle
constants(std::optional<std::vector<float>> bosBeforeVoice = std::vector<float>(1024, 0.0f)) {
    std::vector<float> table(embeddingRows * 1024, 0.5f);
    for (int row = 0; row < embeddingRows; ++row) {
        table[static_cast<std::size_t>(row) * 1024] = 1000.0f + static_cast<float>(row);
    }
    return {std::vector<float>(32, 0.125f), std::move(table), characterTokenizer(),
            std::move(bosBeforeVoice)};
}

inline PocketTtsVoiceData snapshotVoice() {
    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = snapshotLength;
    snapshot.layers.assign(layers,
                           {std::vector<float>(snapshotLength * 2048, 0.0f), snapshotLength});
    PocketTtsVoiceData voice;
    voice.cacheSnapshot = snapshot;
    return voice;
}

// The cache position at which a chunk's generation starts after the
// snapshot voice.
inline float firstStepPosition(const PocketTtsSynthesizer::TextChunk& chunk) {
    const PocketTtsSynthesizer::NormalizedText normalized = PocketTtsSynthesizer::normalizeText(
        chunk.text, chunk.isMidSentence, PocketTtsLanguage::english);
    return static_cast<float>(
        snapshotLength +
        static_cast<std::int64_t>(characterTokenizer().encode(normalized.text).size()));
}

} // namespace kestrune::test::PocketSynthesisTestInputs
