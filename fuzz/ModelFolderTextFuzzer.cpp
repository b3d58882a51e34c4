// The text files of a downloaded model folder: the first byte picks the
// reader (the Parakeet vocabularies in both shapes, the G2P vocabulary, the
// LS-EEND and Supertonic-3 configurations, the streaming recognizers'
// vocabulary, the CTC model's BPE tokenizer, the Kokoro phoneme vocabulary),
// the rest is the file. Each reader may fail only with the errors its
// header names; anything else escapes and is a finding.
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/BpeTokenizer.h"
#include "Kestrune/ASR/Parakeet/Streaming/Tokenizer.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDError.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDMetadata.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Kestrune/TTS/G2P/G2PModelError.h"
#include "Kestrune/TTS/G2P/G2PVocabulary.h"
#include "Kestrune/TTS/KokoroAne/Assets/KokoroAneVocab.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Config.h"
#include "Support/FuzzScratchFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

using namespace kestrune;

namespace {

const FuzzScratchFile& scratchFile() {
    static const FuzzScratchFile file("tokenizer.json");
    return file;
}

const std::array<std::function<void(std::string_view)>, 8> readers{
    [](std::string_view text) {
        try {
            ParakeetVocabularyReader::parse(text);
        } catch (const PlatformError&) {
        }
    },
    [](std::string_view text) {
        try {
            ParakeetVocabularyReader::parseTable(text);
        } catch (const PlatformError&) {
        }
    },
    [](std::string_view text) {
        try {
            G2PVocabulary::parse(text);
        } catch (const nlohmann::json::parse_error&) {
        } catch (const G2PModelError&) {
        }
    },
    [](std::string_view text) {
        try {
            LSEENDMetadata::fromJson(text).validate();
        } catch (const std::invalid_argument&) {
        } catch (const LSEENDError&) {
        }
    },
    [](std::string_view text) {
        try {
            Supertonic3Config::decode(text);
        } catch (const std::runtime_error&) {
        }
    },
    [](std::string_view) {
        try {
            const Tokenizer tokenizer(scratchFile().path());
            const std::array<std::int64_t, 4> ids{0, 1, 2, 3};
            tokenizer.decode(ids);
        } catch (const nlohmann::json::parse_error&) {
        } catch (const ASRError&) {
        }
    },
    [](std::string_view) {
        try {
            BpeTokenizer::load(scratchFile().folder())->encode("Hello wörld", false, true);
        } catch (const nlohmann::json::parse_error&) {
        } catch (const BpeTokenizerError&) {
        }
    },
    [](std::string_view) {
        try {
            KokoroAneVocab::load(scratchFile().path()).encode("həˈloʊ");
        } catch (const nlohmann::json::parse_error&) {
        } catch (const KokoroAneError&) {
        }
    },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    scratchFile().write(data + 1, size - 1);
    readers[data[0] % readers.size()](text);
    return 0;
}
