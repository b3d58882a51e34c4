/*
 * Checks how text becomes a phoneme string: splitting it into tokens, looking words up in two
 * lexicons, asking a grapheme-to-phoneme function for the rest, and keeping the spelling when
 * nothing answers. ScriptedModel stands in for a real model: its function() gives the phonemizer a
 * callable that answers from a per-word script and notes each question in a list the test can
 * read. Comparing that list, the returned strings and the recorded log messages pins down the
 * order of the sources as well as the result. failureMessage covers the other outcome, where
 * phonemize throws.
 */
#include "Kestrune/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::styleTTS2PhonemizerTests {

using Lexicon = StyleTTS2Phonemizer::Lexicon;
using test::RecordedLogEntry;
using test::RecordingLogSink;
using testing::ElementsAre;
using testing::HasSubstr;

// What the scripted grapheme-to-phoneme model does with one word.
struct Answer {
    // none and empty are kept apart because a model can decline with nullopt or return a list
    // without phonemes. The spelling is kept in both cases, as "Qux" and "Blah" show below.
    enum class Kind { phonemes, none, empty, fails };
    Kind kind = Kind::none;
    std::vector<std::string> phonemes = {};
};

// A grapheme-to-phoneme function scripted per word (unscripted words get
// nothing), recording every word it is asked about.
struct ScriptedModel {
    std::map<std::string, Answer> script;
    // Held by shared pointer so that words pushed from inside the copied callable are visible to
    // the test that still holds this object.
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

    StyleTTS2Phonemizer::GraphemeToPhoneme function() const {
        // Both captures are copies: the script is a snapshot that later edits do not reach, while
        // the copied pointer still leads to the same list.
        return [script = script,
                asked = asked](const std::string& word) -> std::optional<std::vector<std::string>> {
            asked->push_back(word);
            const auto found = script.find(word);
            if (found == script.end()) {
                return std::nullopt;
            }
            switch (found->second.kind) {
            case Answer::Kind::phonemes:
                return found->second.phonemes;
            case Answer::Kind::empty:
                return std::vector<std::string>{};
            case Answer::Kind::fails:
                throw std::runtime_error("decoder exploded");
            case Answer::Kind::none:
                break;
            }
            return std::nullopt;
        };
    }
};

Answer says(std::vector<std::string> phonemes) {
    return {Answer::Kind::phonemes, std::move(phonemes)};
}

// Another exception type passes through to the test. When nothing is thrown, the test is marked
// failed and an empty string comes back, so the caller's own comparison still runs.
std::string failureMessage(const StyleTTS2Phonemizer& phonemizer, const std::string& text) {
    try {
        phonemizer.phonemize(text);
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::phonemizationFailed);
        return error.what();
    }
    ADD_FAILURE() << "no failure for '" << text << "'";
    return "";
}

TEST(StyleTTS2PhonemizerTests, SplitsWordsAndSingleCharacters) {
    // The straight apostrophe and the hyphen stay inside a word, but the curly U+2019 is a token
    // of its own, so its "it's" gives three tokens. White space, the no-break space included,
    // separates and is dropped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"Don't stop, well-known!", {"Don't", "stop", ",", "well-known", "!"}},
        {"...", {".", ".", "."}},
        {"it\u2019s \u2013 caf\u00E9 42nd", {"it", "\u2019", "s", "\u2013", "caf\u00E9", "42nd"}},
        {" a\tb\nc\u00A0 ", {"a", "b", "c"}},
        {"#", {"#"}},
        {"", {}},
    };
    for (const auto& [text, tokens] : cases) {
        EXPECT_EQ(StyleTTS2Phonemizer::splitWords(text), tokens) << text;
    }
}

TEST(StyleTTS2PhonemizerTests, ShorthandCapitalsBecomeDiphthongs) {
    EXPECT_EQ(StyleTTS2Phonemizer::expandMisakiShorthand("hAlO bIYW k"),
              "he\u026Alo\u028A ba\u026A\u0254\u026Aa\u028A k");
    // Capitals outside the shorthand set, here B, C and U, pass through unchanged.
    EXPECT_EQ(StyleTTS2Phonemizer::expandMisakiShorthand("BCU\u0259"), "BCU\u0259");
    EXPECT_EQ(StyleTTS2Phonemizer::expandMisakiShorthand(""), "");
}

