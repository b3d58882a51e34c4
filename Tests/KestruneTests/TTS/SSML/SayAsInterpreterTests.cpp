/*
 * Feeds SayAsInterpreter::interpret tables of content, kind and optional format and compares the
 * words it returns. Each table goes through expectWords, which carries on after a mismatch so that
 * one run shows every wrong row. Content that cannot be read as its kind comes back unchanged,
 * blanks included; the digit kinds differ and give an empty string when they find no digit.
 */
#include "Kestrune/TTS/SSML/SayAsInterpreter.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

struct Case {
    const char* content;
    const char* interpretAs;
    // Empty braces in the tables mean no format at all, which is not the same as an empty string.
    std::optional<std::string> format;
    const char* words;
};

void expectWords(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(SayAsInterpreter::interpret(c.content, c.interpretAs, c.format), c.words)
            << '"' << c.content << "\" as " << c.interpretAs << " format "
            << c.format.value_or("(none)");
    }
}

TEST(SayAsInterpreterTests, KindsAndUnknownKinds) {
    // Spelling works on what a reader sees as one character, so a letter with its combining accent
    // or a thumb with its skin tone stays whole. In "AB C" the blank is a character too and gets a
    // separator on both sides, hence three blanks.
    expectWords({
        {" 42 ", "  Cardinal\t", {}, "forty-two"},
        {"42", "NUMBER", {}, "forty-two"},
        {" 42 ", "spoken", {}, " 42 "},     // unknown kind: content untouched
        {" 42 ", "cardinal\n", {}, " 42 "}, // line breaks are not stripped from the kind
        {"AB C", "characters", {}, "A B   C"},
        {" e\u0301\U0001F44D\U0001F3FD ", "spell-out", {}, "e\u0301 \U0001F44D\U0001F3FD"},
    });
}

TEST(SayAsInterpreterTests, Cardinals) {
    // Commas and periods are dropped before reading, so 3.5 is read as 35 and not as a decimal.
    // One leading minus is spoken; a minus elsewhere leaves the content as it is.
    expectWords({
        {"1,234", "cardinal", {}, "one thousand two hundred thirty-four"},
        {"3.5", "cardinal", {}, "thirty-five"},
        {"-5", "cardinal", {}, "minus five"},
        {"\u00a0 7 \u00a0", "cardinal", {}, "seven"},
        {"5-3", "cardinal", {}, "5-3"},
        {"--5", "cardinal", {}, "--5"},
        {"abc", "cardinal", {}, "abc"},
        {"\u00bd", "cardinal", {}, "\u00bd"}, // numeric, but not ASCII digits
        {"\u0663", "cardinal", {}, "\u0663"}, // Arabic-Indic three
        {"99999999999999999999", "cardinal", {}, "99999999999999999999"}, // beyond 64 bits
        {"1000000000000", "cardinal", {}, "one trillion"},
    });
}

TEST(SayAsInterpreterTests, Ordinals) {
    // Only the last word takes the ordinal form. Unlike a cardinal, an ordinal loses its minus
    // sign. The last row is 2^64, one more than an unsigned 64-bit integer can hold.
    expectWords({
        {"21st", "ordinal", {}, "twenty-first"},
        {"12", "ordinal", {}, "twelfth"},
        {"112", "ordinal", {}, "one hundred twelfth"},
        {"113th", "ordinal", {}, "one hundred thirteenth"},
        {"20", "ordinal", {}, "twentieth"},
        {"100", "ordinal", {}, "one hundredth"},
        {"0", "ordinal", {}, "zeroth"},
        {"24", "ordinal", {}, "twenty-fourth"},
        {"32", "ordinal", {}, "thirty-second"},
        {"43", "ordinal", {}, "forty-third"},
        {"55", "ordinal", {}, "fifty-fifth"},
        {"88", "ordinal", {}, "eighty-eighth"},
        {"99", "ordinal", {}, "ninety-ninth"},
        {"-3rd", "ordinal", {}, "third"},
        {"first", "ordinal", {}, "first"},
        {"18446744073709551616", "ordinal", {}, "18446744073709551616"},
    });
}

TEST(SayAsInterpreterTests, DigitsAndTelephones) {
    // Only ASCII digits are read, so a superscript two is passed over like a letter or a bracket.
    expectWords({
        {"a1b2", "digits", {}, "one two"},
        {"no digits", "digits", {}, ""},
        {"", "digits", {}, ""},
        {"2\u00b2", "digits", {}, "two"},
        {"555-0123", "telephone", {}, "five five five zero one two three"},
        {"(none)", "telephone", {}, ""},
    });
}

