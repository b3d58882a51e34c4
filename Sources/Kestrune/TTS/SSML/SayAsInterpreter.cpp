/*
 * Turns the content of a say-as element into English words, with one routine per kind. interpret
 * normalises the kind, trims the content and passes it to the matching routine, which extracts
 * numbers and builds words from the fixed tables or from the spell-out in UnicodeText. The
 * cardinal, ordinal, date, time and fraction readers hand the content back when they cannot get
 * the numbers they need, so a failure shows up as unchanged text and not as an error. The only
 * shared state is constant tables and regexes built on first use.
 */
#include "SayAsInterpreter.h"

#include "Kestrune/Shared/Text/IntegerText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/SSML/TextPieces.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrune::SayAsInterpreter {

namespace {

constexpr std::array<std::string_view, 10> digitWords{"zero", "one", "two",   "three", "four",
                                                      "five", "six", "seven", "eight", "nine"};

// Index 0 is unused.
constexpr std::array<std::string_view, 20> ordinalWords{
    "",           "first",     "second",    "third",       "fourth",     "fifth",     "sixth",
    "seventh",    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};

// Index 0 is unused.
constexpr std::array<std::string_view, 13> monthNames{
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

const UnicodeText::Regex& digitPattern() {
    static const UnicodeText::Regex pattern(R"(\d+)");
    return pattern;
}

const UnicodeText::Regex& minutePattern() {
    // Matches a run of digits directly followed by an apostrophe, the minutes mark; group 1 is the
    // number alone.
    static const UnicodeText::Regex pattern(R"((\d+)')");
    return pattern;
}

const UnicodeText::Regex& secondPattern() {
    // The backslash before the quote matters to C++ as well as to the regex: without it the
    // characters )" would end the raw string early.
    static const UnicodeText::Regex pattern(R"((\d+)\")");
    return pattern;
}

std::string trimmedBlanks(std::string_view text) {
    return UnicodeText::trimmed(text, UnicodeText::isBlank);
}

std::string trimmedWhitespace(std::string_view text) {
    return UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline);
}

std::string joined(std::span<const std::string> words) {
    std::string result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            result += ' ';
        }
        result += words[i];
    }
    return result;
}

// A character may consist of several scalars, and only the first one decides. The test accepts
// whatever has a numeric type, so callers still have to check that the kept text parses as an
// integer.
bool isNumericCharacter(std::string_view character) {
    const std::u32string scalars = UnicodeText::scalars(character);
    return !scalars.empty() && UnicodeText::numericType(scalars.front()).has_value();
}

// The characters of `text` that `keep` accepts, in order.
template <typename Keep>
std::string keptCharacters(std::string_view text, Keep keep) {
    std::string kept;
    for (const std::string& character : UnicodeText::graphemeClusters(text)) {
        if (keep(character)) {
            kept += character;
        }
    }
    return kept;
}

