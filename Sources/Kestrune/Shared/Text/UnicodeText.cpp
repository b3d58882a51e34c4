/*
 * Wraps ICU behind functions that take and return UTF-8. Text enters through one decoder,
 * forEachScalar, which either feeds a visitor directly or builds the UTF-16 string ICU works on;
 * toUtf8 brings results back. Single scalars pass through icuScalar before ICU sees them. Regex
 * matches are found in UTF-16 positions, and utf8Range walks the original text again to turn them
 * into byte ranges, which holds only while both sides decode alike. Where ICU's normalizers or
 * break iterator are unavailable, the functions fall back to simpler results instead of throwing.
 */
#include "UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/rbnf.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <limits>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace kestrune::UnicodeText {

namespace {

constexpr char32_t replacementCharacter = U'\uFFFD';

// ICU counts in 32 bits; texts beyond 2^31 bytes are far outside anything
// the package handles and are cut there.
int32_t clampedLength(std::string_view text) {
    return static_cast<int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<int32_t>::max()));
}

// Calls `visit(scalar, byteOffset)` for every scalar of `text`, an ill-formed
// sequence read as U+FFFD; a visit that returns false ends the walk. Every
// conversion to UTF-16 below goes through this one decoder, so UTF-16
// positions map back to the same bytes.
template <typename Visit>
void forEachScalar(std::string_view text, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = clampedLength(text);
    int32_t offset = 0;
    while (offset < length) {
        // U8_NEXT moves offset past the sequence it reads, so the start is saved for the visitor.
        const int32_t start = offset;
        UChar32 scalar = 0;
        U8_NEXT(bytes, offset, length, scalar);
        // U8_NEXT reports an ill-formed sequence as a negative value.
        const char32_t value = scalar < 0 ? replacementCharacter : static_cast<char32_t>(scalar);
        // The visitor's return type is settled at compile time: one that returns bool can stop the
        // walk, any other runs to the end.
        if constexpr (std::is_same_v<decltype(visit(value, std::size_t{})), bool>) {
            if (!visit(value, static_cast<std::size_t>(start))) {
                return;
            }
        } else {
            visit(value, static_cast<std::size_t>(start));
        }
    }
}

icu::UnicodeString toUnicodeString(std::string_view text) {
    icu::UnicodeString result;
    // A scalar above U+FFFF is appended as two UTF-16 units, the same count utf8Range adds for it.
    forEachScalar(
        text, [&](char32_t scalar, std::size_t) { result.append(static_cast<UChar32>(scalar)); });
    return result;
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

bool isScalarValue(char32_t scalar) {
    return scalar <= 0x10FFFF && !(scalar >= 0xD800 && scalar <= 0xDFFF);
}

// Maps surrogates and values beyond U+10FFFF to U+FFFD before the cast to ICU's signed type, so
// property questions about such a value are answered for U+FFFD.
UChar32 icuScalar(char32_t scalar) {
    return static_cast<UChar32>(isScalarValue(scalar) ? scalar : replacementCharacter);
}

// Takes the status left by the normalizer lookup, so callers need no check of their own. When the
// lookup or the normalization fails, the text comes back unnormalized but still with ill-formed
// sequences replaced.
std::string normalized(std::string_view text, const icu::Normalizer2* normalizer,
                       UErrorCode status) {
    const icu::UnicodeString unicode = toUnicodeString(text);
    if (U_FAILURE(status) || normalizer == nullptr) {
        return toUtf8(unicode);
    }
    const icu::UnicodeString result = normalizer->normalize(unicode, status);
    return U_FAILURE(status) ? toUtf8(unicode) : toUtf8(result);
}

} // namespace

std::u32string scalars(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    forEachScalar(text, [&](char32_t scalar, std::size_t) { result.push_back(scalar); });
    return result;
}

bool everyScalar(std::string_view text, const std::function<bool(char32_t)>& accepts) {
    bool accepted = true;
    forEachScalar(text, [&](char32_t scalar, std::size_t) {
        // The last verdict is kept outside the walk because forEachScalar returns nothing; with no
        // scalars it stays true.
        accepted = accepts(scalar);
        return accepted;
    });
    return accepted;
}

