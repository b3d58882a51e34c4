/*
 * Holds one table of texts with their expected words and runs it against two splitters, the
 * benchmark's and the one in TranscriptWordNormalization, so that neither can drift from the
 * other. A separate test puts a long text through the benchmark's splitter.
 */
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One row of the table. Rows are independent, so their order has no meaning.
struct WordsCase {
    // Becomes the suffix of the test name, so it must be unique and made of ASCII letters, digits
    // and underscores, as GoogleTest demands.
    const char* name;
    QString text;
    QStringList words;
};

// Has no state of its own. Both tests below read the row through GetParam, so a new row checks
// both splitters at once.
class NormalizedWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(NormalizedWordsTest, SplitsAsTheWordRuleSays) {
    // Compares the complete lists, so a stray empty word or a changed order fails too.
    EXPECT_EQ(TranscriptionQualityBenchmark::normalizedWords(GetParam().text), GetParam().words);
}

// The analyzer's and the text processor's word split is the same rule.
TEST_P(NormalizedWordsTest, TranscriptWordSplitFollowsTheSameRule) {
    EXPECT_EQ(TranscriptWordNormalization::alphanumericWords(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedWordsTest,
    testing::Values(
        WordsCase{"punctuation_separates",
                  QStringLiteral("Hello, World!"),
                  {QStringLiteral("hello"), QStringLiteral("world")}},
        WordsCase{"apostrophe_separates",
                  QStringLiteral("Don't stop"),
                  {QStringLiteral("don"), QStringLiteral("t"), QStringLiteral("stop")}},
        WordsCase{"hyphen_separates",
                  QStringLiteral("COVID-19 vaccine"),
                  {QStringLiteral("covid"), QStringLiteral("19"), QStringLiteral("vaccine")}},
        WordsCase{"underscore_separates",
                  QStringLiteral("e-mail_address"),
                  {QStringLiteral("e"), QStringLiteral("mail"), QStringLiteral("address")}},
        WordsCase{"sharp_s_and_accents_stay",
                  QStringLiteral("Straße ÉCOLE"),
                  {QStringLiteral("straße"), QStringLiteral("école")}},
        WordsCase{
            "capital_sigma_is_lowered_alone", QStringLiteral("ΟΔΟΣ"), {QStringLiteral("οδοσ")}},
        WordsCase{"dotted_capital_i_becomes_i_and_dot",
                  QStringLiteral("İstanbul"),
                  {QStringLiteral("i\u0307stanbul")}},
        WordsCase{"other_numbers_stay",
                  QStringLiteral("½ and ²"),
                  {QStringLiteral("½"), QStringLiteral("and"), QStringLiteral("²")}},
        WordsCase{"symbols_and_emoji_separate",
                  QStringLiteral("5€ 👍ok"),
                  {QStringLiteral("5"), QStringLiteral("ok")}},
        WordsCase{"unspaced_script_is_one_word",
                  QStringLiteral("東京タワーに行く"),
                  {QStringLiteral("東京タワーに行く")}},
        WordsCase{"empty_text", QString(), {}},
        WordsCase{"spaces_only", QStringLiteral("   \n\t "), {}},
        WordsCase{"punctuation_only", QStringLiteral("?!... -- ,"), {}},
        WordsCase{"repeated_separators_make_no_empty_word",
                  QStringLiteral("  a -- b  "),
                  {QStringLiteral("a"), QStringLiteral("b")}},
        WordsCase{"mark_after_separator_joins_the_word",
                  QStringLiteral("a \u0301b"),
                  {QStringLiteral("a \u0301b")}},
        WordsCase{"mark_after_second_separator_starts_a_word",
                  QStringLiteral("a, \u0301b"),
                  {QStringLiteral("a"), QStringLiteral(" \u0301b")}},
        WordsCase{"letters_beyond_the_basic_plane",
                  QStringLiteral("𝐀𝐁 x"),
                  {QStringLiteral("𝐀𝐁"), QStringLiteral("x")}},
        WordsCase{"deseret_capital_is_lowered",
                  QStringLiteral("\U00010400!"),
                  {QStringLiteral("\U00010428")}},
        WordsCase{"unpaired_surrogate_separates",
                  QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                  {QStringLiteral("a"), QStringLiteral("b")}},
        WordsCase{"line_breaks_separate",
                  QStringLiteral("one\r\ntwo\u2028three"),
                  {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}}),
    [](const testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

// Each step adds one word followed by a comma and a space, so the count must equal the number of
// steps; the trailing separator must not add an empty word.
TEST(NormalizedWordsLongTextTest, LongTranscriptKeepsEveryWord) {
    QString text;
    for (int index = 0; index < 50'000; ++index) {
        text += QStringLiteral("Word%1, ").arg(index % 7);
    }
    const QStringList words = TranscriptionQualityBenchmark::normalizedWords(text);
    // Stops the test on a wrong count, since front and back must not be called on an empty list.
    ASSERT_EQ(words.size(), 50'000);
    EXPECT_EQ(words.front(), QStringLiteral("word0"));
    // 49,999 % 7 is 5, so the last word is word5, which shows that the end of the text was not cut
    // off.
    EXPECT_EQ(words.back(), QStringLiteral("word%1").arg(49'999 % 7));
}

} // namespace
} // namespace velmora
