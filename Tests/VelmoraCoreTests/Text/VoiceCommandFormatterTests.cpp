/*
 * Runs dictated text through the formatter and compares both the resulting text and the flag that
 * asks for a submit after insertion. The tables pin down how the rules interact: spoken commands
 * turn into marks or line breaks, spacing around marks is tidied, a trailing submit command is cut
 * off, and the ends are trimmed. A change to one rule can therefore break rows in a table written
 * for another.
 */
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One row of a table; the name appears in the failure message, since a whole table shares one
// assertion.
struct FormatCase {
    const char* name;
    QString input;
    QString expectedText;
    // Rows that leave this out also assert that no submit is reported.
    bool expectedSubmit = false;
};

void expectFormats(const std::initializer_list<FormatCase>& cases, bool enabled = true) {
    for (const FormatCase& testCase : cases) {
        const VoiceCommandFormatResult result =
            VoiceCommandFormatter::format(testCase.input, enabled);
        EXPECT_EQ(result,
                  (VoiceCommandFormatResult{testCase.expectedText, testCase.expectedSubmit}))
            << testCase.name << "\n  got: \"" << result.text.toStdString() << "\" submit "
            << result.submitAfterInsertion;
    }
}

// A command converts only when it ends the text or when another command follows it. In "hello
// comma period world" the comma is followed by a command and becomes a mark, while the period is
// followed by "world" and stays a word. White space is also needed before the command, so a lone
// "comma" is left as it is.
TEST(VoiceCommandFormatterTests, ConvertsSpokenPunctuationOnlyWhereItCannotBeSpeech) {
    expectFormats({
        {"question mark at the end", "How are you question mark", "How are you?"},
        {"comma at the end", "Dear John comma", "Dear John,"},
        {"command words in any letter case", "yes PERIOD", "yes."},
        {"each mark of the table", "a colon", "a:"},
        {"semicolon", "a semicolon", "a;"},
        {"exclamation mark", "wow exclamation mark", "wow!"},
        {"a command followed by ordinary words stays a word", "hello comma world",
         "hello comma world"},
        {"only the final command converts", "the comma is here comma", "the comma is here,"},
        {"the word boundary keeps plurals out", "I like commas period", "I like commas."},
        {"a chain converts link by link", "hello comma period world", "hello, period world"},
        {"a chain at the end converts fully; a mark after a mark gets a space", "wait comma period",
         "wait, ."},
        {"a command at the very start has no white space before it", "comma", "comma"},
        {"two words of a command need exactly one space", "why question  mark",
         "why question mark"},
        {"a combining mark continues the word, so no boundary follows it", "I said period\u0301",
         "I said period\u0301"},
        {"a longer word holding a command word is no command", "the periodic table period",
         "the periodic table."},
    });
}

// Trimming and tidying act on the result of the conversion. "hello new paragraph period" first
// gains a line break and a full stop, then loses the break because white space before a mark is
// dropped. In "x,y;z ,,w" the spacing step consumes both commas as one pair, giving ", ,", so no
// space is added before the w.
TEST(VoiceCommandFormatterTests, LineBreakCommandsAndSpacingAroundMarks) {
    expectFormats({
        {"trailing paragraph break is trimmed away", "hello new paragraph", "hello"},
        {"line breaks before a mark are removed", "hello new paragraph period", "hello."},
        {"new line in the middle of speech stays", "first line new line second line",
         "first line new line second line"},
        {"white space before a mark goes", "Hello , world", "Hello, world"},
        {"spaces and tabs collapse, line breaks do not", "a  \t b\nc", "a b\nc"},
        {"at most one empty line in a row", "a\n\n\n\nb", "a\n\nb"},
        {"any white space before a mark goes", "a \u00A0\u3000, b\n. c", "a, b. c"},
        {"one space after a mark, a pair of marks taken in one step", "x,y;z ,,w", "x, y; z, ,w"},
        {"CJK text passes through; the ideographic full stop is no mark", "你好。 世界  comma",
         "你好。 世界,"},
        {"right-to-left text with a spoken command", "שלום עולם question mark", "שלום עולם?"},
    });
}

// A mark gets a following space unless it belongs to a number, a dotted abbreviation or an
// ellipsis. The neighbours on both sides decide: "3.14" stays joined, but "3.then" becomes "3.
// then" as a letter follows. Digits alone do not protect a question mark, so "1?2" becomes "1? 2".
TEST(VoiceCommandFormatterTests, NumbersAbbreviationsAndEllipsesKeepTheirMarksJoined) {
    expectFormats({
        {"a time with a point", "7.15 from platform 4", "7.15 from platform 4"},
        {"a decimal point", "pi is 3.14", "pi is 3.14"},
        {"a clock time", "at 10:30 sharp", "at 10:30 sharp"},
        {"a price", "it costs $4.99", "it costs $4.99"},
        {"a version number", "update to v1.2.3 today", "update to v1.2.3 today"},
        {"an address", "ping 192.168.0.1 now", "ping 192.168.0.1 now"},
        {"a thousands separator", "1,000,000 people", "1,000,000 people"},
        {"digits of another script", "٣.٥ kg", "٣.٥ kg"},
        {"a dotted abbreviation", "e.g. this", "e.g. this"},
        {"a dotted acronym and a time of day", "the U.S.A. at 7.15 a.m. sharp",
         "the U.S.A. at 7.15 a.m. sharp"},
        {"an ellipsis", "wait...", "wait..."},
        {"an ellipsis followed by a word", "wait...then", "wait... then"},
        {"a number's last point before a word", "version 2.next", "version 2. next"},
        {"a point between a digit and a letter", "step 3.then", "step 3. then"},
        {"a point between words", "hello.world", "hello. world"},
        {"a word point after an abbreviation", "e.g.this", "e.g. this"},
        {"a comma between a digit and a word", "1,two", "1, two"},
        {"a question mark between digits", "1?2", "1? 2"},
        {"a spoken full stop after a number", "the train leaves at 7 period",
         "the train leaves at 7."},
        {"a spoken comma after a decimal", "add 3.5 comma new line", "add 3.5,"},
    });
}

// The submit command needs text before it and nothing but optional punctuation after it. It has to
// be removed before spoken punctuation is judged: in "Is it done question mark press enter" the
// question mark converts only because it then stands at the end.
TEST(VoiceCommandFormatterTests, TrailingSubmitCommandIsRemovedAndReported) {
    expectFormats({
        {"press enter", "Send it press enter", "Send it", true},
        {"hit enter with punctuation, after a full stop", "Send it. Hit Enter!", "Send it.", true},
        {"line break before the command", "Send it\npress   enter.", "Send it", true},
        {"a command alone is not a submit", "press enter", "press enter", false},
        {"only at the end", "press enter to go on", "press enter to go on", false},
        {"not a different word", "please press entering", "please press entering", false},
        {"spoken punctuation before the submit command still converts",
         "Is it done question mark press enter", "Is it done?", true},
    });
}

TEST(VoiceCommandFormatterTests, DisabledOrBlankTextIsOnlyTrimmed) {
    // The flag passed after this table turns formatting off, so even a trailing submit command
    // stays in the text and reports nothing.
    expectFormats(
        {
            {"disabled formatting keeps commands", "  hello comma press enter \n",
             "hello comma press enter", false},
            {"disabled keeps spacing", "a  ,b", "a  ,b", false},
        },
        false);
    expectFormats({
        {"blank input", " \n\t ", "", false},
        {"empty input", "", "", false},
    });
}

} // namespace
} // namespace velmora
