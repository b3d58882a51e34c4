/*
 * Cleans raw text into the form the models read and turns it into fixed-width rows of ids with
 * matching masks. encode drives the work: for each pair of text and language it checks the
 * language, calls preprocess, looks every kept scalar up in indexer_, and finally has mask build
 * the matrices from the collected lengths. preprocess is a chain of replacements driven by the
 * tables below, and their order matters because later steps tidy up the spaces and quotes that
 * earlier ones produce. decodeIndexer stands apart: it produces a table of the kind the
 * constructor takes.
 */
#include "Supertonic3UnicodeProcessor.h"

#include "Kestrune/Shared/Text/StringUtils.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Constants.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace kestrune {

namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// In the order they apply.
constexpr std::array symbolReplacements{
    Replacement{"\u2013", "-"},  Replacement{"\u2014", "-"},  Replacement{"_", " "},
    Replacement{"\u201C", "\""}, Replacement{"\u201D", "\""}, Replacement{"\u2018", "'"},
    Replacement{"\u2019", "'"},  Replacement{"`", "'"},       Replacement{"[", " "},
    Replacement{"]", " "},       Replacement{"|", " "},       Replacement{"/", " "},
    Replacement{"#", " "},       Replacement{"\u2192", " "},  Replacement{"\u2190", " "},
};
// Deleted outright instead of becoming a space, so a backslash between two letters joins them.
constexpr std::array<std::string_view, 2> decorativeSymbols{"\u00A9", "\\"};
// The padding spaces keep words apart: "me@home" becomes "me at home". Where the text already had
// a space the result holds two, which the later white space pass folds into one.
constexpr std::array expressionReplacements{
    Replacement{"@", " at "},
    Replacement{"e.g.,", "for example, "},
    Replacement{"i.e.,", "that is, "},
};
// Applied after the symbol table, which can itself leave a space before a mark: "yes_, no" first
// becomes "yes , no" and then "yes, no".
constexpr std::array spaceBeforePunctuation{
    Replacement{" ,", ","}, Replacement{" .", "."}, Replacement{" !", "!"}, Replacement{" ?", "?"},
    Replacement{" ;", ";"}, Replacement{" :", ":"}, Replacement{" '", "'"},
};
constexpr std::array doubledQuotes{
    Replacement{"\"\"", "\""},
    Replacement{"''", "'"},
};

// Both ends belong to the range, so 0x2600 and 0x26FF are each matched by the same entry.
struct ScalarRange {
    char32_t first;
    char32_t last;
};
constexpr std::array emojiRanges{
    ScalarRange{0x1F300, 0x1F64F}, ScalarRange{0x1F680, 0x1F6FF}, ScalarRange{0x1F700, 0x1F7FF},
    ScalarRange{0x1F800, 0x1F9FF}, ScalarRange{0x1FA00, 0x1FAFF}, ScalarRange{0x2600, 0x26FF},
    ScalarRange{0x2700, 0x27BF},   ScalarRange{0x1F1E6, 0x1F1FF},
};

bool isInEmojiRange(char32_t scalar) {
    return std::ranges::any_of(emojiRanges, [scalar](const ScalarRange& range) {
        return scalar >= range.first && scalar <= range.last;
    });
}

// Decodes to scalars and encodes the kept ones again, because the ranges are scalar values and
// cannot be compared with single UTF-8 bytes.
std::string withoutEmoji(std::string_view text) {
    std::string kept;
    for (const char32_t scalar : UnicodeText::scalars(text)) {
        if (!isInEmojiRange(scalar)) {
            kept += UnicodeText::utf8(scalar);
        }
    }
    return kept;
}

// Each pair works on the result of the pair before it, so the order of a table is part of its
// meaning.
template <std::size_t Count>
std::string replacingAll(std::string text, const std::array<Replacement, Count>& replacements) {
    for (const auto& [target, replacement] : replacements) {
        text = StringUtils::replacingOccurrences(text, target, replacement);
    }
    return text;
}

// Expects trimmed text, as preprocess passes it, so that the last character is a visible one. A
// closing quote or bracket counts as an ending too: "(yes)" gets no full stop, "yes" does.
bool endsInEndMark(std::string_view text) {
    static const UnicodeText::Regex endMark(
        "[.!?;:,'\"\\u201C\\u201D\\u2018\\u2019)\\]}\u2026\u3002\u300D\u300F\u3011\u3009\u300B"
        "\u203A\u00BB]$");
    return endMark.firstMatch(text).has_value();
}

// position is the zero-based index of the entry and serves the error text.
std::int64_t indexerEntry(const nlohmann::json& value, std::size_t position) {
    if (!value.is_number_integer()) {
        throw std::runtime_error("entry " + std::to_string(position) +
                                 " is not a whole number within 64 bits");
    }
    // The JSON library keeps large positive numbers as unsigned. Without this test a value from
    // 2^63 up to 2^64 - 1 would turn negative in the conversion below. Larger ones are parsed as
    // floating point and already fail the first check.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::runtime_error("entry " + std::to_string(position) +
                                 " does not fit a signed 64-bit integer");
    }
    return value.get<std::int64_t>();
}

} // namespace