// The spell-out words for n; its digits when ICU has no spell-out format.
std::string cardinal(std::int64_t n) {
    return UnicodeText::spellOut(n).value_or(std::to_string(n));
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The length is compared first because the unsigned subtraction would wrap for a text shorter
    // than the suffix, and substr would then throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Makes an ordinal from cardinal words by changing only their ending, so 42 goes from "forty-two"
// to "forty-second".
std::string addOrdinalSuffix(const std::string& words, std::int64_t number) {
    const std::int64_t lastTwo = number % 100;
    // Numbers ending in 11 to 13 must be caught before the last-digit table, which goes by 1, 2
    // and 3. The last word is swapped for the irregular ordinal: 112 goes from "one hundred
    // twelve" to "one hundred twelfth".
    if (lastTwo >= 11 && lastTwo <= 13) {
        const std::size_t lastSpace = words.rfind(' ');
        const std::string head =
            lastSpace == std::string::npos ? "" : words.substr(0, lastSpace + 1);
        return head + std::string(ordinalWords[static_cast<std::size_t>(lastTwo)]);
    }
    struct Replacement {
        std::int64_t lastDigit;
        std::string_view cardinalEnding;
        std::string_view ordinalEnding;
    };
    static constexpr Replacement replacements[] = {
        {0, "y", "ieth"},     {1, "one", "first"},    {2, "two", "second"}, {3, "three", "third"},
        {5, "five", "fifth"}, {8, "eight", "eighth"}, {9, "nine", "ninth"},
    };
    for (const Replacement& replacement : replacements) {
        // Both the digit and the ending must agree. 20 ends in "y" and becomes "twentieth", but
        // 100 also has last digit 0 and ends in "hundred", so it falls through to the plain "th".
        // Digits 4, 6 and 7 are not in the table because they just take "th", as in
        // "twenty-fourth".
        if (number % 10 == replacement.lastDigit && endsWith(words, replacement.cardinalEnding)) {
            return words.substr(0, words.size() - replacement.cardinalEnding.size()) +
                   std::string(replacement.ordinalEnding);
        }
    }
    return words + "th";
}

std::string ordinalWord(std::int64_t n) {
    // 1 to 19 come straight from the table, so the irregular forms do not depend on a spell-out
    // format being available.
    if (n >= 1 && n <= 19) {
        return std::string(ordinalWords[static_cast<std::size_t>(n)]);
    }
    if (const std::optional<std::string> words = UnicodeText::spellOut(n)) {
        return addOrdinalSuffix(*words, n);
    }
    return std::to_string(n) + "th";
}

std::string interpretCharacters(std::string_view content) {
    // Splitting by grapheme cluster keeps a letter together with its combining marks; "AB1"
    // becomes "A B 1".
    return joined(UnicodeText::graphemeClusters(content));
}

std::string interpretCardinal(std::string_view content) {
    // Dropping everything but numeric characters and "-" removes grouping commas: "1,234" is
    // parsed as 1234. The minus sign is kept so that negative numbers survive.
    const std::string kept = keptCharacters(content, [](std::string_view character) {
        return character == "-" || isNumericCharacter(character);
    });
    const std::optional<std::int64_t> n = IntegerText::signedDecimal(kept);
    if (!n) {
        return std::string(content);
    }
    return UnicodeText::spellOut(*n).value_or(std::string(content));
}

std::string interpretOrdinal(std::string_view content) {
    const std::optional<std::int64_t> n =
        IntegerText::signedDecimal(keptCharacters(content, isNumericCharacter));
    return n ? ordinalWord(*n) : std::string(content);
}

std::string interpretDigits(std::string_view content) {
    std::vector<std::string> words;
    for (const std::string& character : UnicodeText::graphemeClusters(content)) {
        const std::optional<std::int64_t> digit = IntegerText::signedDecimal(character);
        // Characters that are not a single digit are skipped, and the range check keeps the index
        // inside digitWords.
        if (digit && *digit >= 0 && *digit <= 9) {
            words.emplace_back(digitWords[static_cast<std::size_t>(*digit)]);
        }
    }
    return joined(words);
}

std::string interpretTelephone(std::string_view content) {
    // Separators and brackets are removed first, so "555-0100" is spoken as "five five five zero
    // one zero zero".
    return interpretDigits(keptCharacters(content, isNumericCharacter));
}

// Reads four-digit years in pairs: 1984 splits into 19 and 84 and gives "nineteen eighty-four".
// Years outside 1000 to 9999 are read as plain cardinals.
std::string interpretYear(std::int64_t year) {
    if (year < 1000 || year > 9999) {
        return cardinal(year);
    }
    const std::int64_t high = year / 100;
    const std::int64_t low = year % 100;
    // Must come before the pair rules, since a low part of 0 would otherwise reach the "oh"
    // branch. 1900 gives "nineteen hundred".
    if (low == 0) {
        return year == 2000 ? "two thousand" : cardinal(high) + " hundred";
    }
    // 2001 to 2009 are taken out ahead of the "oh" rule, so 2005 is "two thousand five" while 1905
    // is "nineteen oh five".
    if (year >= 2001 && year <= 2009) {
        return "two thousand " + cardinal(low);
    }
    if (low >= 10) {
        return cardinal(high) + " " + cardinal(low);
    }
    return cardinal(high) + " oh " + cardinal(low);
}

std::vector<std::int64_t> extractDateComponents(std::string_view content) {
    std::vector<std::int64_t> components;
    // Each run of digits is one component and anything between runs is a separator, so
    // "2024-03-15" gives 2024, 3 and 15, with no negative numbers from the hyphens.
    for (const UnicodeText::RegexMatch& match : digitPattern().allMatches(content)) {
        if (const std::optional<std::int64_t> value =
                IntegerText::signedDecimal(match.text(0).value_or(""))) {
            components.push_back(*value);
        }
    }
    return components;
}

enum class DatePart { month, day, year };

// Gives the order in which the numbers of a date are to be read. The format must already be in
// lower case, and one that is not listed is treated as "mdy". The arrays are static, so the
// returned span stays valid after the call.
std::span<const DatePart> dateLayout(std::string_view format) {
    using enum DatePart;
    static constexpr DatePart mdy[] = {month, day, year};
    static constexpr DatePart dmy[] = {day, month, year};
    static constexpr DatePart ymd[] = {year, month, day};
    static constexpr DatePart md[] = {month, day};
    static constexpr DatePart dm[] = {day, month};
    static constexpr DatePart y[] = {year};
    static constexpr DatePart m[] = {month};
    static constexpr DatePart d[] = {day};
    struct Layout {
        std::string_view format;
        std::span<const DatePart> parts;
    };
    static constexpr Layout layouts[] = {{"dmy", dmy}, {"ymd", ymd}, {"md", md}, {"dm", dm},
                                         {"y", y},     {"m", m},     {"d", d}};
    for (const Layout& layout : layouts) {
        if (layout.format == format) {
            return layout.parts;
        }
    }
    return mdy;
}

// Empty when there are too few components or a month is not 1 to 12.
std::string formatDate(std::span<const std::int64_t> components, std::string_view format) {
    const std::span<const DatePart> layout = dateLayout(format);
    // Only a shortage is refused; components beyond the layout's length are ignored.
    if (components.size() < layout.size()) {
        return {};
    }
    std::vector<std::string> words;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const std::int64_t value = components[i];
        switch (layout[i]) {
        case DatePart::month:
            // The check also keeps the index inside monthNames, whose entry 0 is a placeholder.
            if (value < 1 || value > 12) {
                return {};
            }
            words.emplace_back(monthNames[static_cast<std::size_t>(value)]);
            break;
        case DatePart::day:
            words.push_back(ordinalWord(value));
            break;
        case DatePart::year:
            words.push_back(interpretYear(value));
            break;
        }
    }
    return joined(words);
}

