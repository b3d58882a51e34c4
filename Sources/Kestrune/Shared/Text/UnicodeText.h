#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The package's Unicode work, done by ICU. Texts are UTF-8; an ill-formed
// sequence reads as U+FFFD REPLACEMENT CHARACTER.
namespace kestrune::UnicodeText {

// The Unicode scalars of `text`, in order.
std::u32string scalars(std::string_view text);

// Whether `accepts` holds for every scalar of `text` (true for an empty
// text), read in place and stopping at the first one it refuses.
bool everyScalar(std::string_view text, const std::function<bool(char32_t)>& accepts);

// The user-perceived characters (extended grapheme clusters) of `text`, each
// as its own UTF-8 text.
std::vector<std::string> graphemeClusters(std::string_view text);
// How many user-perceived characters `text` holds.
std::size_t graphemeCount(std::string_view text);

// `text` in Normalization Form C. Two texts are canonically equivalent
// exactly when their NFC forms are equal, so the NFC form is the key under
// which equivalent spellings of one character meet.
std::string normalizedNFC(std::string_view text);

// `text` in Normalization Form KD (compatibility decomposition).
std::string normalizedNFKD(std::string_view text);

// `text` in Normalization Form KC (compatibility composition): full-width
// and other compatibility forms become their plain letters.
std::string normalizedNFKC(std::string_view text);

// `text` without its diacritics, compared without a locale: decomposed,
// stripped of its non-spacing marks (Mn) and composed again ("café" gives
// "cafe").
std::string diacriticFolded(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, so the result is
// well-formed UTF-8.
std::string wellFormedUtf8(std::string_view text);

// The scalar as UTF-8; a surrogate or a value beyond U+10FFFF gives U+FFFD.
std::string utf8(char32_t scalar);

// Full case mappings (root locale): a scalar may map to several, as ß to SS.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string lowercased(char32_t scalar);
std::string uppercased(char32_t scalar);

// Character sets.
// Z* (separators of every kind), U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);
// Zs (space separators) and the tab: white space that does not break a line.
bool isBlank(char32_t scalar);
// L* (letters), M* (marks) and N* (numbers).
bool isAlphanumeric(char32_t scalar);

// `text` without the leading and trailing scalars that `belongs` accepts.
std::string trimmed(std::string_view text, bool (*belongs)(char32_t));

// Properties.
bool isAlphabetic(char32_t scalar);
bool isWhiteSpace(char32_t scalar);
bool isUppercase(char32_t scalar);
bool isEmoji(char32_t scalar);
bool isEmojiPresentation(char32_t scalar);

enum class NumericType {
    decimal,
    digit,
    numeric,
};
// The Numeric_Type of the scalar; nothing for scalars that are not numbers.
std::optional<NumericType> numericType(char32_t scalar);
// The Numeric_Value of the scalar (5 for "5" and "５", 0.5 for "½", 10 for
// "十"); nothing for scalars that are not numbers.
std::optional<double> numericValue(char32_t scalar);

// The General_Category, as its two-letter short name ("Lu", "Nd", "Zs", ...).
std::string_view generalCategory(char32_t scalar);

// English words for an integer, from ICU's rule-based spell-out format for
// the locale "en_US_POSIX" ("twenty-one", "minus five"). Nothing when ICU
// cannot provide the format. Safe to call from any thread.
std::optional<std::string> spellOut(std::int64_t value);

// A span of a text in UTF-16 code units, as ICU counts positions.
struct Utf16Range {
    std::int32_t location = 0;
    std::int32_t length = 0;

    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

// A span of a UTF-8 text in bytes.
struct Utf8Range {
    std::size_t offset = 0;
    std::size_t length = 0;

    friend bool operator==(const Utf8Range&, const Utf8Range&) = default;
};

// The bytes of `text` that `range` covers; nothing when the range does not
// start and end on a scalar boundary inside the text.
std::optional<Utf8Range> utf8Range(std::string_view text, Utf16Range range);

// One match of a regular expression: the whole match, then each capture
// group (nothing for a group that took no part in the match), each with its
// text.
struct RegexMatch {
    struct Group {
        Utf16Range range;
        std::string text;

        friend bool operator==(const Group&, const Group&) = default;
    };
    std::vector<std::optional<Group>> groups;

    // The text of group `index`, or nothing when it did not match.
    std::optional<std::string> text(std::size_t index) const;
};

// An ICU regular expression, compiled once and then usable from any number
// of threads at the same time.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
    };

    // Throws std::invalid_argument when ICU rejects the pattern.
    explicit Regex(std::string_view pattern, Options options);
    explicit Regex(std::string_view pattern) : Regex(pattern, Options{}) {}
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    // The bytes of every match, left to right; a match whose span cannot be
    // placed on scalar boundaries of `text` is left out.
    std::vector<Utf8Range> matchedRanges(std::string_view text) const;
    // `text` with each match of matchedRanges replaced by `replacement`,
    // taken literally.
    std::string replacingMatches(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kestrune::UnicodeText
