/*
 * Runs whole strings through SSMLProcessor::process and checks both halves of the result, the text
 * with its tags replaced and the overrides gathered from phoneme tags. A phoneme tag leaves its
 * content in the text and adds an override, while sub and say-as tags only change the text. Each
 * override has a wordIndex counting the words in front of its tag, and earlier markup is part of
 * that count. The last test makes the same call from several threads, because some of the state
 * behind it is set up on first use.
 */
#include "Kestrune/TTS/SSML/SSMLProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace kestrune {
namespace {

using testing::ElementsAre;

// Characters special to XML stay literal here: a bare ampersand is accepted, and angle brackets
// that form no known tag pass through.
TEST(SSMLProcessorTests, TextWithoutMarkupComesBackAsItIs) {
    for (const char* text : {"", "Tom & Jerry > cats", "a <> b </"}) {
        const SSMLProcessingResult result = SSMLProcessor::process(text);
        EXPECT_EQ(result.text, text);
        EXPECT_TRUE(result.phoneticOverrides.empty());
    }
}

TEST(SSMLProcessorTests, PhonemeTagForcesAPronunciation) {
    const SSMLProcessingResult result = SSMLProcessor::process(
        "Say <phoneme alphabet=\"ipa\" ph=\"t \u0259 m \u0251 t o\">tomato</phoneme> now");
    EXPECT_EQ(result.text, "Say tomato now");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    const TtsPhoneticOverride& override = result.phoneticOverrides[0];
    // The index starts at zero and one word, "Say", is complete before the tag.
    EXPECT_EQ(override.wordIndex, 1);
    // The same ph value is split in two ways: at blanks, giving six symbols, and into single
    // scalars with the blanks kept, giving eleven entries.
    EXPECT_THAT(override.tokens, ElementsAre("t", "\u0259", "m", "\u0251", "t", "o"));
    EXPECT_THAT(override.scalarTokens,
                ElementsAre("t", " ", "\u0259", " ", "m", " ", "\u0251", " ", "t", " ", "o"));
    EXPECT_EQ(override.raw, "t \u0259 m \u0251 t o");
    EXPECT_EQ(override.word, "tomato");
}

TEST(SSMLProcessorTests, WordIndexCountsMarkupNotYetReplaced) {
    const SSMLProcessingResult result =
        SSMLProcessor::process("<phoneme ph=\"a\">x</phoneme> <phoneme ph=\"b\">y</phoneme>");
    EXPECT_EQ(result.text, "x y");
    ASSERT_EQ(result.phoneticOverrides.size(), 2u);
    EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 0);
    EXPECT_EQ(result.phoneticOverrides[0].word, "x");
    // The words in front of the second tag are phoneme, ph, a, x and phoneme, which makes 5.
    // Counting in the finished text "x y" would give 1.
    EXPECT_EQ(result.phoneticOverrides[1].wordIndex, 5);
    EXPECT_EQ(result.phoneticOverrides[1].word, "y");
}

// A word counts once a character outside it follows, which is why the prefixes meant to count end
// in a blank. Runs are counted, not characters, so two emoji side by side are one word and bare
// punctuation is none.
TEST(SSMLProcessorTests, WordCounting) {
    struct Case {
        const char* prefix;
        int wordIndex;
    };
    const Case cases[] = {
        {"", 0},
        {"Say", 0}, // a word still open is not counted
        {"Say ", 1},
        {"don't ", 1},                 // the apostrophe belongs to the word
        {"don\u2019t ", 2},            // the right single quotation mark does not
        {"rock\u02BCn\u2032roll ", 1}, // modifier apostrophe and prime do
        {"42 caf\u00e9 ", 2},
        {"# * ", 2}, // number sign and asterisk carry Emoji
        {"\U0001F600\U0001F600 ", 1},
        {"\u00bd, ", 1},                     // a numeric character
        {"e\u0301t\u00e9 \u65e5\u672c ", 2}, // combining marks and CJK letters
        {"...  ,, ", 0},
    };
    for (const Case& c : cases) {
        const SSMLProcessingResult result =
            SSMLProcessor::process(std::string(c.prefix) + "<phoneme ph=\"p\">w</phoneme>");
        // Has to stop the test on a wrong size, since indexing an empty vector on the next line is
        // undefined behaviour.
        ASSERT_EQ(result.phoneticOverrides.size(), 1u) << c.prefix;
        EXPECT_EQ(result.phoneticOverrides[0].wordIndex, c.wordIndex) << c.prefix;
    }
}

TEST(SSMLProcessorTests, PhonemeValues) {
    struct Case {
        const char* tag;
        std::vector<std::string> tokens;
        std::vector<std::string> scalarTokens;
        const char* word;
    };
    // An empty ph gives one empty token but no scalar tokens. Runs of blanks collapse in tokens
    // and survive in scalarTokens, where a combining mark is also an entry of its own. The word
    // loses tabs, blanks and no-break spaces at its ends but keeps line breaks, as the last row
    // shows.
    const std::vector<Case> cases = {
        {"<phoneme ph=\"\">x</phoneme>", {""}, {}, "x"},
        {"<phoneme ph='  a  b '>\t x \u00a0</phoneme>",
         {"a", "b"},
         {" ", " ", "a", " ", " ", "b", " "},
         "x"},
        {"<phoneme ph=\"\t\u0283\u026a\u0301p\t\">ship</phoneme>",
         {"\u0283\u026a\u0301p"},
         {"\t", "\u0283", "\u026a", "\u0301", "p", "\t"},
         "ship"},
        {"<phoneme ph=\"a'>x</phoneme>", {"a"}, {"a"}, "x"}, // either quote closes
        {"<phoneme ph=\"a\">\nx\n</phoneme>", {"a"}, {"a"}, "\nx\n"},
    };
    for (const Case& c : cases) {
        const SSMLProcessingResult result = SSMLProcessor::process(c.tag);
        ASSERT_EQ(result.phoneticOverrides.size(), 1u) << c.tag;
        EXPECT_EQ(result.phoneticOverrides[0].tokens, c.tokens) << c.tag;
        EXPECT_EQ(result.phoneticOverrides[0].scalarTokens, c.scalarTokens) << c.tag;
        EXPECT_EQ(result.phoneticOverrides[0].word, c.word) << c.tag;
    }
}