std::string interpretDate(std::string_view content, const std::optional<std::string>& format) {
    const std::vector<std::int64_t> components = extractDateComponents(content);
    if (components.empty()) {
        return std::string(content);
    }
    const std::string result =
        formatDate(components, format ? UnicodeText::lowercased(*format) : std::string("mdy"));
    // formatDate signals failure with an empty string. "03/15/2024" in the default order gives
    // "March fifteenth twenty twenty-four", while "15/03/2024" fails on month 15 and comes back as
    // written.
    return result.empty() ? std::string(content) : result;
}

std::string interpretClockTime(std::string_view content) {
    std::vector<std::int64_t> numbers;
    for (const std::string_view piece : nonEmptyPieces(content, ':')) {
        if (const std::optional<std::int64_t> value =
                IntegerText::signedDecimal(trimmedWhitespace(piece))) {
            numbers.push_back(*value);
        }
    }
    // An hour and a minute are required. Further numbers are not spoken, so "12:30:45" is read as
    // "twelve thirty".
    if (numbers.size() < 2) {
        return std::string(content);
    }
    const std::int64_t hour = numbers[0];
    const std::int64_t minute = numbers[1];
    if (minute == 0) {
        return cardinal(hour) + " o'clock";
    }
    // Single-digit minutes get an "oh": "7:05" becomes "seven oh five". Zero was handled above as
    // "o'clock".
    if (minute >= 1 && minute <= 9) {
        return cardinal(hour) + " oh " + cardinal(minute);
    }
    return cardinal(hour) + " " + cardinal(minute);
}

// The digits of the first match's group, as an integer; 0 without one.
std::int64_t firstNumber(const UnicodeText::Regex& pattern, std::string_view content) {
    const std::optional<UnicodeText::RegexMatch> match = pattern.firstMatch(content);
    if (!match) {
        return 0;
    }
    return IntegerText::signedDecimal(match->text(1).value_or("")).value_or(0);
}

