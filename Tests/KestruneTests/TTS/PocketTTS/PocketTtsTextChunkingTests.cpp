/*
 * Checks the path from raw text to speech chunks: quotes are rewritten, the text is cut into
 * sentences, sentences over the token budget are cut at clauses and then at words, and the parts
 * are packed greedily back together. The splitters are also tested alone, so a failure in the
 * whole path can be traced to one stage. All the budgets rest on one shared tokenizer whose token
 * count can be worked out from the text's length. In expected chunks, the flag is true where a
 * chunk goes on with a sentence begun in the chunk before.
 */
#include "Kestrune/TTS/PocketTTS/PocketTtsTextChunking.h"
#include "SentencePieceModelWriter.h"

#include <gtest/gtest.h>

namespace kestrune::PocketTtsSynthesizer {
namespace {
namespace pocketTtsTextChunkingTests {

using Strings = std::vector<std::string>;
using Chunks = std::vector<TextChunk>;

// One piece per printable ASCII character and one for the word mark, all
// of one score: an ASCII text of n characters is exactly n + 1 tokens, so
// a budget of B tokens fits texts of up to B − 1 characters.
const SentencePieceTokenizer& characterTokenizer() {
    // Built on the first call and then shared, so the model bytes are parsed once and the returned
    // reference stays valid for the later tests.
    static const SentencePieceTokenizer tokenizer = [] {
        std::vector<test::ModelPiece> pieces{{"\u2581", -1.0f}};
        // The space is left out because the word mark stands for it. The loop ends at 127, which
        // still fits a signed char.
        for (char character = '!'; character <= '~'; ++character) {
            pieces.push_back({std::string(1, character), -1.0f});
        }
        return SentencePieceTokenizer(test::sentencePieceModel(pieces));
    }();
    return tokenizer;
}

Chunks chunk(std::string_view text, std::int64_t maxTokens,
             PocketTtsLanguage language = PocketTtsLanguage::english) {
    return chunkTextWithMetadata(text, characterTokenizer(), maxTokens, language);
}

TEST(PocketTtsTextChunkingTests, TheCharacterVocabularyCountsOneTokenPerCharacter) {
    // Twelve characters and the leading word mark make 13. The budgets in the tests below depend
    // on this count.
    EXPECT_EQ(characterTokenizer().encode("Hello world.").size(), 13u);
}

TEST(PocketTtsTextChunkingTests, ATextThatFitsIsOneChunk) {
    EXPECT_EQ(chunk("  Hello world. Bye now.\n", 50), (Chunks{{"Hello world. Bye now.", false}}));
    // Exactly at the budget still fits.
    EXPECT_EQ(chunk("Hello world. Bye now.", 22), (Chunks{{"Hello world. Bye now.", false}}));
    // Blank and empty input give one empty chunk, not an empty list, so a caller can rely on a
    // first element.
    EXPECT_EQ(chunk(" \n\t ", 50), (Chunks{{"", false}}));
    EXPECT_EQ(chunk("", 50), (Chunks{{"", false}}));
    // The default budget is 50 tokens: 49 characters here.
    const std::string fortyNine(49, 'x');
    // The whole text is 99 characters, so 100 tokens, and has no clause mark; it is cut between
    // the words, and the second half is flagged as mid-sentence.
    EXPECT_EQ(chunkTextWithMetadata(fortyNine + " " + fortyNine, characterTokenizer()),
              (Chunks{{fortyNine, false}, {fortyNine, true}}));
}

TEST(PocketTtsTextChunkingTests, SentencesArePackedGreedilyUpToTheBudget) {
    // 30 characters in all; each sentence and the first two together fit 22.
    EXPECT_EQ(chunk("One two. Three four. Five six.", 22),
              (Chunks{{"One two. Three four.", false}, {"Five six.", false}}));
    // "Three four." has 11 characters, so 12 tokens, and just fits. Joining it to either neighbour
    // would exceed the budget.
    EXPECT_EQ(chunk("One two. Three four. Five six.", 12),
              (Chunks{{"One two.", false}, {"Three four.", false}, {"Five six.", false}}));
}

TEST(PocketTtsTextChunkingTests, PiecesOfACutSentenceMergeOnlyAmongThemselves) {
    // Budget 12: "Alpha beta," fits, "gamma delta," (12 characters) does not
    // and is cut at its words; "delta," and "eps." then fit together.
    EXPECT_EQ(
        chunk("Alpha beta, gamma delta, eps. Next one.", 12),
        (Chunks{
            {"Alpha beta,", false}, {"gamma", true}, {"delta, eps.", true}, {"Next one.", false}}));
    // The first piece of a cut sentence joins the sentence before it; a
    // word alone over the budget stays whole.
    EXPECT_EQ(chunk("Hi. Ab, cdefghijklm.", 12),
              (Chunks{{"Hi. Ab,", false}, {"cdefghijklm.", true}}));
    // With no place to cut, 501 tokens go out as one chunk despite the budget of 50. It opens its
    // sentence, so the flag stays false.
    const std::string longWord(500, 'a');
    EXPECT_EQ(chunk(longWord, 50), (Chunks{{longWord, false}}));
}

TEST(PocketTtsTextChunkingTests, QuotesAreRewrittenBeforeChunking) {
    // The expected text has plain ASCII quotes, so callers get the rewritten text back and not
    // their own spelling.
    EXPECT_EQ(chunk("\u201CHi,\u201D she said \u2018no\u2019", 50),
              (Chunks{{"\"Hi,\" she said 'no'", false}}));
    const std::string french = "\u00ABOui\u00BB\u00A0!\u202F?";
    EXPECT_EQ(chunk(french, 50, PocketTtsLanguage::french24L), (Chunks{{"\"Oui\" ! ?", false}}));
    // The same input in English keeps its guillemets and its no-break spaces.
    EXPECT_EQ(chunk(french, 50), (Chunks{{french, false}}));
}

TEST(PocketTtsTextChunkingTests, SentencesEndUnlessThePeriodIsAnAbbreviationInitialOrDecimal) {
    struct Case {
        const char* text;
        PocketTtsLanguage language;
        Strings expected;
    };
    const auto english = PocketTtsLanguage::english;
    const auto french = PocketTtsLanguage::french24L;
    // Abbreviations belong to a language: "Mme." holds a sentence together in French but ends one
    // in English, and "Mr." does the reverse. A lone capital before a period counts as an initial,
    // also when it is not ASCII, while the lower-case "a." ends a sentence. A period stays inside
    // a number when digits touch it on both sides, as in "3.14" or before the Arabic-Indic digit
    // U+0664, but "3. 14" is cut. Each period of "..." ends a sentence of its own.
    const std::vector<Case> cases{
        {"The Dr. arrived. He sat down.", english, {"The Dr. arrived.", "He sat down."}},
        {"Ask Prof. X. ok", english, {"Ask Prof. X. ok"}},
        {"La Mme. est là. Elle rit.", french, {"La Mme. est là.", "Elle rit."}},
        {"La Mme. est là. Elle rit.", english, {"La Mme.", "est là.", "Elle rit."}},
        {"He met Mr. Bean.", french, {"He met Mr.", "Bean."}},
        {"A. B. wrote it.", english, {"A. B. wrote it."}},
        {"\u00C9. Zola wrote it.", english, {"\u00C9. Zola wrote it."}},
        {"a. b", english, {"a.", "b"}},
        {"Pi is 3.14 today. Yes.", english, {"Pi is 3.14 today.", "Yes."}},
        {"Pi is 3.\u0664 now.", english, {"Pi is 3.\u0664 now."}},
        {"It costs 3. 14 left.", english, {"It costs 3.", "14 left."}},
        {"Wow! Really? Yes.", english, {"Wow!", "Really?", "Yes."}},
        {"Line one\nline two. Next", english, {"Line one\nline two.", "Next"}},
        {"  Spaced out .  ", english, {"Spaced out ."}},
        {"...", english, {".", ".", "."}},
        {"", english, {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(splitSentences(testCase.text, testCase.language), testCase.expected)
            << testCase.text;
    }
}

TEST(PocketTtsTextChunkingTests, ClausesEndAtSeparatorsButNotThousandsCommas) {
    // A comma is kept only between two digits, so "1,000" survives while "1,a" and "a,1" are cut.
    // The colon has no such exception: "3:4" is cut after the colon. Separators stay with the text
    // before them, and a leading one becomes a piece of its own.
    const std::vector<std::pair<const char*, Strings>> cases{
        {"We sold 1,000 units, then stopped; done",
         {"We sold 1,000 units,", "then stopped;", "done"}},
        {"Ratio 3:4 kept", {"Ratio 3:", "4 kept"}},
        {",a,", {",", "a,"}},
        {"1,a", {"1,", "a"}},
        {"a,1", {"a,", "1"}},
        {"no separators", {"no separators"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(splitAtClauseBoundaries(text), expected) << text;
    }
}

TEST(PocketTtsTextChunkingTests, WordsArePackedAndALoneLastWordTakesACompanion) {
    const SentencePieceTokenizer& tokenizer = characterTokenizer();
    // Empty text gives one empty string here, whereas the sentence and clause splitters give an
    // empty list.
    EXPECT_EQ(splitAtWordBoundaries("", tokenizer, 5), Strings{""});
    EXPECT_EQ(splitAtWordBoundaries("lonely", tokenizer, 2), Strings{"lonely"});
    // The last word stands alone, but the piece before it holds a single word, which stays where
    // it is.
    EXPECT_EQ(splitAtWordBoundaries("hi abcdefghijklmnop", tokenizer, 5),
              (Strings{"hi", "abcdefghijklmnop"}));
    // Budget 6 fits "aa bb"; the lone "cc" takes "bb" along, beyond the budget.
    EXPECT_EQ(splitAtWordBoundaries("aa bb cc", tokenizer, 6), (Strings{"aa", "bb cc"}));
    // Runs of spaces shrink to one when words are joined again, so the pieces are not exact slices
    // of the input.
    EXPECT_EQ(splitAtWordBoundaries("aa  bb   cc dd", tokenizer, 6), (Strings{"aa bb", "cc dd"}));
}

TEST(PocketTtsTextChunkingTests, OversizedSentencesAreCutAtClausesThenWords) {
    const SentencePieceTokenizer& tokenizer = characterTokenizer();
    // "delta," and "eps." remain apart at this stage although they would fit together; the packing
    // in chunkTextWithMetadata joins them afterwards.
    EXPECT_EQ(splitOversizedSentence("Alpha beta, gamma delta, eps.", tokenizer, 12),
              (Strings{"Alpha beta,", "gamma", "delta,", "eps."}));
    // Whole clauses are packed here: "One, two," is 9 characters, so exactly 10 tokens.
    EXPECT_EQ(splitOversizedSentence("One, two, three.", tokenizer, 10),
              (Strings{"One, two,", "three."}));
    EXPECT_EQ(splitOversizedSentence(" ", tokenizer, 10), Strings{" "});
}

} // namespace pocketTtsTextChunkingTests
} // namespace
} // namespace kestrune::PocketTtsSynthesizer
