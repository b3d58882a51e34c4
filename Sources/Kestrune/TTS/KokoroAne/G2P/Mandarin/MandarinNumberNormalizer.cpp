/*
 * Turns digits in a text into hanzi by running an ordered list of regular expressions, each over
 * the result of the previous one. Specific patterns come before general ones, because a general
 * rule would consume the digits that a date, time or amount needs. The rewrites share a few
 * readers: digitString speaks digits singly, cardinal builds a number from four-digit groups, and
 * decimal combines the two around the point.
 */
#include "MandarinNumberNormalizer.h"

#include "Kestrune/Shared/Text/IntegerText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

using Captures = std::vector<std::string>;

constexpr std::array<std::string_view, 10> digitWords{"零", "一", "二", "三", "四",
                                                      "五", "六", "七", "八", "九"};
// By the position of a four-digit group, lowest first.
constexpr std::array<std::string_view, 4> groupUnits{"", "万", "亿", "兆"};

// The value must be 0 to 9, because the array index is not checked.
std::string digit(std::uint64_t value) {
    return std::string(digitWords[value]);
}

// The reading after a hundreds position: tens and ones.
std::string tail(std::uint64_t tens, std::uint64_t ones) {
    if (tens > 0) {
        return digit(tens) + "十" + (ones > 0 ? digit(ones) : "");
    }
    // A skipped tens place is spoken: 205 ends in 零五, while 200 adds nothing.
    return ones > 0 ? "零" + digit(ones) : "";
}

// Reads one group of 0 to 9999 without its unit. isHighest marks the first group spoken, the one
// place where a leading 一十 shortens to 十: 12 is 十二 there, but 一十二 after a higher group.
std::string fourDigitChunk(std::uint64_t group, bool isHighest) {
    const std::uint64_t thousands = group / 1000;
    const std::uint64_t hundreds = group / 100 % 10;
    const std::uint64_t tens = group / 10 % 10;
    const std::uint64_t ones = group % 10;
    // Without this, a zero group would fall through to the last line and read 零.
    if (group == 0) {
        return "";
    }
    if (group >= 1000) {
        std::string reading = digit(thousands) + "千";
        if (hundreds > 0) {
            return reading + digit(hundreds) + "百" + tail(tens, ones);
        }
        // The hundreds are zero here, so 零 bridges the gap: 1050 reads 一千零五十 and 1005 reads 一千零五.
        if (tens > 0) {
            return reading + "零" + digit(tens) + "十" + (ones > 0 ? digit(ones) : "");
        }
        return ones > 0 ? reading + "零" + digit(ones) : reading;
    }
    if (group >= 100) {
        return digit(hundreds) + "百" + tail(tens, ones);
    }
    if (group >= 10) {
        const std::string tensReading = tens == 1 && isHighest ? "十" : digit(tens) + "十";
        return tensReading + (ones > 0 ? digit(ones) : "");
    }
    return digit(ones);
}

// The reading of a magnitude; the most negative value's magnitude fits only
// unsigned.
std::string cardinalMagnitude(std::uint64_t value) {
    // Groups are stored lowest first, so an index matches its entry in groupUnits: 10015 becomes
    // 15 and 1. Zero yields no groups and an empty reading, which is why cardinal handles it
    // beforehand.
    std::vector<std::uint64_t> groups;
    for (std::uint64_t rest = value; rest > 0; rest /= 10000) {
        groups.push_back(rest % 10000);
    }
    // There are units for four groups only, so a value from 10^16 up is spoken digit by digit.
    if (groups.size() > groupUnits.size()) {
        return MandarinNumberNormalizer::digitString(std::to_string(value));
    }
    std::string reading;
    bool written = false;
    // The test precedes the decrement, so the body sees the highest index down to 0 without the
    // unsigned counter wrapping inside it.
    for (std::size_t position = groups.size(); position-- > 0;) {
        const std::uint64_t group = groups[position];
        if (group == 0) {
            continue;
        }
        // A lower group with fewer than four digits needs a 零 before it: 10015 gives 一万, 零, then
        // 一十五. Skipped zero groups add none themselves, so 100000001 has a single 零, 一亿零一.
        if (written && group < 1000) {
            reading += "零";
        }
        reading += fourDigitChunk(group, !written);
        reading += groupUnits[position];
        written = true;
    }
    return reading;
}