TEST(SSMLProcessorTests, SubAndSayAsTags) {
    struct Case {
        const char* input;
        const char* text;
    };
    // Tag and attribute names match in either case. A tag without its required attribute or its
    // own closing tag stays as written, but an empty alias counts as given and deletes the
    // content. In the last row the tag starts at byte 6 but at scalar 2, so mixing the two units
    // would cut the text in the wrong place.
    const Case cases[] = {
        {"Visit the <sub alias=\"World Wide Web\">WWW</sub>.", "Visit the World Wide Web."},
        {"Page <say-as interpret-as=\"ordinal\">21st</say-as>", "Page twenty-first"},
        {"On <SAY-AS Interpret-As='date' FORMAT='md'>3/15</SAY-AS>!", "On March fifteenth!"},
        {"<say-as format=\"md\">3/15</say-as>", "<say-as format=\"md\">3/15</say-as>"},
        {"<sub>WWW</sub>", "<sub>WWW</sub>"},
        {"<sub alias=\"\">gone</sub>x", "x"},
        {"<PHONEME PH=\"a\">Loud</PHONEME>", "Loud"},
        {"<phoneme alphabet=\"ipa\">tomato</phoneme>",
         "<phoneme alphabet=\"ipa\">tomato</phoneme>"},
        {"<phoneme ph=\"a\">open", "<phoneme ph=\"a\">open"},
        {"<sub alias=\"b\">a</phoneme>", "<sub alias=\"b\">a</phoneme>"},
        // Nested: only the inner tag matches, the outer markup stays.
        {"<sub alias=\"x\"><say-as interpret-as=\"digits\">12</say-as></sub>",
         "<sub alias=\"x\">one two</sub>"},
        {"\u00e9\U0001F600<sub alias=\"\u00fc\">u</sub>\U0001F600",
         "\u00e9\U0001F600\u00fc\U0001F600"},
    };
    for (const Case& c : cases) {
        const SSMLProcessingResult result = SSMLProcessor::process(c.input);
        EXPECT_EQ(result.text, c.text) << c.input;
    }
}

TEST(SSMLProcessorTests, MixedTagsAreReplacedAndOverridesSorted) {
    const SSMLProcessingResult result = SSMLProcessor::process(
        "<phoneme ph=\"a\">one</phoneme> <sub alias=\"two\">2</sub> "
        "<say-as interpret-as=\"cardinal\">3</say-as> <phoneme ph=\"b\">four</phoneme>");
    EXPECT_EQ(result.text, "one two three four");
    ASSERT_EQ(result.phoneticOverrides.size(), 2u);
    EXPECT_EQ(result.phoneticOverrides[0].word, "one");
    EXPECT_EQ(result.phoneticOverrides[1].word, "four");
    // SSMLTagParser lists tags last first, so the overrides must be put back into text order.
    EXPECT_LT(result.phoneticOverrides[0].wordIndex, result.phoneticOverrides[1].wordIndex);
}

TEST(SSMLProcessorTests, IllFormedTextKeepsItsBytes) {
    // Neither FF nor FE can occur in UTF-8, so decoding and encoding the text again would lose
    // them.
    const std::string input = "\xff<sub alias=\"b\">a</sub>\xfe";
    // The expected text is split into pieces because a hex escape takes in every hex digit after
    // it: "\xffb" would be one escape, not FF and a b.
    EXPECT_EQ(SSMLProcessor::process(input).text, "\xff"
                                                  "b"
                                                  "\xfe");
}

TEST(SSMLProcessorTests, ManyThreadsAtOnce) {
    // The shared patterns and the number formatter are set up by whichever
    // thread comes first; every thread must see them whole.
    const std::string input = "<say-as interpret-as=\"date\">12/25/2023</say-as> at "
                              "<say-as interpret-as=\"time\">3:05</say-as> "
                              "<phoneme ph=\"a b\">x</phoneme>";
    // Sized before the threads start, so the elements never move and each thread writes only its
    // own, without a lock.
    std::vector<SSMLProcessingResult> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The references stay valid since the threads are joined before the vectors go away.
        threads.emplace_back([&results, &input, i] {
            for (int round = 0; round < 50; ++round) {
                results[i] = SSMLProcessor::process(input);
            }
        });
    }
    // The results may be read only after these joins, which order each thread's writes before the
    // checks below.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const SSMLProcessingResult& result : results) {
        EXPECT_EQ(result.text, "December twenty-fifth twenty twenty-three at three oh five x");
        ASSERT_EQ(result.phoneticOverrides.size(), 1u);
        // Hyphens and slashes split words: the first tag gives say, as, interpret, as, date, 12,
        // 25, 2023, say, as, which is 10. Then "at" makes 11 and the second tag adds 9.
        EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 20); // the say-as markup counts
    }
}

} // namespace
} // namespace kestrune
