/*
 * Turns the bytes of the two dictionary files into ordered maps from a key to its readings. The
 * load method passes each file's bytes to its parser, and both parsers walk the buffer with a
 * single position that readReadings moves past a record's readings. Every size is checked before
 * the bytes it covers are read, and a failed check throws LoadError, so a caller never receives a
 * half-filled map. The constructor then measures the longest phrase once, which makes the later
 * query a plain field read.
 */
#include "MandarinPinyinDict.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "MandarinAssetFile.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

// Where a part of a record may be damaged, by the record's kind.
struct ReadingNames {
    const char* list;
    const char* payload;
    const char* utf8;
};

constexpr ReadingNames singleReadings{"singles pinyin", "singles pinyin payload",
                                      "singles pinyin utf8"};
constexpr ReadingNames phraseReadings{"phrases pinyin", "phrases pinyin payload",
                                      "phrases pinyin utf8"};

// The bytes as text, or nothing when they are not valid UTF-8.
std::optional<std::string> utf8Text(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.begin(), bytes.end());
    // Only text that wellFormedUtf8 gives back unchanged is accepted, so damaged bytes are refused
    // instead of being stored in altered form.
    if (UnicodeText::wellFormedUtf8(text) != text) {
        return std::nullopt;
    }
    return text;
}

// Reads `count` length-prefixed readings from `position` on, advancing it.
std::vector<std::string> readReadings(std::span<const std::uint8_t> data, std::size_t& position,
                                      std::size_t count, const ReadingNames& names) {
    std::vector<std::string> readings;
    for (std::size_t i = 0; i < count; ++i) {
        if (position >= data.size()) {
            throw MandarinPinyinDict::LoadError::truncated(names.list);
        }
        const std::size_t length = data[position];
        // Position is below data.size() here, so the subtraction cannot wrap; it gives the bytes
        // left after the length byte. With 10 bytes and position 6, three are left: a length of 3
        // passes, 4 throws.
        if (length > data.size() - position - 1) {
            throw MandarinPinyinDict::LoadError::truncated(names.payload);
        }
        std::optional<std::string> reading = utf8Text(data.subspan(position + 1, length));
        if (!reading) {
            throw MandarinPinyinDict::LoadError::truncated(names.utf8);
        }
        readings.push_back(std::move(*reading));
        position += 1 + length;
    }
    return readings;
}

std::int64_t longestPhrase(const MandarinPinyinDict::Phrases& phrases) {
    // An empty map therefore gives 1. Grapheme clusters are counted, not bytes: a phrase of two
    // common hanzi takes 6 bytes but counts as 2.
    std::int64_t longest = 1;
    for (const auto& entry : phrases) {
        longest = std::max(
            longest, static_cast<std::int64_t>(UnicodeText::graphemeClusters(entry.first).size()));
    }
    return longest;
}

} // namespace

// The base class is initialized before name_, so the message is built from the name before the
// name is moved away.
MandarinPinyinDict::LoadError::LoadError(std::string name)
    : std::runtime_error("Mandarin G2P dict " + name + " is truncated"), name_(std::move(name)) {}

MandarinPinyinDict::LoadError::~LoadError() = default;

MandarinPinyinDict::LoadError MandarinPinyinDict::LoadError::truncated(const std::string& name) {
    return LoadError(name);
}

// The length is taken from the member phrases_, since the parameter has been moved from by then.
// This relies on phrases_ being declared before maxPhraseCharCount_ in the class.
MandarinPinyinDict::MandarinPinyinDict(Phrases phrases, Singles singles)
    : phrases_(std::move(phrases))
    , singles_(std::move(singles))
    , maxPhraseCharCount_(longestPhrase(phrases_)) {}

MandarinPinyinDict MandarinPinyinDict::load(const std::filesystem::path& singlesFile,
                                            const std::filesystem::path& phrasesFile) {
    Singles singles = parseSingles(MandarinAssetFile::readBytes(singlesFile));
    Phrases phrases = parsePhrases(MandarinAssetFile::readBytes(phrasesFile));
    return MandarinPinyinDict(std::move(phrases), std::move(singles));
}

MandarinPinyinDict::Singles MandarinPinyinDict::parseSingles(std::span<const std::uint8_t> data) {
    Singles singles;
    std::size_t position = 0;
    while (position < data.size()) {
        // Four key bytes and the count byte. For example, 60 4F 00 00 01 03 and the three bytes of
        // "nǐ" give key 0x4F60 with one reading, and the next record starts 9 bytes on.
        if (data.size() - position < 5) {
            throw LoadError::truncated("singles");
        }
        const std::uint32_t scalar = static_cast<std::uint32_t>(data[position]) |
                                     static_cast<std::uint32_t>(data[position + 1]) << 8 |
                                     static_cast<std::uint32_t>(data[position + 2]) << 16 |
                                     static_cast<std::uint32_t>(data[position + 3]) << 24;
        const std::size_t count = data[position + 4];
        position += 5;
        // The call leaves position at the start of the next record. A count of 0 stores the key
        // with an empty list.
        singles.insert_or_assign(scalar, readReadings(data, position, count, singleReadings));
    }
    return singles;
}

MandarinPinyinDict::Phrases MandarinPinyinDict::parsePhrases(std::span<const std::uint8_t> data) {
    Phrases phrases;
    std::size_t position = 0;
    while (position < data.size()) {
        if (data.size() - position < 3) {
            throw LoadError::truncated("phrases");
        }
        const std::size_t length = static_cast<std::size_t>(data[position]) |
                                   static_cast<std::size_t>(data[position + 1]) << 8;
        // The 3 covers the two length bytes and the count byte behind the phrase, so the read of
        // the count below is within bounds too. A 6-byte phrase needs 9 bytes and has its count at
        // position + 8.
        if (length + 3 > data.size() - position) {
            throw LoadError::truncated("phrases payload");
        }
        std::optional<std::string> phrase = utf8Text(data.subspan(position + 2, length));
        if (!phrase) {
            throw LoadError::truncated("phrases utf8");
        }
        const std::size_t count = data[position + 2 + length];
        position += 3 + length;
        phrases.insert_or_assign(std::move(*phrase),
                                 readReadings(data, position, count, phraseReadings));
    }
    return phrases;
}

} // namespace kestrune
