/*
 * Checks how English text is split into words and punctuation, how words become lexicon keys, and
 * how the phonemes are put together. A piece is sought in the custom entries, then the
 * case-sensitive lexicon, then the lower-case one, and at last handed to a fallback supplied by
 * the caller. Tokens are joined by spaces, except punctuation, which is attached to the token
 * before it. A fallback without an answer drops its word, an error from it ends the call, and text
 * that yields nothing is refused.
 */
#include "Kestrune/TTS/KokoroAne/G2P/English/KokoroAneEnglishPhonemizer.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrune {
namespace {

using Pieces = std::vector<std::string>;
using testing::ElementsAre;

TEST(KokoroAneEnglishPhonemizerTests, SplitsWordsAndPunctuation) {
    // A straight apostrophe stays inside a word when letters or digits stand on both sides. At the
    // start it stays only for certain short forms: "'twas" and "'Em" are whole, while "'n'" and
    // "'emma" are split. The curly apostrophe always stands alone in these cases. Hyphens belong
    // to words, so "--" is one piece, and a no-break space separates like a plain one.
    const std::vector<std::pair<std::string, Pieces>> cases{
        {"don't", {"don't"}},
        {"rock 'n' roll", {"rock", "'", "n", "'", "roll"}},
        {"'twas brillig", {"'twas", "brillig"}},
        {"'Em, 'emma", {"'Em", ",", "'", "emma"}},
        {"Hello, world!", {"Hello", ",", "world", "!"}},
        {"it\u2019s", {"it", "\u2019", "s"}},
        {"dogs' toys", {"dogs", "'", "toys"}},
        {"well-known 42nd", {"well-known", "42nd"}},
        {"--", {"--"}},
        {"a\u00a0b\tc\n", {"a", "b", "c"}},
        {"x'2", {"x'2"}},
        {"caf\u00e9s", {"caf\u00e9s"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(KokoroAneEnglishPhonemizer::splitWords(text), expected) << text;
    }
}

TEST(KokoroAneEnglishPhonemizerTests, NormalizesLexiconKeys) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Rock-N-Roll", "rocknroll"},
        {"O'Neil's", "o'neil's"},
        {"It\u2019s", "its"},
        {"U.S.A.", "usa"},
        {"CAF\u00c9", "caf\u00e9"},
        {"A\u0301B", "a\u0301b"},
        {"R2-D2", "r2d2"},
        {"\u00bd", ""},
        {"--", ""},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(KokoroAneEnglishPhonemizer::normalizeKey(word), expected) << word;
    }
}

// Lexicons with a case-sensitive "Polish", a lower-case "polish", an empty
// case-sensitive entry and custom pronunciations.
class KokoroAneEnglishPhonemizerLookupTests : public testing::Test {
protected:
    // Records each key the fallback is asked for, then passes it to `answer_`. That member is read
    // at the time of the call, so a test can replace it first. `asked_` is mutable because this
    // method is const.
    std::string phonemize(const std::string& text) const {
        return phonemizer_.phonemize(text, [this](const std::string& key) {
            asked_.push_back(key);
            return answer_(key);
        });
    }

