/*
 * Follows text from normalisation to the fixed-length ids and mask the models take. preprocess()
 * cleans a text and wraps it in language tags, encode() looks up each Unicode scalar of that
 * result in a table and pads or cuts to 128 positions, and mask() marks the positions in use. The
 * expected positions count the tags and the added final point as well, so a change in
 * normalisation also shifts the encoding cases. decodeIndexer() reads the table itself from JSON.
 */
#include "Kestrune/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3UnicodeProcessor.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Supertonic3Failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {
namespace supertonic3UnicodeProcessorTests {

using Processor = Supertonic3UnicodeProcessor;

using test::supertonic3FailureOf;

// A table of `size` entries whose entry v is 1000 + v.
std::vector<std::int64_t> offsetTable(std::size_t size) {
    // Starting at 1000 keeps a looked-up id apart from the scalar's own value, from the padding 0
    // and from the -1 of a missing entry.
    std::vector<std::int64_t> table(size);
    std::iota(table.begin(), table.end(), 1000);
    return table;
}

TEST(Supertonic3UnicodeProcessorTests, NormalisesAndTagsText) {
    // Compatibility decomposition turns the "fi" ligature into two letters and "é" into "e" plus
    // U+0301. A final point is added only where the text does not already end in punctuation, a
    // quote or a bracket, so "Wait…" becomes "Wait..." and no more. "e.g.," is expanded in lower
    // case only.
    const struct {
        std::string text;
        std::string processed;
    } cases[] = {
        {"Hello", "<en>Hello.</en>"},
        {"Hi!", "<en>Hi!</en>"},
        {"Caf\u00E9", "<en>Cafe\u0301.</en>"},
        {"\uFB01ne \uFF21", "<en>fine A.</en>"},
        {"Wait\u2026", "<en>Wait...</en>"},
        {"I \u2764 tea \U0001F600", "<en>I tea.</en>"},
        {"Flag \U0001F1E9\U0001F1EA \u2600 \U0001FA90 ok", "<en>Flag ok.</en>"},
        {"a \u2014 b / c", "<en>a - b c.</en>"},
        {"x\u2013y [z] p|q #tag a\u2192b c\u2190d snake_case",
         "<en>x-y z p q tag a b c d snake case.</en>"},
        {"\u201CQuoted\u201D \u2018single\u2019 `tick`", "<en>\"Quoted\"'single'tick'</en>"},
        {"Meet @ noon, e.g., now", "<en>Meet at noon, for example, now.</en>"},
        {"Use i.e., this; E.g., not", "<en>Use that is, this; E.g., not.</en>"},
        {"Wait , what ?", "<en>Wait, what?</en>"},
        {"a ; b : c . d ! e 's", "<en>a; b: c. d! e's.</en>"},
        {"\u00A9 2024 back\\slash", "<en>2024 backslash.</en>"},
        {"\"\"\"word\"\"\"", "<en>\"word\"</en>"},
        {"it''''s", "<en>it's.</en>"},
        {"  many \t\n spaces\u3000here  ", "<en>many spaces here.</en>"},
        {"(aside)", "<en>(aside)</en>"},
        {"\u00ABquote\u00BB", "<en>\u00ABquote\u00BB</en>"},
    };
    for (const auto& [text, processed] : cases) {
        EXPECT_EQ(Processor::preprocess(text, "en"), processed) << text;
    }
    // Hangul is decomposed too: the two syllables become six jamo, three each, which is why Korean
    // text uses up positions faster than its length suggests.
    EXPECT_EQ(Processor::preprocess("\uC548\uB155", "ko"),
              "<ko>\u110B\u1161\u11AB\u1102\u1167\u11BC.</ko>");
}

TEST(Supertonic3UnicodeProcessorTests, TextsOfNothingSpeakableAreEmpty) {
    // Each of these is left with nothing but white space once symbols are removed or replaced. The
    // failure is raised before tags are added, as a tagged result would never be empty.
    for (const std::string text :
         {"", "###", "   ", "\U0001F600 \u2764", "/ | _ [ ]", "\u00A9\\"}) {
        EXPECT_EQ(supertonic3FailureOf([&] { Processor::preprocess(text, "en"); },
                                       Supertonic3Error::Case::emptyText),
                  "Supertonic3 received empty text after normalization.")
            << text;
    }
}

TEST(Supertonic3UnicodeProcessorTests, EncodesEachScalarThroughTheTable) {
    const Processor processor(offsetTable(256));
    const Processor::Encoded encoded = processor.encode({"Caf\u00E9"}, {"en"});
    ASSERT_EQ(encoded.ids.size(), 1U);
    ASSERT_EQ(encoded.mask.size(), 1U);
    // "<en>Cafe" U+0301 ".</en>": 15 scalars; U+0301 lies beyond the table.
    const std::u32string scalars = U"<en>Cafe\u0301.</en>";
    std::vector<std::int64_t> expected(128, 0);
    for (std::size_t k = 0; k < scalars.size(); ++k) {
        // A scalar outside the table becomes -1 and still takes up a position; here that is index
        // 8, after "<en>" (0 to 3) and "Cafe" (4 to 7).
        expected[k] = scalars[k] < 256 ? 1000 + static_cast<std::int64_t>(scalars[k]) : -1;
    }
    EXPECT_EQ(encoded.ids[0], expected);
    EXPECT_EQ(encoded.ids[0][8], -1);
    std::vector<float> mask(128, 0.0F);
    std::fill_n(mask.begin(), 15, 1.0F);
    // The mask has one extra dimension of size 1 per text, matching the models' [batch, 1, 128]
    // shape.
    EXPECT_EQ(encoded.mask[0], std::vector<std::vector<float>>{mask});
}

TEST(Supertonic3UnicodeProcessorTests, UsesTableEntriesAsStoredAndCutsLongTextsAt128) {
    // Filling with 7 sets table values apart from padding: position 10 holds 7, while position 11,
    // past the end, holds 0. The entry 2^40 shows that ids are not narrowed to 32 bits, and -5
    // that negative entries pass through.
    std::vector<std::int64_t> table(128, 7);
    table['<'] = -5;
    table['x'] = std::int64_t{1} << 40;
    const Processor processor(table);
    const Processor::Encoded encoded = processor.encode({"x", std::string(200, 'x')}, {"en", "en"});
    ASSERT_EQ(encoded.ids.size(), 2U);
    EXPECT_EQ(encoded.ids[0][0], -5);
    EXPECT_EQ(encoded.ids[0][4], std::int64_t{1} << 40);
    // "<en>x.</en>" is 11 scalars.
    EXPECT_EQ(encoded.ids[0][10], 7);
    EXPECT_EQ(encoded.ids[0][11], 0);
    EXPECT_EQ(encoded.mask[0][0][10], 1.0F);
    EXPECT_EQ(encoded.mask[0][0][11], 0.0F);
    // 200 letters with tags and point make 210 scalars, so the cut drops the point and closing
    // tag, and the last position is still an "x".
    EXPECT_EQ(encoded.ids[1][127], std::int64_t{1} << 40);
    EXPECT_EQ(encoded.mask[1], std::vector<std::vector<float>>{std::vector<float>(128, 1.0F)});

    // 45 Hangul syllables with final consonants: 135 jamo, 145 scalars tagged.
    const Processor wide(offsetTable(0x1200));
    std::string korean;
    for (int syllable = 0; syllable < 45; ++syllable) {
        korean += "\uD55C";
    }
    const Processor::Encoded cut = wide.encode({korean}, {"ko"});
    EXPECT_EQ(cut.ids[0][4], 1000 + 0x1112);
    // Jamo begin at position 4 and come in threes: 126 - 4 = 122 leaves remainder 2, a final
    // consonant, and 127 starts the next syllable. The cut therefore may fall inside a syllable.
    EXPECT_EQ(cut.ids[0][126], 1000 + 0x11AB);
    EXPECT_EQ(cut.ids[0][127], 1000 + 0x1112);
    EXPECT_EQ(cut.mask[0][0], std::vector<float>(128, 1.0F));
}

TEST(Supertonic3UnicodeProcessorTests, RefusesLanguagesOutsideTheListBeforeLookingAtTheText) {
    const Processor processor(offsetTable(256));
    for (const std::string language : {"EN", "zh", "", "en-US"}) {
        // "###" would fail as empty text, so getting the language error shows which check runs
        // first.
        const std::string message =
            supertonic3FailureOf([&] { processor.encode({"###"}, {language}); },
                                 Supertonic3Error::Case::unsupportedLanguage);
        // rfind() with position 0 can match only at the start, so this compares a prefix and
        // leaves the rest of the list open.
        EXPECT_EQ(message.rfind("Supertonic3 unsupported language '" + language +
                                    "'. Available: en, ko, ja, ar,",
                                0),
                  0U);
    }
    // The first failing pair ends the call.
    supertonic3FailureOf(
        [&] {
            // The empty second text is reported although the third language is unsupported: pairs
            // are handled one after the other, not all languages up front.
            processor.encode({"fine", "###", "x"}, {"en", "en", "zh"});
        },
        Supertonic3Error::Case::emptyText);
}

TEST(Supertonic3UnicodeProcessorTests, MasksMarkTheFirstPositionsOfEachLength) {
    // A length of 0 gives a row of zeros, and 9 is capped at the width of 4.
    EXPECT_EQ(Processor::mask({0, 2, 9}, 4), (std::vector<std::vector<std::vector<float>>>{
                                                 {{0, 0, 0, 0}}, {{1, 1, 0, 0}}, {{1, 1, 1, 1}}}));
    EXPECT_TRUE(Processor::mask({}, 128).empty());
}

TEST(Supertonic3UnicodeProcessorTests, DecodesTablesOfSigned64BitWholeNumbers) {
    EXPECT_EQ(Processor::decodeIndexer("[0, -1, 5, 9223372036854775807, -9223372036854775808]"),
              (std::vector<std::int64_t>{0, -1, 5, INT64_MAX, INT64_MIN}));
    EXPECT_EQ(Processor::decodeIndexer("[]"), std::vector<std::int64_t>{});
    for (const char* bad :
         {"[1, 9223372036854775808]", "[1.5]", "[\"1\"]", "{\"a\": 1}", "[1,", "[true]", "[1e3]"}) {
        EXPECT_THROW(Processor::decodeIndexer(bad), std::runtime_error) << bad;
    }
}

} // namespace supertonic3UnicodeProcessorTests
} // namespace kestrune