TEST(StyleTTS2PhonemizerTests, LexiconsComeFirstThenTheModelThenTheWordAsWritten) {
    // The "empty" entry has no phonemes and does not count as a hit, so that word goes on to the
    // model.
    const Lexicon lower{{"us", {"\u028C", "s"}},
                        {"hello", {"h", "\u0259", "l", "O"}},
                        {"wellknown", {"w", "\u025B", "l", "n", "O", "n"}},
                        {"empty", {}}};
    // "US" is found here as spelled, while "Us" misses and falls to the lower-case map. "Don't" is
    // found under "don't", so this map is also tried with the lower-cased word.
    const Lexicon caseSensitive{{"US", {"j", "u", "\u025B", "s"}}, {"don't", {"d", "O", "n", "t"}}};
    ScriptedModel model{{{"world", says({"w", "\u025C", "ld"})},
                         {"Zorp", says({"z", "I"})},
                         {"empty", says({"\u025Bmpti"})},
                         {"Blah", {Answer::Kind::empty}},
                         {"Crash", {Answer::Kind::fails}}}};
    const StyleTTS2Phonemizer phonemizer(lower, caseSensitive, model.function());

    // "Well-known!" matches "wellknown", so the hyphen is dropped for the lookup; its phonemes are
    // then joined, O becomes oʊ, and a space sets off the "!" token. Blank text gives an empty
    // string, not an error.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"US", "ju\u025Bs"},
        {"Us", "\u028Cs"},
        {"Don't", "do\u028Ant"},
        {"Well-known!", "w\u025Blno\u028An !"},
        {"Hello, world!", "h\u0259lo\u028A , w\u025Cld !"},
        {"Zorp Qux", "za\u026A Qux"},
        {"empty", "\u025Bmpti"},
        {"Blah Crash us", "Blah Crash \u028Cs"},
        {"...", ". . ."},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(phonemizer.phonemize(text), expected) << text;
    }
    // The exact list shows that lexicon hits and punctuation were not passed on, and that the
    // model gets the original capitals.
    EXPECT_THAT(*model.asked, ElementsAre("world", "Zorp", "Qux", "empty", "Blah", "Crash"));
    // 0 is the leading pad; j, u, ɛ and s follow as 52, 63, 86 and 61.
    EXPECT_THAT(phonemizer.encode("US"), ElementsAre(0, 52, 63, 86, 61));
}

TEST(StyleTTS2PhonemizerTests, ModelFailuresAreLoggedAndTheWordKept) {
    const auto logs = RecordingLogSink::install();
    ScriptedModel model{{{"good", says({"\u0261\u028Ad"})}, {"bad", {Answer::Kind::fails}}}};
    const StyleTTS2Phonemizer phonemizer({{"x", {"\u025Bks"}}}, {}, model.function());
    // Of the four tokens, x is the lexicon hit and good the model hit; bad and unknown count as
    // neither but stay in the output.
    EXPECT_EQ(phonemizer.phonemize("bad good unknown x"), "bad \u0261\u028Ad unknown \u025Bks");
    EXPECT_THAT(logs.sink().messages("StyleTTS2Phonemizer"),
                ElementsAre("G2P failed for 'bad': decoder exploded; passing graphemes",
                            "G2P returned nil for 'unknown'; passing graphemes",
                            "Phonemized 4 tokens \u2014 lexicon hits: 1, G2P fallback: 1"));
    std::vector<LogLevel> levels;
    for (const RecordedLogEntry& entry : logs.sink().entries()) {
        if (entry.category == "StyleTTS2Phonemizer") {
            levels.push_back(entry.level);
        }
    }
    EXPECT_THAT(levels, ElementsAre(LogLevel::warning, LogLevel::notice, LogLevel::debug));
}

TEST(StyleTTS2PhonemizerTests, TextThatResolvesNothingFails) {
    const auto logs = RecordingLogSink::install();
    ScriptedModel model{{{"Crash", {Answer::Kind::fails}}}};
    const StyleTTS2Phonemizer phonemizer({}, {}, model.function());
    // A lone "#" is an error although "..." is not: that punctuation passes without being
    // resolved.
    EXPECT_EQ(failureMessage(phonemizer, "#"),
              "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P (input='#')");
    EXPECT_EQ(failureMessage(phonemizer, "Crash"),
              "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P "
              "(input='Crash')");
    // The 40 characters quoted include the two leading spaces and end at "lk" in the seventh word,
    // so the input is not trimmed first.
    const std::string longText = "  qwrtz vbnmx plkjh gfdsq zxcvb mnbvc lkjhg poiuy";
    EXPECT_THAT(failureMessage(phonemizer, longText),
                testing::EndsWith("(input='" + longText.substr(0, 40) + "')"));
    // Characters, not bytes: each "\u0436" is two bytes.
    std::string wide;
    // 45 characters make 90 bytes, and the message keeps 40 characters, or 80 bytes. A cut at 40
    // bytes would leave only 20 characters.
    for (int index = 0; index < 45; ++index) {
        wide += "\u0436";
    }
    std::string expectedWide;
    for (int index = 0; index < 40; ++index) {
        expectedWide += "\u0436";
    }
    EXPECT_THAT(failureMessage(phonemizer, wide), HasSubstr("(input='" + expectedWide + "')"));
    // With an empty lower-case map no summary is logged.
    for (const std::string& message : logs.sink().messages("StyleTTS2Phonemizer")) {
        EXPECT_THAT(message, testing::Not(HasSubstr("Phonemized")));
    }
}

} // namespace kestrune::styleTTS2PhonemizerTests
