#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The English grapheme-to-phoneme model's "g2p_vocab.json": input ids of
// graphemes, output strings of token ids and the optional special ids.
struct G2PVocabulary {
    // Keyed by the NFC form of a grapheme of exactly one user-perceived
    // character, so canonically equivalent spellings meet.
    std::map<std::string, std::int32_t> graphemeToId;
    std::map<std::int64_t, std::string> idToPhoneme;
    std::optional<std::int32_t> bosTokenId;
    std::optional<std::int32_t> eosTokenId;
    std::optional<std::int32_t> unkTokenId;

    // Reads the file's text. Throws nlohmann::json::parse_error for text
    // that is not JSON, and G2PModelError::vocabLoadFailed with "invalid JSON
    // structure" when the top level is not an object, "grapheme_to_id" is
    // not an object of integers or "id_to_phoneme" not an object of strings,
    // and with a detail naming the id when an id used does not fit in a
    // signed 32-bit integer. Grapheme keys of another length and
    // "id_to_phoneme" keys that are not decimal integers are ignored; a
    // special id that is present but not an integer is ignored.
    static G2PVocabulary parse(std::string_view text);
};

} // namespace kestrune