std::size_t graphemeCount(std::string_view text) {
    // Builds every cluster just to count them, so callers that also need the clusters should take
    // the list and its size.
    return graphemeClusters(text).size();
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    const icu::UnicodeString unicode = toUnicodeString(text);
    std::vector<std::string> clusters;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        // Without ICU's data every scalar counts as a character of its own.
        for (int32_t start = 0; start < unicode.length();) {
            // moveIndex32 steps by code point, so a surrogate pair is not split.
            const int32_t end = unicode.moveIndex32(start, 1);
            clusters.push_back(toUtf8(unicode.tempSubStringBetween(start, end)));
            start = end;
        }
        return clusters;
    }
    // The iterator reads the string in place, so unicode must stay alive and unchanged until the
    // loop ends.
    iterator->setText(unicode);
    int32_t start = iterator->first();
    // Each pair of neighbouring boundaries encloses one cluster. An empty text has no boundary
    // after the first, so the list stays empty.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        clusters.push_back(toUtf8(unicode.tempSubStringBetween(start, end)));
    }
    return clusters;
}

std::string normalizedNFC(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    return normalized(text, normalizer, status);
}

std::string normalizedNFKD(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKDInstance(status);
    return normalized(text, normalizer, status);
}

std::string normalizedNFKC(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    return normalized(text, normalizer, status);
}

std::string diacriticFolded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    const std::string decomposed = normalized(text, decomposition, status);
    std::string stripped;
    stripped.reserve(decomposed.size());
    forEachScalar(decomposed, [&](char32_t scalar, std::size_t) {
        // Only non-spacing marks go: "é" becomes "e" plus U+0301 and loses the second scalar.
        if (u_charType(icuScalar(scalar)) != U_NON_SPACING_MARK) {
            stripped += utf8(scalar);
        }
    });
    // Composing again restores what decomposition split without leaving a non-spacing mark, such
    // as a Hangul syllable taken apart into its jamo.
    return normalizedNFC(stripped);
}

std::string wellFormedUtf8(std::string_view text) {
    // The round trip does the repair: the decoder has already put U+FFFD in place of each
    // ill-formed sequence.
    return toUtf8(toUnicodeString(text));
}

std::string utf8(char32_t scalar) {
    return toUtf8(icu::UnicodeString(icuScalar(scalar)));
}

