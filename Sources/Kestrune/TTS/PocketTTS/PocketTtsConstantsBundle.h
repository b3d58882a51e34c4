#pragma once

#include "SentencePieceTokenizer.h"

#include <optional>
#include <vector>

namespace kestrune {

// The fixed tensors and the tokenizer of one PocketTTS language pack.
struct PocketTtsConstantsBundle {
    // The 32 values of "bos_emb.bin".
    std::vector<float> bosEmbedding;
    // Rows of 1024 values; row r embeds token id r.
    std::vector<float> textEmbedTable;
    SentencePieceTokenizer tokenizer;
    // The 1024 values of "bos_before_voice.bin"; absent in packs published
    // before that file existed.
    std::optional<std::vector<float>> bosBeforeVoice;
};

} // namespace kestrune
