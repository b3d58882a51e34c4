/*
 * Builds the user's pronunciation table from a ready map, from text or from a file, and finds the
 * longest entry at a given place in a character array. Raw input takes one path: load() checks the
 * bytes, parse() only cuts them into words and token texts, and the constructor for raw tokens has
 * parseToken() judge each one. The length of the longest key is worked out anew whenever a table
 * is built, and longestMatch() relies on it as its upper bound. Bad input throws before an object
 * exists, so no caller sees a half-read table.
 */
#include "MandarinCustomLexicon.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "MandarinAssetFile.h"
#include "MandarinBopomofoMap.h"

#include <algorithm>
#include <set>

namespace kestrune {
namespace {

KokoroAneError lexiconError(const std::string& detail) {
    return KokoroAneError::inputProcessingFailed("MandarinCustomLexicon: " + detail);
}

// Counted in grapheme clusters, not bytes, because longestMatch() compares this number with
// elements of a character array: a key of three common Hanzi counts 3, not the 9 bytes it takes in
// UTF-8.
std::int64_t characterCount(std::string_view text) {
    return static_cast<std::int64_t>(UnicodeText::graphemeClusters(text).size());
}

// Every character a bopomofo token may hold: the symbols of the initials
// and finals, the tone digits and the punctuation passed to the model.
const std::set<std::string, std::less<>>& allowedBopomofoCharacters() {
    static const std::set<std::string, std::less<>> characters = [] {
        std::set<std::string, std::less<>> result;
        for (const auto* table :
             {&MandarinBopomofoMap::initialMap(), &MandarinBopomofoMap::finalMap()}) {
            for (const auto& entry : *table) {
                for (std::string& character : UnicodeText::graphemeClusters(entry.second)) {
                    result.insert(std::move(character));
                }
            }
        }
        for (const char digit : std::string_view("12345")) {
            result.insert(std::string(1, digit));
        }
        result.insert(MandarinBopomofoMap::allowedPunctuation().begin(),
                      MandarinBopomofoMap::allowedPunctuation().end());
        return result;
    }();
    return characters;
}

// The first byte picks the form: "@" means bopomofo, anything else has to be pinyin with a tone
// digit. `word` serves only the error texts.
MandarinCustomLexicon::Token parseToken(const std::string& token, const std::string& word) {
    if (token.empty()) {
        throw lexiconError("'" + word + "' has an empty token");
    }
    if (token.front() == '@') {
        const std::string rest = token.substr(1);
        if (rest.empty()) {
            throw lexiconError("'" + word + "' has a bare '@' token");
        }
        // Whole clusters are looked up, so an allowed symbol with a combining mark attached counts
        // as a different character and is rejected.
        for (const std::string& character : UnicodeText::graphemeClusters(rest)) {
            if (!allowedBopomofoCharacters().contains(character)) {
                throw lexiconError("'" + word + "' bopomofo token contains char '" + character +
                                   "' that is not in the v1.1-zh vocab");
            }
        }
        return MandarinCustomLexicon::Bopomofo{rest};
    }
    const std::optional<MandarinPinyinNormalizer::Syllable> syllable =
        MandarinPinyinNormalizer::parseDigitForm(token);
    if (!syllable) {
        throw lexiconError("'" + word + "' has invalid pinyin token '" + token +
                           "' (expected base+tone-digit, e.g. 'zi4')");
    }
    // Only whether an encoding exists matters here; the result is dropped. A syllable without one
    // is thus reported while the lexicon is built, not dropped with a warning during synthesis by
    // MandarinG2P::flush().
    if (!MandarinBopomofoMap::encode(syllable->base, syllable->tone, false)) {
        throw lexiconError("'" + word + "' token '" + token +
                           "' parsed but MandarinBopomofoMap can't encode it");
    }
    return MandarinPinyinNormalizer::Syllable{syllable->base, syllable->tone, false};
}

// The line's fields, split at runs of white space.
std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> result;
    std::string field;
    for (const char32_t scalar : UnicodeText::scalars(line)) {
        if (UnicodeText::isWhiteSpace(scalar)) {
            // Empty fields are not stored, so leading white space and runs of several blanks add
            // nothing.
            if (!field.empty()) {
                result.push_back(std::move(field));
                // A moved-from string has an unspecified value, so it is emptied before the next
                // field is gathered.
                field.clear();
            }
        } else {
            field += UnicodeText::utf8(scalar);
        }
    }
    if (!field.empty()) {
        result.push_back(std::move(field));
    }
    return result;
}

std::int64_t longestKey(const MandarinCustomLexicon::Entries& entries) {
    std::int64_t longest = 0;
    for (const auto& entry : entries) {
        longest = std::max(longest, characterCount(entry.first));
    }
    return longest;
}

} // namespace