std::string lowercased(std::string_view text) {
    // The root locale is named because ICU's toLower without an argument follows the default
    // locale, and under a Turkish one "I" would not become "i".
    return toUtf8(toUnicodeString(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return toUtf8(toUnicodeString(text).toUpper(icu::Locale::getRoot()));
}

std::string lowercased(char32_t scalar) {
    return toUtf8(icu::UnicodeString(icuScalar(scalar)).toLower(icu::Locale::getRoot()));
}

std::string uppercased(char32_t scalar) {
    return toUtf8(icu::UnicodeString(icuScalar(scalar)).toUpper(icu::Locale::getRoot()));
}

bool isWhitespaceOrNewline(char32_t scalar) {
    // These are control characters by general category, so the separator mask below does not cover
    // them.
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85) {
        return true;
    }
    return (U_GET_GC_MASK(icuScalar(scalar)) & U_GC_Z_MASK) != 0;
}

bool isBlank(char32_t scalar) {
    // A no-break space counts as blank, being Zs; a line feed and U+2028 do not.
    return scalar == 0x09 || u_charType(icuScalar(scalar)) == U_SPACE_SEPARATOR;
}

bool isAlphanumeric(char32_t scalar) {
    // U_GET_GC_MASK gives a single bit for the scalar's category, so one AND tests all the letter,
    // mark and number categories.
    return (U_GET_GC_MASK(icuScalar(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Walks the text once and records byte offsets instead of copying scalars. With spaces trimmed
// from "  a b ", begin becomes 2, end is set to 3 after "a" and then to 5 after "b", and the
// result is the 3 bytes "a b".
std::string trimmed(std::string_view text, bool (*belongs)(char32_t)) {
    // Byte offsets of the first kept scalar and of the scalar after the last
    // kept one, so kept ill-formed bytes stay as they were.
    std::optional<std::size_t> begin;
    std::size_t end = 0;
    bool afterKept = false;
    forEachScalar(text, [&](char32_t scalar, std::size_t offset) {
        // The end of a kept scalar is known only when the next one starts, so it is set one step
        // late.
        if (afterKept) {
            end = offset;
            afterKept = false;
        }
        if (!belongs(scalar)) {
            // value_or keeps the first offset; later kept scalars do not move it.
            begin = begin.value_or(offset);
            afterKept = true;
        }
    });
    if (!begin) {
        return {};
    }
    // The last scalar was kept, so no later one set the end; it is the end of the walked text.
    if (afterKept) {
        end = static_cast<std::size_t>(clampedLength(text));
    }
    return std::string(text.substr(*begin, end - *begin));
}

bool isAlphabetic(char32_t scalar) {
    return u_hasBinaryProperty(icuScalar(scalar), UCHAR_ALPHABETIC);
}

bool isWhiteSpace(char32_t scalar) {
    return u_hasBinaryProperty(icuScalar(scalar), UCHAR_WHITE_SPACE);
}

bool isUppercase(char32_t scalar) {
    return u_hasBinaryProperty(icuScalar(scalar), UCHAR_UPPERCASE);
}

bool isEmoji(char32_t scalar) {
    return u_hasBinaryProperty(icuScalar(scalar), UCHAR_EMOJI);
}

bool isEmojiPresentation(char32_t scalar) {
    return u_hasBinaryProperty(icuScalar(scalar), UCHAR_EMOJI_PRESENTATION);
}

// ICU's three numeric types map one to one: "5" is decimal, "²" is digit and "½" is numeric. The
// default covers scalars without a type.
std::optional<NumericType> numericType(char32_t scalar) {
    switch (u_getIntPropertyValue(icuScalar(scalar), UCHAR_NUMERIC_TYPE)) {
    case U_NT_DECIMAL:
        return NumericType::decimal;
    case U_NT_DIGIT:
        return NumericType::digit;
    case U_NT_NUMERIC:
        return NumericType::numeric;
    default:
        return std::nullopt;
    }
}

std::optional<double> numericValue(char32_t scalar) {
    const double value = u_getNumericValue(icuScalar(scalar));
    // ICU returns this exact constant for scalars without a numeric value, so comparing doubles
    // with == is right here.
    if (value == U_NO_NUMERIC_VALUE) {
        return std::nullopt;
    }
    return value;
}

std::string_view generalCategory(char32_t scalar) {
    const char* name = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY, u_charType(icuScalar(scalar)),
                                              U_SHORT_PROPERTY_NAME);
    // The view points at ICU's own static name, so it does not dangle after the return.
    return name == nullptr ? std::string_view("Cn") : std::string_view(name);
}

std::optional<std::string> spellOut(std::int64_t value) {
    // One formatter for the process, built on first use. ICU does not promise
    // that one formatter may format on several threads at once, so calls
    // take turns.
    static std::mutex mutex;
    static const std::unique_ptr<icu::RuleBasedNumberFormat> formatter =
        []() -> std::unique_ptr<icu::RuleBasedNumberFormat> {
        UErrorCode status = U_ZERO_ERROR;
        auto created = std::make_unique<icu::RuleBasedNumberFormat>(
            icu::URBNF_SPELLOUT, icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        created->setMaximumFractionDigits(0);
        created->setRoundingMode(icu::NumberFormat::kRoundDown);
        return created;
    }();
    // The initializer runs once, so a failure to build the formatter lasts for the life of the
    // process and each later call returns here.
    if (!formatter) {
        return std::nullopt;
    }
    // Needed only for formatting; the language already makes the initialization of the static
    // formatter thread-safe.
    const std::lock_guard lock(mutex);
    icu::UnicodeString words;
    formatter->format(static_cast<int64_t>(value), words);
    if (words.isBogus() || words.isEmpty()) {
        return std::nullopt;
    }
    return toUtf8(words);
}

// Counts UTF-16 units while walking the UTF-8 bytes and notes the byte offsets where the count
// meets the range's two ends. In "a😀b", location 1 with length 2 gives offset 1 and length 4;
// location 2 falls inside the surrogate pair, is never met, and gives nothing.
std::optional<Utf8Range> utf8Range(std::string_view text, Utf16Range range) {
    if (range.location < 0 || range.length < 0) {
        return std::nullopt;
    }
    // Added in 64 bits, since two large 32-bit values could overflow.
    const int64_t wantedEnd = int64_t{range.location} + range.length;
    std::optional<std::size_t> start;
    std::optional<std::size_t> end;
    int64_t units = 0;
    // Must run before the scalar's units are added, so that the count still belongs to the offset
    // where the scalar starts. An empty range sets both ends at the same boundary.
    const auto markBoundary = [&](std::size_t byteOffset) {
        if (units == range.location) {
            start = byteOffset;
        }
        if (units == wantedEnd) {
            end = byteOffset;
        }
    };
    forEachScalar(text, [&](char32_t scalar, std::size_t offset) {
        markBoundary(offset);
        units += U16_LENGTH(static_cast<UChar32>(scalar));
    });
    // The walk reports only where scalars start, so the end of the text is marked separately.
    // Ranges that reach the end, and the empty range in an empty text, depend on it.
    markBoundary(static_cast<std::size_t>(clampedLength(text)));
    if (!start || !end) {
        return std::nullopt;
    }
    return Utf8Range{*start, *end - *start};
}

std::optional<std::string> RegexMatch::text(std::size_t index) const {
    // An index past the last group and a group that took no part in the match both give nothing.
    if (index >= groups.size() || !groups[index]) {
        return std::nullopt;
    }
    return groups[index]->text;
}

// Keeps ICU's types out of the header; the pattern is owned here and only read when matching.
struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl_->pattern.reset(icu::RegexPattern::compile(
        toUnicodeString(pattern), options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError,
        status));
    if (U_FAILURE(status) || !impl_->pattern) {
        throw std::invalid_argument("Invalid regular expression: " + std::string(pattern));
    }
}

// Defaulted here, where Impl is complete, as unique_ptr needs for deletion. A moved-from Regex has
// no Impl and may only be destroyed or assigned to.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

namespace {

std::vector<RegexMatch> findMatches(const icu::RegexPattern& pattern, std::string_view text,
                                    std::size_t limit) {
    // The matcher refers to this string without copying it, so it must be a named local that
    // outlives the matcher.
    const icu::UnicodeString unicode = toUnicodeString(text);
    UErrorCode status = U_ZERO_ERROR;
    // A matcher per call: the compiled pattern is shared, matchers are not.
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(unicode, status));
    std::vector<RegexMatch> matches;
    if (U_FAILURE(status) || !matcher) {
        return matches;
    }
    // The limit is tested before find, so a limit of 1 does not search for a second match.
    while (matches.size() < limit && matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch match;
        const int32_t groupCount = matcher->groupCount();
        // Group 0 is the whole match and groupCount leaves it out, hence the inclusive bound.
        for (int32_t group = 0; group <= groupCount; ++group) {
            const int32_t start = matcher->start(group, status);
            const int32_t end = matcher->end(group, status);
            // ICU gives -1 for a group that took no part. An empty entry keeps the indexes
            // aligned: (a)|(b) on "b" yields "b", nothing, "b". The status is cleared so that one
            // group cannot end the whole search.
            if (U_FAILURE(status) || start < 0) {
                status = U_ZERO_ERROR;
                match.groups.emplace_back(std::nullopt);
                continue;
            }
            match.groups.push_back(RegexMatch::Group{
                {start, end - start}, toUtf8(unicode.tempSubStringBetween(start, end))});
        }
        matches.push_back(std::move(match));
    }
    return matches;
}

} // namespace

std::vector<Utf8Range> Regex::matchedRanges(std::string_view text) const {
    std::vector<Utf8Range> ranges;
    for (const RegexMatch& match : allMatches(text)) {
        // Group 0 is set for every successful match, so it can be dereferenced. Each conversion
        // walks the text from its start, so the cost grows with matches times length.
        if (const std::optional<Utf8Range> range = utf8Range(text, match.groups.at(0)->range)) {
            ranges.push_back(*range);
        }
    }
    return ranges;
}

// Copies the bytes between matches straight from the original text, so ill-formed bytes outside a
// match survive. Replacing \d+ by "#" in "a1b22" uses the ranges (1, 1) and (3, 2) and gives
// "a#b#".
std::string Regex::replacingMatches(std::string_view text, std::string_view replacement) const {
    std::string result;
    std::size_t cursor = 0;
    for (const Utf8Range& range : matchedRanges(text)) {
        result.append(text.substr(cursor, range.offset - cursor));
        result.append(replacement);
        cursor = range.offset + range.length;
    }
    // Adds what follows the last match, or the whole text when there was none.
    result.append(text.substr(cursor));
    return result;
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    return findMatches(*impl_->pattern, text, std::numeric_limits<std::size_t>::max());
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    std::vector<RegexMatch> matches = findMatches(*impl_->pattern, text, 1);
    if (matches.empty()) {
        return std::nullopt;
    }
    // Moves the match out of the local vector, which spares copying its group texts.
    return std::move(matches.front());
}

} // namespace kestrune::UnicodeText
