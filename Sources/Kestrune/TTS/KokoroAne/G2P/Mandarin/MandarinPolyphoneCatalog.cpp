/*
 * Builds the table of polyphonic characters from text and answers label queries on it. The
 * constructor works in two passes: the first gathers characters and readings line by line, the
 * second turns each character's readings into label indices, which can be known only once all
 * readings are sorted. Because a label is a position in that sorted list, adding or removing one
 * distinct reading shifts every label after it. Lookups normalize their argument the same way the
 * parser normalized the keys.
 */
#include "MandarinPolyphoneCatalog.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "MandarinAssetFile.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace kestrune {
namespace {

// The lines of the text, split at every LF and CR, empty pieces dropped.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Without a further line end the search gives npos, which min turns into the end of the
        // text. A CR LF pair leaves an empty piece between its two characters, which is dropped.
        const std::size_t end = std::min(text.find_first_of("\n\r", begin), text.size());
        if (end > begin) {
            result.push_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return result;
}

std::string blankTrimmed(std::string_view text) {
    return UnicodeText::trimmed(text, UnicodeText::isBlank);
}

struct Line {
    std::string character;
    std::string reading;
};

// One data line, already trimmed and neither empty nor a comment.
Line parseLine(const std::string& line) {
    const std::size_t separator = line.find_first_of("\t ");
    if (separator == std::string::npos) {
        throw MandarinPolyphoneCatalog::LoadError::malformed(
            "expected '<hanzi><sep><bopomofo>', got '" + line + "'");
    }
    const std::string column = line.substr(0, separator);
    // This also catches an empty column, which has no clusters.
    if (UnicodeText::graphemeClusters(column).size() != 1) {
        throw MandarinPolyphoneCatalog::LoadError::malformed(
            "expected single hanzi in column 1, got '" + column + "'");
    }
    const std::string reading = blankTrimmed(std::string_view(line).substr(separator + 1));
    if (reading.empty()) {
        throw MandarinPolyphoneCatalog::LoadError::malformed("empty bopomofo for '" + column + "'");
    }
    // Both parts are normalized here so that equal spellings share one map key and one label, and
    // so that candidates() finds them.
    return {UnicodeText::normalizedNFC(column), UnicodeText::normalizedNFC(reading)};
}

} // namespace

MandarinPolyphoneCatalog::LoadError
MandarinPolyphoneCatalog::LoadError::malformed(const std::string& message) {
    return LoadError(message);
}

MandarinPolyphoneCatalog::LoadError::LoadError(std::string message)
    : std::runtime_error("POLYPHONIC_CHARS.txt parse error: " + message)
    , message_(std::move(message)) {}

MandarinPolyphoneCatalog::LoadError::~LoadError() = default;

MandarinPolyphoneCatalog::MandarinPolyphoneCatalog(std::string_view text) {
    std::map<std::string, std::vector<std::string>, std::less<>> readingsByChar;
    std::set<std::string> readings;
    for (const std::string_view rawLine : lines(text)) {
        const std::string line = blankTrimmed(rawLine);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        Line parsed = parseLine(line);
        // A character on several lines keeps the index of its first one, so chars_ and charIndex_
        // stay in step.
        if (!charIndex_.contains(parsed.character)) {
            charIndex_.emplace(parsed.character, static_cast<std::int64_t>(chars_.size()));
            chars_.push_back(parsed.character);
        }
        // The reading is copied into the set before the next statement moves it away.
        readings.insert(parsed.reading);
        readingsByChar[parsed.character].push_back(std::move(parsed.reading));
    }
    // UTF-8 byte order is scalar order, and std::string compares bytes
    // unsigned.
    labels_.assign(readings.begin(), readings.end());
    // With the lines 行 ㄒㄧㄥˊ, 行 ㄏㄤˊ and 了 ㄌㄜ˙ the sorted labels are ㄌㄜ˙, ㄏㄤˊ, ㄒㄧㄥˊ. 行 then gets the
    // candidates 2, 1 in line order, and 了 gets 0.
    for (const auto& [character, characterReadings] : readingsByChar) {
        std::vector<std::int64_t> indices;
        for (const std::string& reading : characterReadings) {
            // Every reading went into the set above, so the binary search lands on an exact match.
            // A reading repeated for the same character is added once.
            const auto label = std::ranges::lower_bound(labels_, reading) - labels_.begin();
            if (std::ranges::find(indices, label) == indices.end()) {
                indices.push_back(label);
            }
        }
        candidatesByChar_.emplace(character, std::move(indices));
    }
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::load(const std::filesystem::path& file) {
    return MandarinPolyphoneCatalog(MandarinAssetFile::readUtf8Text(file));
}

std::optional<std::vector<std::int64_t>>
MandarinPolyphoneCatalog::candidates(std::string_view character) const {
    const auto found = candidatesByChar_.find(UnicodeText::normalizedNFC(character));
    if (found == candidatesByChar_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofo(std::int64_t label) const {
    // The negative case must be excluded before the cast below, where it would wrap to a huge
    // index.
    if (label < 0 || label >= static_cast<std::int64_t>(labels_.size())) {
        return std::nullopt;
    }
    return labels_[static_cast<std::size_t>(label)];
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofoDigitForm(std::int64_t label) const {
    const std::optional<std::string> reading = bopomofo(label);
    if (!reading) {
        return std::nullopt;
    }
    return toneDigitForm(*reading);
}

std::string MandarinPolyphoneCatalog::toneDigitForm(std::string_view reading) {
    static constexpr std::array<std::pair<std::string_view, char>, 4> toneMarks{{
        {"\u02CA", '2'},
        {"\u02C7", '3'},
        {"\u02CB", '4'},
        {"\u02D9", '5'},
    }};
    if (reading.empty()) {
        return {};
    }
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(reading);
    const std::string& last = characters.back();
    // The last character is cut off by its byte length: "ㄏㄤˊ" has 3 + 3 + 2 bytes, so 6 remain and
    // the result is "ㄏㄤ2". This prefix is used only if a mark matches; "ㄏㄤ" keeps all its bytes
    // and becomes "ㄏㄤ1".
    std::string result(reading.substr(0, reading.size() - last.size()));
    for (const auto& [mark, digit] : toneMarks) {
        if (last == mark) {
            return result + digit;
        }
    }
    return std::string(reading) + '1';
}

} // namespace kestrune
