/*
 * Turns the vocabulary JSON into lookup tables and optional special ids. The kinds of all entries
 * in both maps are checked before the first one is stored, so the loops in parse can convert
 * elements without testing them again. Ids that are used must then fit in 32 bits. A failure
 * throws, so the caller gets a finished vocabulary or none.
 */
#include "G2PVocabulary.h"

#include "G2PModelError.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Text/IntegerText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {

namespace {

constexpr const char* invalidStructure = "invalid JSON structure";

// The kind test comes in as a pointer to a member function of the JSON class, so one loop serves
// both maps. An empty object passes.
bool isObjectOf(const nlohmann::json& value, bool (nlohmann::json::*isKind)() const noexcept) {
    if (!value.is_object()) {
        return false;
    }
    for (const auto& [key, element] : value.items()) {
        if (!(element.*isKind)()) {
            return false;
        }
    }
    return true;
}

bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// The value of a JSON integer as a 32-bit id; `what` names it when it does
// not fit.
std::int32_t int32Id(const nlohmann::json& value, const std::string& what) {
    // The parser stores non-negative integers as unsigned, and these must be compared as such:
    // 18446744073709551615 read as a signed 64-bit value would become -1 and pass the range check.
    const bool fits =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
            : fitsInt32(value.get<std::int64_t>());
    if (!fits) {
        throw G2PModelError::vocabLoadFailed(what + " " + value.dump() +
                                             " does not fit in 32 bits");
    }
    return static_cast<std::int32_t>(value.get<std::int64_t>());
}

std::optional<std::int32_t> specialId(const nlohmann::json& document, const char* key) {
    const auto found = document.find(key);
    // A value such as 2.0 is a float to the parser, so it counts as absent.
    if (found == document.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return int32Id(*found, key);
}

} // namespace

G2PVocabulary G2PVocabulary::parse(std::string_view text) {
    const nlohmann::json document = JsonText::parse(text);
    if (!document.is_object()) {
        throw G2PModelError::vocabLoadFailed(invalidStructure);
    }
    const auto graphemes = document.find("grapheme_to_id");
    const auto phonemes = document.find("id_to_phoneme");
    if (graphemes == document.end() || phonemes == document.end() ||
        !isObjectOf(*graphemes, &nlohmann::json::is_number_integer) ||
        !isObjectOf(*phonemes, &nlohmann::json::is_string)) {
        throw G2PModelError::vocabLoadFailed(invalidStructure);
    }
    G2PVocabulary vocabulary;
    for (const auto& [key, id] : graphemes->items()) {
        // A key such as "ab" has two clusters and is skipped before its id is range-checked, so an
        // oversized id there does no harm.
        if (UnicodeText::graphemeClusters(key).size() == 1) {
            // When two keys share one NFC form, the later one in iteration order overwrites the
            // earlier.
            vocabulary.graphemeToId[UnicodeText::normalizedNFC(key)] =
                int32Id(id, "grapheme id of '" + key + "'");
        }
    }
    for (const auto& [key, phoneme] : phonemes->items()) {
        const std::optional<std::int64_t> id = IntegerText::signedDecimal(key);
        if (!id) {
            continue;
        }
        // The map's key type is 64 bits wide, so this check alone keeps phoneme ids within the
        // range of the other ids.
        if (!fitsInt32(*id)) {
            throw G2PModelError::vocabLoadFailed("phoneme id " + key + " does not fit in 32 bits");
        }
        vocabulary.idToPhoneme[*id] = phoneme.get<std::string>();
    }
    vocabulary.bosTokenId = specialId(document, "bos_token_id");
    vocabulary.eosTokenId = specialId(document, "eos_token_id");
    vocabulary.unkTokenId = specialId(document, "unk_token_id");
    return vocabulary;
}

} // namespace kestrune