// Reads minutes and seconds independently, each 0 when its mark is absent. Zero parts are left
// out: 1'30" gives "one minute thirty seconds" and 0'5" gives "five seconds". If both are 0 the
// content is returned.
std::string interpretDuration(std::string_view content) {
    const std::int64_t minutes = firstNumber(minutePattern(), content);
    const std::int64_t seconds = firstNumber(secondPattern(), content);
    std::vector<std::string> parts;
    if (minutes >= 1) {
        parts.push_back(cardinal(minutes) + (minutes == 1 ? " minute" : " minutes"));
    }
    if (seconds >= 1) {
        parts.push_back(cardinal(seconds) + (seconds == 1 ? " second" : " seconds"));
    }
    return parts.empty() ? std::string(content) : joined(parts);
}

std::string interpretTime(std::string_view content) {
    // Quote marks are tested before the colon, so content holding both is read as a duration.
    if (content.find_first_of("'\"") != std::string_view::npos) {
        return interpretDuration(content);
    }
    if (content.find(':') != std::string_view::npos) {
        return interpretClockTime(content);
    }
    return std::string(content);
}

std::string spellFraction(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 4) {
        return numerator == 1 ? "one quarter" : cardinal(numerator) + " quarters";
    }
    if (denominator == 2) {
        return numerator == 1 ? "one half" : cardinal(numerator) + " halves";
    }
    // Other denominators use the ordinal, made plural unless the numerator is 1: 1/3 is "one
    // third" and 2/3 is "two thirds".
    return cardinal(numerator) + " " + ordinalWord(denominator) + (numerator == 1 ? "" : "s");
}

std::optional<std::string> parseFractionPart(std::string_view text) {
    const std::vector<std::string_view> pieces = nonEmptyPieces(text, '/');
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> numerator =
        IntegerText::signedDecimal(trimmedWhitespace(pieces[0]));
    const std::optional<std::int64_t> denominator =
        IntegerText::signedDecimal(trimmedWhitespace(pieces[1]));
    // Zero and negative denominators are refused here, so spellFraction only ever gets a positive
    // one.
    if (!numerator || !denominator || *denominator <= 0) {
        return std::nullopt;
    }
    return spellFraction(*numerator, *denominator);
}

std::string interpretFraction(std::string_view content) {
    std::string spaced(content);
    // A plus sign counts as a blank, so "1+1/2" and "1 1/2" are both read as "one and one half".
    // The pieces are views into `spaced`, which therefore has to outlive them.
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    const std::vector<std::string_view> pieces = nonEmptyPieces(spaced, ' ');
    if (pieces.size() == 2) {
        const std::optional<std::int64_t> whole = IntegerText::signedDecimal(pieces[0]);
        const std::optional<std::string> fraction = parseFractionPart(pieces[1]);
        if (whole && fraction) {
            return cardinal(*whole) + " and " + *fraction;
        }
    }
    // Reached when the text is not a whole number plus a fraction. The original content is used,
    // so "1 / 2", which splits into three pieces above, still reads as "one half".
    return parseFractionPart(content).value_or(std::string(content));
}

} // namespace

std::string interpret(std::string_view content, std::string_view interpretAs,
                      const std::optional<std::string>& format) {
    // Trimming and lower-casing let " Date " match "date"; the comparisons below expect lower
    // case.
    const std::string kind = UnicodeText::lowercased(trimmedBlanks(interpretAs));
    const std::string trimmed = trimmedBlanks(content);
    if (kind == "characters" || kind == "spell-out") {
        return interpretCharacters(trimmed);
    }
    if (kind == "cardinal" || kind == "number") {
        return interpretCardinal(trimmed);
    }
    if (kind == "ordinal") {
        return interpretOrdinal(trimmed);
    }
    if (kind == "digits") {
        return interpretDigits(trimmed);
    }
    if (kind == "date") {
        return interpretDate(trimmed, format);
    }
    if (kind == "time") {
        return interpretTime(trimmed);
    }
    if (kind == "telephone") {
        return interpretTelephone(trimmed);
    }
    if (kind == "fraction") {
        return interpretFraction(trimmed);
    }
    return std::string(content);
}

} // namespace kestrune::SayAsInterpreter