// Takes the tokens as they are, without the checks of parseToken(). The longest key is read from
// entries_, not from the moved-from parameter, which works because entries_ is declared first and
// so is initialised first.
MandarinCustomLexicon::MandarinCustomLexicon(Entries entries)
    : entries_(std::move(entries)), maxKeyCharCount_(longestKey(entries_)) {}

// Words are visited in the map's order, so of several bad entries the one reported is the first in
// byte order, not the first in a file.
MandarinCustomLexicon::MandarinCustomLexicon(
    const std::map<std::string, std::vector<std::string>>& entries) {
    for (const auto& [word, tokens] : entries) {
        if (word.empty()) {
            throw lexiconError("empty word");
        }
        if (tokens.empty()) {
            throw lexiconError("'" + word + "' has no tokens");
        }
        std::vector<Token> parsed;
        parsed.reserve(tokens.size());
        for (const std::string& token : tokens) {
            parsed.push_back(parseToken(token, word));
        }
        entries_.emplace(word, std::move(parsed));
    }
    maxKeyCharCount_ = longestKey(entries_);
}

const MandarinCustomLexicon& MandarinCustomLexicon::empty() {
    static const MandarinCustomLexicon lexicon;
    return lexicon;
}

MandarinCustomLexicon MandarinCustomLexicon::parse(std::string_view text) {
    std::map<std::string, std::vector<std::string>> words;
    std::int64_t lineNumber = 0;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        // find() gives npos when no feed is left; as the largest value it loses to the text size,
        // so a last line without a feed still ends at the end of the text.
        const std::size_t feed = std::min(text.find('\n', begin), text.size());
        std::string_view line = text.substr(begin, feed - begin);
        if (feed < text.size() && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        begin = feed + 1;
        // Counted before any line is skipped, so the numbers in the errors match an editor's,
        // blank lines and comments included.
        ++lineNumber;
        const std::string trimmed = UnicodeText::trimmed(line, UnicodeText::isBlank);
        // Only a "#" that opens the trimmed line makes a comment. Further along it is part of a
        // field and is judged as a token.
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        std::vector<std::string> lineFields = fields(trimmed);
        if (lineFields.size() < 2) {
            throw lexiconError("line " + std::to_string(lineNumber) + " has no tokens: '" +
                               trimmed + "'");
        }
        std::string word = std::move(lineFields.front());
        // emplace() would silently keep the first of two equal words, so a repeated one is refused
        // here. Overriding is left to merged().
        if (words.contains(word)) {
            throw lexiconError("duplicate word '" + word + "' on line " +
                               std::to_string(lineNumber));
        }
        lineFields.erase(lineFields.begin());
        words.emplace(std::move(word), std::move(lineFields));
    }
    return MandarinCustomLexicon(words);
}

MandarinCustomLexicon MandarinCustomLexicon::load(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> data = MandarinAssetFile::readBytes(file);
    const std::string bytes(data.begin(), data.end());
    // The bytes pass only if the conversion gives them back unchanged. Text handed straight to
    // parse() does not go through this check.
    if (UnicodeText::wellFormedUtf8(bytes) != bytes) {
        throw lexiconError("file is not valid UTF-8 at " + file.string());
    }
    return parse(bytes);
}

std::optional<MandarinCustomLexicon::Match>
MandarinCustomLexicon::longestMatch(std::span<const std::string> characters,
                                    std::int64_t start) const {
    const auto count = static_cast<std::int64_t>(characters.size());
    if (isEmpty() || start < 0 || start >= count) {
        return std::nullopt;
    }
    // Neither the end of the text nor the longest key can be exceeded: with 10 characters, start 7
    // and a longest key of 5, the lengths tried are 3, 2 and 1.
    const std::int64_t longest = std::min(count - start, maxKeyCharCount_);
    for (std::int64_t length = longest; length >= 1; --length) {
        std::string candidate;
        for (std::int64_t i = start; i < start + length; ++i) {
            candidate += characters[static_cast<std::size_t>(i)];
        }
        // Keys are compared byte by byte, so a composed and a decomposed spelling of one character
        // are different words.
        if (const auto entry = entries_.find(candidate); entry != entries_.end()) {
            return Match{length, entry->second};
        }
    }
    return std::nullopt;
}

// Neither operand changes. The result goes through the constructor for parsed entries, which
// measures the longest key again, since `other` may bring a longer one.
MandarinCustomLexicon MandarinCustomLexicon::merged(const MandarinCustomLexicon& other) const {
    Entries entries = entries_;
    for (const auto& [word, tokens] : other.entries_) {
        entries.insert_or_assign(word, tokens);
    }
    return MandarinCustomLexicon(std::move(entries));
}

} // namespace kestrune
