#include "VelmoraCore/Support/WordCount.h"

#include <QString>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WordCountTests, WordsAreRunsOfCharactersBetweenWhiteSpace) {
    const std::pair<QString, qsizetype> cases[] = {
        {"", 0},
        {"  \n\t \r\n ", 0},
        {"  hello    world \n", 2},
        {"hello,world", 1},
        {"hello, world", 2},
        {"well-known don't", 2},
        {"wait - what", 3},
        {"one\ttwo\nthree\r\nfour", 4},
        // No-break, em and ideographic spaces, line and paragraph
        // separators, next line and form feed are all white space.
        {QString::fromUtf16(u"a\u00a0b\u2003c\u3000d\u2028e\u2029f") + QChar(0x85) + "g\fh", 8},
        // A zero-width space is not.
        {"hello\u200bworld", 1},
        {"这是一个测试", 1},
        {"今日は 晴れ", 2},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(wordCount(text), expected) << text.toStdString();
    }
}

TEST(WordCountTests, CharactersAreWhatTheReaderSeesAsOne) {
    // A family emoji sequence, a flag and a letter with combining marks each
    // stay inside their word.
    EXPECT_EQ(wordCount(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family"), 2);
    EXPECT_EQ(wordCount(u"\U0001F1E9\U0001F1EA flag"), 2);
    EXPECT_EQ(wordCount(u"cafe\u0301 au lait"), 3);
    // A space carrying a combining mark is still a space.
    EXPECT_EQ(wordCount(u"a \u0301b"), 2);
}

} // namespace
} // namespace velmora