// Text that does not parse as a signed 64-bit integer comes back unchanged, so its digits remain
// in the result.
std::string intToHanzi(std::string_view text) {
    if (text.empty()) {
        return std::string(text);
    }
    const std::optional<std::int64_t> value = IntegerText::signedDecimal(text);
    return value ? MandarinNumberNormalizer::cardinal(*value) : std::string(text);
}

// The rewrite receives the whole match at index 0 and the pattern's groups from index 1.
struct Rule {
    UnicodeText::Regex pattern;
    std::function<std::string(const Captures&)> rewrite;
};

std::string money(const Captures& captures, std::string_view currency) {
    return MandarinNumberNormalizer::decimal(captures[1]) + std::string(currency);
}

const std::vector<Rule>& pipeline() {
    // Built on the first call and then shared, so the patterns are compiled once; the language
    // makes this initialization thread-safe.
    static const std::vector<Rule> rules = [] {
        const auto digits = MandarinNumberNormalizer::digitString;
        std::vector<Rule> table;
        const auto add = [&](std::string_view pattern,
                             std::function<std::string(const Captures&)> rewrite) {
            table.push_back({UnicodeText::Regex(pattern), std::move(rewrite)});
        };
        // The rewrites outlive this initializer, so they capture the function pointer by value.
        // Years are read digit by digit, months and days as numbers: 2024年3月5日 becomes 二零二四年三月五日.
        const auto date = [digits](const Captures& c) {
            return digits(c[1]) + "年" + intToHanzi(c[2]) + "月" + intToHanzi(c[3]) + "日";
        };
        add(R"((\d{4})年(\d{1,2})月(\d{1,2})[日号])", date);
        add(R"((\d{4})年(\d{1,2})月)",
            [digits](const Captures& c) { return digits(c[1]) + "年" + intToHanzi(c[2]) + "月"; });
        // The closing \b keeps a day from being cut out of a longer run of digits, as in
        // 2024-1-123.
        add(R"((\d{4})[-/](\d{1,2})[-/](\d{1,2})\b)", date);
        add(R"((\d{4})年)", [digits](const Captures& c) { return digits(c[1]) + "年"; });
        // Has to precede the two-part time, which would take 12:30 out of 12:30:45 and leave ":45"
        // behind.
        add(R"((\d{1,2}):(\d{2}):(\d{2}))", [](const Captures& c) {
            return intToHanzi(c[1]) + "点" + intToHanzi(c[2]) + "分" + intToHanzi(c[3]) + "秒";
        });
        add(R"((\d{1,2}):(\d{2}))",
            [](const Captures& c) { return intToHanzi(c[1]) + "点" + intToHanzi(c[2]) + "分"; });
        add(R"([¥￥](\d+(?:\.\d+)?))", [](const Captures& c) { return money(c, "元"); });
        add(R"(\$(\d+(?:\.\d+)?))", [](const Captures& c) { return money(c, "美元"); });
        add(R"(€(\d+(?:\.\d+)?))", [](const Captures& c) { return money(c, "欧元"); });
        add(R"(£(\d+(?:\.\d+)?))", [](const Captures& c) { return money(c, "英镑"); });
        // Precedes the plain decimal and integer rules, which would rewrite the digits and strand
        // the percent sign.
        add(R"((\d+(?:\.\d+)?)%)",
            [](const Captures& c) { return "百分之" + MandarinNumberNormalizer::decimal(c[1]); });
        // Chinese names the denominator first, so the captures swap: 3/4 becomes 四分之三.
        add(R"((\d+)/(\d+))",
            [](const Captures& c) { return intToHanzi(c[2]) + "分之" + intToHanzi(c[1]); });
        // Must run before the integer rule, which would read 3.14 as two numbers with a "."
        // between them.
        add(R"(\d+\.\d+)",
            [](const Captures& c) { return MandarinNumberNormalizer::decimal(c[0]); });
        add(R"(\d+)", [](const Captures& c) { return intToHanzi(c[0]); });
        return table;
    }();
    return rules;
}

