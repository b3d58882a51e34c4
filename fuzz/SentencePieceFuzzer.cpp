// A SentencePiece model file of a speech-synthesis language pack, read as
// the tokenizer reads it and used to segment a text. The input's last byte
// says how many bytes before it are the text; the rest is the model.
#include "Kestrune/TTS/PocketTTS/SentencePieceTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t textSize = std::min<std::size_t>(data[size - 1], size - 1);
    const std::size_t modelSize = size - 1 - textSize;
    try {
        const SentencePieceTokenizer tokenizer(std::span(data, modelSize));
        tokenizer.encode(
            std::string_view(reinterpret_cast<const char*>(data + modelSize), textSize));
        tokenizer.encode("Bonjour à tous");
    } catch (const SentencePieceProto::ParseError&) {
    }
    return 0;
}