TEST(SayAsInterpreterTests, Dates) {
    // Number parts are matched to the format letters in order, and the words follow that order as
    // well. With dmy, 12/25/2023 would need a month 25 and stays unchanged. A part too large for
    // an integer is dropped, so in 1/99999999999999999999/12 the 12 moves up to be the day, while
    // surplus parts are ignored.
    expectWords({
        {"12/25/2023", "date", {}, "December twenty-fifth twenty twenty-three"},
        {"12/25/2023", "date", "dmy", "12/25/2023"},
        {"25.12.2023", "date", "DMY", "twenty-fifth December twenty twenty-three"},
        {"2023-12-25", "date", "ymd", "twenty twenty-three December twenty-fifth"},
        {"3/15", "date", "md", "March fifteenth"},
        {"15/3", "date", "dm", "fifteenth March"},
        {"3/15", "date", "whatever", "3/15"}, // read as mdy, which needs three
        {"13", "date", "m", "13"},
        {"0", "date", "m", "0"},
        {"12", "date", "m", "December"},
        {"1905", "date", "y", "nineteen oh five"},
        {"31", "date", "d", "thirty-first"},
        {"1/2/2000/7", "date", {}, "January second two thousand"},
        {"no date", "date", {}, "no date"},
        {"1/99999999999999999999/12", "date", "md", "January twelfth"},
        {"1/2", "date", " md", "1/2"}, // the format is not trimmed
    });
}

TEST(SayAsInterpreterTests, Years) {
    // A four-digit year is mostly read as two pairs: 1905 is 19 and 05, with "oh" for the leading
    // zero. 2000 and 2005 are read as plain numbers, as are years with fewer or more digits.
    expectWords({
        {"2000", "date", "y", "two thousand"},
        {"2005", "date", "y", "two thousand five"},
        {"2010", "date", "y", "twenty ten"},
        {"1905", "date", "y", "nineteen oh five"},
        {"1900", "date", "y", "nineteen hundred"},
        {"1066", "date", "y", "ten sixty-six"},
        {"999", "date", "y", "nine hundred ninety-nine"},
        {"10000", "date", "y", "ten thousand"},
    });
}

TEST(SayAsInterpreterTests, TimesAndDurations) {
    // Hours and minutes are spoken and a seconds part after a second colon is left out. Quote
    // marks turn the content into a duration; when both parts are zero there is nothing to say and
    // the content comes back.
    expectWords({
        {"3:00", "time", {}, "three o'clock"},
        {"3:05", "time", {}, "three oh five"},
        {"15:45:30", "time", {}, "fifteen forty-five"},
        {" 3 : 07 ", "time", {}, "three oh seven"},
        {"3", "time", {}, "3"},
        {"3:xx", "time", {}, "3:xx"},
        {"5'30\"", "time", {}, "five minutes thirty seconds"},
        {"1'", "time", {}, "one minute"},
        {"1\"", "time", {}, "one second"},
        {"0'0\"", "time", {}, "0'0\""},
        {"x'", "time", {}, "x'"},
    });
}

TEST(SayAsInterpreterTests, Fractions) {
    // Halves and quarters have words of their own, and other denominators use the ordinal, with an
    // s unless the numerator is 1. A whole number may stand in front, set off by a blank or a
    // plus. A zero or negative denominator leaves the content alone.
    expectWords({
        {"1/2", "fraction", {}, "one half"},
        {"3/2", "fraction", {}, "three halves"},
        {"1/4", "fraction", {}, "one quarter"},
        {"3/4", "fraction", {}, "three quarters"},
        {"2/3", "fraction", {}, "two thirds"},
        {"1/3", "fraction", {}, "one third"},
        {"5/1", "fraction", {}, "five firsts"},
        {"7/20", "fraction", {}, "seven twentieths"},
        {"2 1/2", "fraction", {}, "two and one half"},
        {"2+1/2", "fraction", {}, "two and one half"},
        {"5/0", "fraction", {}, "5/0"},
        {"1/2/3", "fraction", {}, "1/2/3"},
        {"x/2", "fraction", {}, "x/2"},
        {"1/-2", "fraction", {}, "1/-2"},
        {"2 x/2", "fraction", {}, "2 x/2"},
        {"1/99999999999999999999", "fraction", {}, "1/99999999999999999999"},
    });
}

} // namespace
} // namespace kestrune