// The text with every match of the rule replaced by its rewrite.
std::string applyRule(const Rule& rule, const std::string& text) {
    const std::vector<UnicodeText::RegexMatch> matches = rule.pattern.allMatches(text);
    if (matches.empty()) {
        return text;
    }
    std::string result;
    std::size_t cursor = 0;
    for (const UnicodeText::RegexMatch& match : matches) {
        const std::optional<UnicodeText::Utf8Range> range =
            UnicodeText::utf8Range(text, match.groups[0]->range);
        // A match without a UTF-8 range is left as it is: the cursor stays put, so its text is
        // copied along with the next piece.
        if (!range) {
            continue;
        }
        Captures captures;
        captures.reserve(match.groups.size());
        for (std::size_t group = 0; group < match.groups.size(); ++group) {
            // A group that took no part becomes an empty string, which keeps the later indexes in
            // line with the pattern.
            captures.push_back(match.text(group).value_or(""));
        }
        // Copies the text between matches. The offsets refer to the original text, so replacements
        // of another length do not shift them.
        result.append(text, cursor, range->offset - cursor);
        result += rule.rewrite(captures);
        cursor = range->offset + range->length;
    }
    result.append(text, cursor);
    return result;
}

} // namespace

std::string MandarinNumberNormalizer::normalize(std::string_view text) {
    std::string current(text);
    for (const Rule& rule : pipeline()) {
        current = applyRule(rule, current);
    }
    return current;
}

std::string MandarinNumberNormalizer::cardinal(std::int64_t value) {
    // The group reader gives an empty string for 0.
    if (value == 0) {
        return "零";
    }
    if (value < 0) {
        // Through unsigned arithmetic, so the most negative value reads too.
        return "负" + cardinalMagnitude(0 - static_cast<std::uint64_t>(value));
    }
    return cardinalMagnitude(static_cast<std::uint64_t>(value));
}

std::string MandarinNumberNormalizer::decimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    std::optional<std::string_view> fraction;
    if (point != std::string_view::npos) {
        fraction = text.substr(point + 1);
        // Trailing zeros are silent: "50" shrinks to "5". One character always stays, so "00" ends
        // as "0", which the test further down drops together with the point.
        while (fraction->size() > 1 && fraction->back() == '0') {
            fraction->remove_suffix(1);
        }
    }
    std::string reading;
    // An empty integer part adds nothing, so ".5" reads 点五, whereas "0.5" reads 零点五.
    if (!integer.empty()) {
        const std::optional<std::int64_t> value = IntegerText::signedDecimal(integer);
        reading = value ? cardinal(*value) : digitString(integer);
    }
    if (fraction && !fraction->empty() && *fraction != "0") {
        reading += "点" + digitString(*fraction);
    }
    return reading;
}

std::string MandarinNumberNormalizer::digitString(std::string_view text) {
    std::string reading;
    for (const std::string& character : UnicodeText::graphemeClusters(text)) {
        if (character == "-") {
            reading += "负";
            continue;
        }
        if (character == ".") {
            reading += "点";
            continue;
        }
        const std::u32string scalars = UnicodeText::scalars(character);
        if (scalars.size() != 1) {
            continue;
        }
        const std::optional<double> value = UnicodeText::numericValue(scalars.front());
        // Keeps whole values from 0 to 9, so a character worth 0.5 or 10 is dropped. The range
        // tests come first because converting a double that does not fit into int is undefined.
        if (value && *value >= 0 && *value <= 9 &&
            *value == static_cast<double>(static_cast<int>(*value))) {
            reading += digitWords[static_cast<std::size_t>(*value)];
        }
    }
    return reading;
}

} // namespace kestrune
