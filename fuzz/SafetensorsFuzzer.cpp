// A safetensors file of a speech-synthesis voice. Every tensor the header
// names must lie inside the file.
#include "Kestrune/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "Support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SafetensorsTensors tensors;
    try {
        tensors = PocketTtsConstantsLoader::parseSafetensors(std::span(data, size), "voice");
    } catch (const PocketTtsConstantsLoader::LoadError&) {
        return 0;
    }
    const auto fileSize = static_cast<std::int64_t>(size);
    for (const auto& [name, tensor] : tensors) {
        fuzzCheck(tensor.byteOffset >= 0 && tensor.byteCount >= 0 &&
                      tensor.byteCount <= fileSize - tensor.byteOffset,
                  "every tensor lies inside the file");
    }
    return 0;
}
