#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The Kokoro engine's phoneme vocabulary: one phoneme character (a
// user-perceived character) to the token id of the first model stage.
class KokoroAneVocab {
public:
    // Keys are the NFC forms of one-character phonemes.
    explicit KokoroAneVocab(std::map<std::string, std::int32_t> map) : map_(std::move(map)) {}

    // Reads "vocab.json": a JSON object of phoneme character to integer id.
    // Entries whose key is not exactly one character, or whose value is not
    // an integer, are ignored. Throws KokoroAneError::vocabMissing when no
    // file is there, the read or nlohmann::json::parse_error when it cannot
    // be read, and KokoroAneError::vocabParseFailed when the top level is not
    // an object or an id does not fit in a signed 32-bit integer.
    static KokoroAneVocab load(const std::filesystem::path& file);

    // 0, the ids of the phoneme characters in order (characters without an
    // id skipped), 0. Throws KokoroAneError::phonemeSequenceTooLong for more
    // than 510 characters.
    std::vector<std::int32_t> encode(std::string_view phonemes) const;

    const std::map<std::string, std::int32_t>& map() const { return map_; }

private:
    std::map<std::string, std::int32_t> map_;
};

} // namespace kestrune
