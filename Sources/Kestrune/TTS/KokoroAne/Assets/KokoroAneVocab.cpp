/*
 * Builds a table from phoneme character to token id out of a JSON file and uses it to turn phoneme
 * strings into id sequences. Loading and encoding both split text with
 * UnicodeText::graphemeClusters and compare it in NFC, so a composed and a decomposed spelling of
 * one character reach the same id. The table is filled once and only read by encode.
 */
#include "KokoroAneVocab.h"

#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneConstants.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {

namespace {

bool fitsInt32(const nlohmann::json& value) {
    // Unsigned values are handled apart because reading a huge one as int64 would wrap:
    // 18446744073709551615 would become -1 and pass the range check below.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               std::uint64_t(std::numeric_limits<std::int32_t>::max());
    }
    const auto number = value.get<std::int64_t>();
    return number >= std::numeric_limits<std::int32_t>::min() &&
           number <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

KokoroAneVocab KokoroAneVocab::load(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        throw KokoroAneError::vocabMissing(file);
    }
    const nlohmann::json document = JsonText::parse(ParakeetVocabularyReader::readFile(file));
    if (!document.is_object()) {
        throw KokoroAneError::vocabParseFailed(file, "expected top-level JSON object");
    }
    std::map<std::string, std::int32_t> map;
    for (const auto& [key, id] : document.items()) {
        if (!id.is_number_integer() || UnicodeText::graphemeClusters(key).size() != 1) {
            continue;
        }
        if (!fitsInt32(id)) {
            throw KokoroAneError::vocabParseFailed(file, "id " + id.dump() + " of '" + key +
                                                             "' does not fit in 32 bits");
        }
        // When several keys share one NFC form, the entry visited last replaces the earlier ones.
        map[UnicodeText::normalizedNFC(key)] = static_cast<std::int32_t>(id.get<std::int64_t>());
    }
    return KokoroAneVocab(std::move(map));
}

std::vector<std::int32_t> KokoroAneVocab::encode(std::string_view phonemes) const {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(phonemes);
    // The limit counts characters before unknown ones are dropped, so an overlong string is
    // refused even if few of its characters have ids.
    if (characters.size() > static_cast<std::size_t>(KokoroAneConstants::maxPhonemeLength)) {
        throw KokoroAneError::phonemeSequenceTooLong(static_cast<long long>(characters.size()));
    }
    std::vector<std::int32_t> ids;
    ids.reserve(characters.size() + 2);
    // The framing zeros do not depend on the content: empty input gives {0, 0}.
    ids.push_back(0);
    for (const std::string& character : characters) {
        if (const auto found = map_.find(UnicodeText::normalizedNFC(character));
            found != map_.end()) {
            ids.push_back(found->second);
        }
    }
    ids.push_back(0);
    return ids;
}

} // namespace kestrune