    // The arguments are the lower-case lexicon, the case-sensitive one, the custom entries and the
    // set of punctuation that may appear in the output. "hello" is both in the first and in the
    // custom entries, to show which wins.
    KokoroAneEnglishPhonemizer phonemizer_{{{"polish", {"p", "ɑ", "l"}},
                                            {"hello", {"h", "ə", "l", "oʊ"}},
                                            {"world", {"w", "ɜɹ", "ld"}},
                                            {"empty", {"ɛ"}},
                                            {"", {"∅"}}},
                                           {{"Polish", {"p", "oʊ", "l"}}, {"Empty", {}}},
                                           {{"Kokoro", "kˈOkəɹO"}, {"blank", ""}, {"hello", "HI"}},
                                           {",", ".", "!", "?"}};
    // Puts the key in brackets, so the output shows which tokens came from the fallback and with
    // what key.
    std::function<std::optional<std::vector<std::string>>(const std::string&)> answer_ =
        [](const std::string& key) {
            return std::vector<std::string>{"[" + key + "]"};
        };
    mutable std::vector<std::string> asked_;
};

TEST_F(KokoroAneEnglishPhonemizerLookupTests, LooksUpCustomThenCaseSensitiveThenLowerCase) {
    // "POLISH" has no case-sensitive entry, so its key "polish" finds the lower-case one, like the
    // second word.
    EXPECT_EQ(phonemize("Polish polish POLISH"), "poʊl pɑl pɑl");
    // Custom entries win, by the word as written and then by its key.
    EXPECT_EQ(phonemize("Kokoro HELLO"), "kˈOkəɹO HI");
    // An empty custom entry is an empty token.
    EXPECT_EQ(phonemize("a blank b"), "[a]  [b]");
    // An empty case-sensitive entry goes to the fallback, not to the
    // lower-case map.
    EXPECT_EQ(phonemize("Empty empty"), "[empty] ɛ");
    // An exact match, so words found in a lexicon or among the custom entries did not reach the
    // fallback.
    EXPECT_THAT(asked_, ElementsAre("a", "b", "empty"));
}

TEST_F(KokoroAneEnglishPhonemizerLookupTests, PunctuationIsGluedToTheTokenBeforeIt) {
    EXPECT_EQ(phonemize("Hello, world."), "HI, wɜɹld.");
    // Punctuation with no token before it starts the output itself, and the next word follows
    // after a space.
    EXPECT_EQ(phonemize("  !? world!?  "), "!? wɜɹld!?");
    // The semicolon and the curly apostrophe are not in the punctuation set and vanish. They are
    // not looked up as words either, or the empty key would add its token as it does for "--"
    // below.
    EXPECT_EQ(phonemize("world; world\u2019s"), "wɜɹld wɜɹld [s]");
    // The fallback gets the key, not the word.
    EXPECT_EQ(phonemize("Don't? Rock-N-Roll"), "[don't]? [rocknroll]");
    // A piece of removed characters only has the empty key, found here in
    // the lower-case map.
    EXPECT_EQ(phonemize("world --"), "wɜɹld ∅");
}

TEST_F(KokoroAneEnglishPhonemizerLookupTests, FallbackFailuresDropTheWordOrEndTheCall) {
    const auto logs = test::RecordingLogSink::install();
    // Covers three outcomes by key: an exception, no value, and an empty list for the rest.
    answer_ = [](const std::string& key) -> std::optional<std::vector<std::string>> {
        if (key == "boom") {
            throw std::runtime_error("model exploded");
        }
        if (key == "none") {
            return std::nullopt;
        }
        return std::vector<std::string>{};
    };
    // No value and an empty list are treated alike: the word is dropped and logged by its key. The
    // exclamation mark then attaches to "world", the last token that was kept.
    EXPECT_EQ(phonemize("world none empty-ish!"), "wɜɹld!");
    EXPECT_THAT(logs.sink().messages("KokoroAneEnglishPhonemizer"),
                ElementsAre("G2P returned nil for word 'none' \u2014 skipping",
                            "G2P returned nil for word 'emptyish' \u2014 skipping"));
    try {
        // The tokens found before the failure are lost, since the error is logged and then reaches
        // the caller with its message unchanged.
        phonemize("world boom world");
        FAIL() << "the fallback's error was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "model exploded");
    }
    EXPECT_EQ(logs.sink().messages("KokoroAneEnglishPhonemizer").back(),
              "G2P failed on word 'boom': model exploded");
    EXPECT_EQ(asked_.back(), "boom");
}

TEST_F(KokoroAneEnglishPhonemizerLookupTests, TextWithoutPhonemesIsRefused) {
    answer_ = [](const std::string&) {
        return std::nullopt;
    };
    // Blank text, the ideographic space included, counts as empty input. The last case has content
    // but gives no token: the fallback has no answer for "none", and the semicolon is dropped. Its
    // message quotes the text without the outer spaces.
    const std::vector<std::pair<std::string, std::string>> cases{
        {" \n\u3000 ", "KokoroAne input processing failed: (empty input)"},
        {"", "KokoroAne input processing failed: (empty input)"},
        {" none ; ", "KokoroAne input processing failed: produced no phonemes for input 'none ;'"},
    };
    for (const auto& [text, message] : cases) {
        try {
            phonemize(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace kestrune