std::vector<std::int64_t> Supertonic3UnicodeProcessor::decodeIndexer(std::string_view json) {
    try {
        const nlohmann::json document = nlohmann::json::parse(json);
        if (!document.is_array()) {
            throw std::runtime_error("the top level is not an array");
        }
        std::vector<std::int64_t> indexer;
        indexer.reserve(document.size());
        for (const nlohmann::json& value : document) {
            // The size before the push is the index of the entry being read.
            indexer.push_back(indexerEntry(value, indexer.size()));
        }
        return indexer;
    } catch (const nlohmann::json::exception& error) {
        // Library exceptions do not derive from std::runtime_error, so they are rethrown as the
        // type callers are promised. The runtime errors thrown inside the block are not caught
        // here and pass through unchanged.
        throw std::runtime_error(error.what());
    }
}

std::string Supertonic3UnicodeProcessor::preprocess(std::string_view text,
                                                    std::string_view language) {
    static const UnicodeText::Regex whiteSpaceRun("\\s+");
    // Normalising comes first so that the tables and the emoji ranges see decomposed text.
    std::string result = withoutEmoji(UnicodeText::normalizedNFKD(text));
    result = replacingAll(std::move(result), symbolReplacements);
    for (const std::string_view symbol : decorativeSymbols) {
        result = StringUtils::replacingOccurrences(result, symbol, "");
    }
    result = replacingAll(std::move(result), expressionReplacements);
    result = replacingAll(std::move(result), spaceBeforePunctuation);
    // One pass is not enough for longer runs: four quotes become two, then one. Each replacement
    // shortens the text, so the loop ends.
    for (const auto& [doubled, single] : doubledQuotes) {
        while (result.find(doubled) != std::string::npos) {
            result = StringUtils::replacingOccurrences(result, doubled, single);
        }
    }
    // Runs after the replacements that insert spaces. Line breaks and tabs become plain spaces
    // here as well.
    result = whiteSpaceRun.replacingMatches(result, " ");
    result = UnicodeText::trimmed(result, UnicodeText::isWhitespaceOrNewline);
    // Tested before the full stop and the tags are added, since after them the text could no
    // longer be empty. A text made up of emoji ends here.
    if (result.empty()) {
        throw Supertonic3Error::emptyText();
    }
    if (!endsInEndMark(result)) {
        result += '.';
    }
    // The tag is copied in as given; checking the language is left to encode.
    const std::string tag(language);
    return "<" + tag + ">" + result + "</" + tag + ">";
}

std::vector<std::vector<std::vector<float>>>
Supertonic3UnicodeProcessor::mask(const std::vector<std::size_t>& lengths, std::size_t maxLen) {
    std::vector<std::vector<std::vector<float>>> masks;
    masks.reserve(lengths.size());
    for (const std::size_t length : lengths) {
        std::vector<float> row(maxLen, 0.0F);
        // The smaller of the two keeps the fill inside the row: lengths 3 and 9 with maxLen 5 give
        // 1 1 1 0 0 and 1 1 1 1 1.
        std::fill_n(row.begin(), std::min(length, maxLen), 1.0F);
        // The braces wrap the row in a matrix of one row, which supplies the middle dimension of
        // 1.
        masks.push_back({std::move(row)});
    }
    return masks;
}

Supertonic3UnicodeProcessor::Encoded
Supertonic3UnicodeProcessor::encode(const std::vector<std::string>& texts,
                                    const std::vector<std::string>& languages) const {
    constexpr auto fixedLength = static_cast<std::size_t>(Supertonic3Constants::textTFixed);
    Encoded encoded;
    std::vector<std::size_t> lengths;
    // Surplus entries of the longer list are ignored, which keeps both index accesses below in
    // range.
    const std::size_t count = std::min(texts.size(), languages.size());
    for (std::size_t index = 0; index < count; ++index) {
        if (!Supertonic3Constants::isAvailableLanguage(languages[index])) {
            throw Supertonic3Error::unsupportedLanguage(languages[index]);
        }
        const std::u32string scalars =
            UnicodeText::scalars(preprocess(texts[index], languages[index]));
        // The tags count towards the length: "<en>Hello.</en>" takes 15 positions. A text that is
        // too long loses its end, closing tag included.
        const std::size_t length = std::min(scalars.size(), fixedLength);
        std::vector<std::int64_t> row(fixedLength, 0);
        for (std::size_t position = 0; position < length; ++position) {
            const std::size_t value = scalars[position];
            // A scalar beyond the table gets -1, which keeps it distinct from the 0 that fills the
            // row after the text.
            row[position] = value < indexer_.size() ? indexer_[value] : -1;
        }
        encoded.ids.push_back(std::move(row));
        lengths.push_back(length);
    }
    encoded.mask = mask(lengths, fixedLength);
    return encoded;
}

} // namespace kestrune
