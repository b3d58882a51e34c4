/*
 * Drives the rescorer that swaps transcript words for custom vocabulary terms when CTC frame
 * scores favour the term. Tests spell the audio as one frame per character, lay timed words over
 * it, give the terms letter ids and read back the text. The static text helpers come first, then
 * candidate search, the judging of one candidate, whole passes and the ranking of rival
 * replacements. The tree flag picks the pass: term by term when off, word by word when on. Script,
 * word lengths and letter ids have to agree for a case to mean what it says.
 */
#include "../WordSpotting/ScriptedCtcModels.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace vocabularyRescorerTests {

using Rescorer = VocabularyRescorer;
using Frames = std::vector<std::vector<float>>;
using Ids = std::vector<std::int64_t>;

// Letters a to z are ids 0 to 25, the word boundary 26, the blank 27.
constexpr std::int64_t boundaryId = 26;
// The blank is the highest id, so blankId + 1 is the width of a score row.
constexpr std::int64_t blankId = 27;
constexpr double frameDuration = 0.1;

// Takes lower-case letters and spaces: " world" gives 26, 22, 14, 17, 11, 3. Other characters
// would yield ids that stand for no letter.
Ids lettersOf(std::string_view text) {
    Ids ids;
    for (const char letter : text) {
        ids.push_back(letter == ' ' ? boundaryId : static_cast<std::int64_t>(letter - 'a'));
    }
    return ids;
}

// One frame per character: a letter, "|" for the boundary or "_" for the
// blank is certain there; everything else is far less likely.
Frames spelled(std::string_view script) {
    // The scores are log probabilities: 0 is certainty and -20 close to impossible. A row has 28
    // entries, one per letter plus boundary and blank.
    Frames frames(script.size(), std::vector<float>(blankId + 1, -20.0f));
    for (std::size_t t = 0; t < script.size(); ++t) {
        const char c = script[t];
        // The boundary is written | here but as a space in lettersOf. Characters other than a to
        // z, | and _ would index outside the row.
        const std::int64_t id = c == '_' ? blankId : c == '|' ? boundaryId : c - 'a';
        frames[t][static_cast<std::size_t>(id)] = 0.0f;
    }
    return frames;
}

// Builds a term with its CTC ids already set, so it can be scored as it stands. Spaces and signs
// are dropped from the ids: "new york city" is spelled as newyorkcity, without boundaries. An
// empty alias list becomes no list.
CustomVocabularyTerm term(const std::string& text, std::vector<std::string> aliases = {}) {
    std::string letters;
    for (const char c : text) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower >= 'a' && lower <= 'z') {
            letters += lower;
        }
    }
    return CustomVocabularyTerm(text, std::nullopt,
                                aliases.empty() ? std::nullopt
                                                : std::optional<std::vector<std::string>>(aliases),
                                std::nullopt, lettersOf(letters));
}

CustomVocabularyContext vocabularyOf(std::vector<CustomVocabularyTerm> terms) {
    // The five numbers equal the defaults a vocabulary file gets when it sets none.
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

// Terms made of "q", "x" and "z" alone, which no test audio holds.
std::vector<CustomVocabularyTerm> fillers(int count) {
    std::vector<CustomVocabularyTerm> terms;
    for (int i = 0; i < count; ++i) {
        // The number of z letters keeps the terms distinct. Ten of them plus the term under test
        // make eleven, one past the limit of the rescue step, so a replacement then has to come
        // from the ordinary scan.
        terms.push_back(
            term(std::string("qx") + std::string(static_cast<std::size_t>(i + 1), 'z')));
    }
    return terms;
}

// Words with consecutive times, each `frames` frames long.
std::vector<Rescorer::WordTiming> wordsOf(const std::vector<std::pair<std::string, int>>& words) {
    std::vector<Rescorer::WordTiming> result;
    double time = 0;
    for (const auto& [word, frames] : words) {
        const double end = time + frames * frameDuration;
        result.push_back({word, time, end});
        // Words follow without gaps, so their frames can be read off the script: my for 2 frames
        // and note for 4 give 0 to 0.2 and 0.2 to 0.6.
        time = end;
    }
    return result;
}

std::string textOf(const std::vector<Rescorer::WordTiming>& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : " ") + word.word;
    }
    return text;
}

class VocabularyRescorerTests : public testing::Test {
protected:
    // Without merges a word encodes to one id per letter, after a boundary where one is asked for,
    // and the ids match lettersOf and the columns of spelled. There is no unknown entry, so a
    // symbol outside the table falls to id 0, the letter a.
    VocabularyRescorerTests() {
        nlohmann::json vocab = nlohmann::json::object();
        for (char c = 'a'; c <= 'z'; ++c) {
            vocab[std::string(1, c)] = c - 'a';
        }
        vocab["\u2581"] = boundaryId;
        const nlohmann::json document{
            {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", nlohmann::json::array()}}}};
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "tokenizer.json", std::ios::binary | std::ios::trunc)
            << document.dump();
    }
    ~VocabularyRescorerTests() override { std::filesystem::remove_all(root_); }

    Rescorer rescorer(std::vector<CustomVocabularyTerm> terms) const {
        return Rescorer::create(CtcKeywordSpotter(models_.models(), blankId),
                                vocabularyOf(std::move(terms)), Rescorer::Config::defaultConfig(),
                                folder_);
    }

    Rescorer::RescoreOutput rescore(const Rescorer& rescorer,
                                    const std::vector<Rescorer::WordTiming>& words,
                                    const Frames& frames, double duration = frameDuration) const {
        // 3.0 is the weight in the term's favour and 0.0 the margin in seconds around the words'
        // window, so a term has to be heard in the time its words claim.
        return rescorer.rescoreWithConstrainedCTCTermCentric(textOf(words), words, frames, duration,
                                                             3.0f, 0.0, 0.5f);
    }

    const std::filesystem::path root_ = test::temporaryTestFolder("rescorer");
    const std::filesystem::path folder_ = root_ / "ctc";
    test::ScriptedCtcModels models_;
};

TEST(VocabularyRescorerTextTests, Normalisation) {
    // Punctuation is deleted, not turned into a space, so words split only by a comma fuse.
    // Apostrophe and hyphen stay, and runs of white space shrink to one space with the ends
    // trimmed.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Hello,  World!", "hello world"},
        {"rock'n'roll e-mail", "rock'n'roll e-mail"},
        {"a\r\nb", "a b"},
        {"a.b", "ab"},
        {"hello,world", "helloworld"},
        {"  \t ?!", ""},
        {"\u00C9COLE", "\u00E9cole"}};
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Rescorer::normalizeForSimilarity(input), expected) << input;
    }
}

TEST(VocabularyRescorerTextTests, SimilarityOverCharacters) {
    // Two empty texts count as equal, a case where the division by length would have zero below
    // the line. Otherwise the score is one minus the edits over the longer length.
    EXPECT_FLOAT_EQ(Rescorer::stringSimilarity("", ""), 1.0f);
    EXPECT_FLOAT_EQ(Rescorer::stringSimilarity("abc", "abd"), 1.0f - 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Rescorer::stringSimilarity("ABC", "abc"), 1.0f);
    // One accented letter is one character, not two bytes.
    EXPECT_FLOAT_EQ(Rescorer::stringSimilarity("caf\u00e9", "cafe"), 0.75f);
}

TEST(VocabularyRescorerTextTests, AdaptiveWeight) {
    const Rescorer::Config adaptive;
    // Three tokens get the plain weight, 6 tokens a factor of 1.3 and 12 a factor of 1.6, so 0.3
    // more for each doubling here. With the first field off, the length has no effect.
    EXPECT_FLOAT_EQ(adaptive.adaptiveCbw(4.5f, 3), 4.5f);
    EXPECT_FLOAT_EQ(adaptive.adaptiveCbw(4.5f, 6), 5.85f);
    EXPECT_FLOAT_EQ(adaptive.adaptiveCbw(4.5f, 12), 4.5f * 1.6f);
    const Rescorer::Config fixed{false, 3};
    EXPECT_FLOAT_EQ(fixed.adaptiveCbw(4.5f, 12), 4.5f);
}

TEST(VocabularyRescorerTextTests, WordTimingsFromTokenPieces) {
    // Special tokens are dropped before words form, so hello begins at 0.1. A plain leading space
    // marks a word as the boundary does, and a bare mark adds neither text nor time: x starts at
    // 0.8, not 0.7.
    const std::vector<TokenTiming> tokens{
        {"<pad>", 0, 0.0, 0.1, 1}, {"\u2581hel", 1, 0.1, 0.2, 1}, {"<blank>", 2, 0.2, 0.25, 1},
        {"lo", 3, 0.25, 0.3, 1},   {" world", 4, 0.4, 0.6, 1},    {"\u2581", 5, 0.7, 0.8, 1},
        {"x", 6, 0.8, 0.9, 1}};
    EXPECT_EQ(Rescorer::buildWordTimings(tokens),
              (std::vector<Rescorer::WordTiming>{
                  {"hello", 0.1, 0.3}, {"world", 0.4, 0.6}, {"x", 0.8, 0.9}}));
    // A first piece without a mark starts a word.
    EXPECT_EQ(Rescorer::buildWordTimings({{"ab", 0, 1.0, 2.0, 1}}),
              (std::vector<Rescorer::WordTiming>{{"ab", 1.0, 2.0}}));
    EXPECT_TRUE(Rescorer::buildWordTimings({}).empty());
}

TEST(VocabularyRescorerTextTests, CapitalisationAndRules) {
    EXPECT_EQ(Rescorer::preserveCapitalization("Hello", "iphone"), "Iphone");
    EXPECT_EQ(Rescorer::preserveCapitalization("hello", "world"), "world");
    EXPECT_EQ(Rescorer::preserveCapitalization("Hello", ""), "");
    EXPECT_EQ(Rescorer::preserveCapitalization("Hello", "iPhone"), "IPhone");
    // The exact sizes catch an entry lost or added by mistake in either table; a deliberate change
    // has to update them.
    EXPECT_EQ(Rescorer::stopwords().size(), 122u);
    EXPECT_EQ(Rescorer::multiWordStopwords().size(), 83u);
}

TEST_F(VocabularyRescorerTests, LengthRatioAndStopwordRules) {
    const Rescorer subject = rescorer({});
    // cat has 3 letters to the 7 of catalog, about 0.43 and under the 0.7 limit, so the threshold
    // rises to 0.8. It is raised but not lowered: 0.9 stays 0.9. At 5 to 7, about 0.71, nothing
    // changes.
    EXPECT_FLOAT_EQ(subject.checkLengthRatioRules("cat", "catalog", 0.7f, 0.6f), 0.8f);
    EXPECT_FLOAT_EQ(subject.checkLengthRatioRules("cat", "catalog", 0.7f, 0.9f), 0.9f);
    EXPECT_FLOAT_EQ(subject.checkLengthRatioRules("catal", "catalog", 0.7f, 0.6f), 0.6f);
    EXPECT_FLOAT_EQ(subject.checkLengthRatioRules("kat", "Katrina", 0.7f, 0.5f), 0.8f);

    struct Case {
        std::string word;
        std::vector<std::string> span;
        bool skip;
        float threshold;
    };
    // A function word standing alone is skipped outright. In a longer span, a word such as of
    // lifts the threshold to 0.85, while great is skipped alone but leaves the threshold for great
    // idea as it was.
    const std::vector<Case> cases{{"the", {"the"}, true, 0.5f},
                                  {"know", {"know"}, true, 0.5f},
                                  {"great", {"great"}, true, 0.5f},
                                  {"kat", {"kat"}, false, 0.5f},
                                  {"of", {"of", "katrina"}, false, 0.85f},
                                  {"of", {"of", "the", "in"}, false, 0.85f},
                                  {"great", {"great", "idea"}, false, 0.5f}};
    for (const Case& c : cases) {
        const auto decision = subject.checkStopwordRules(c.word, static_cast<int>(c.span.size()),
                                                         c.span, "Term", 0.5f);
        EXPECT_EQ(decision.shouldSkip, c.skip) << c.word;
        EXPECT_FLOAT_EQ(decision.adjustedMinSimilarity, c.threshold) << c.word;
    }
}

TEST_F(VocabularyRescorerTests, CreationLoadsTheTokenizerWithTheTreeOff) {
    const Rescorer subject = rescorer({term("Katrina")});
    EXPECT_EQ(subject.logger.category(), "VocabularyRescorer");
    EXPECT_NE(subject.ctcTokenizer, nullptr);
    EXPECT_FALSE(subject.debugMode);
    // The tree is not built at creation. Turning the mode on takes two steps, setting the flag and
    // filling bkTree from the vocabulary, as the tree tests do.
    EXPECT_FALSE(subject.useBKTree);
    EXPECT_FALSE(subject.bkTree.has_value());
    EXPECT_EQ(subject.bkTreeMaxDistance, 3);
    EXPECT_EQ(subject.config, Rescorer::Config{});

    try {
        Rescorer::create(CtcKeywordSpotter(models_.models(), blankId), vocabularyOf({}),
                         Rescorer::Config{}, root_ / "missing");
        ADD_FAILURE() << "created";
    } catch (const CtcTokenizerError& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizerError::Case::tokenizerNotFound);
    }
}

TEST_F(VocabularyRescorerTests, CandidateSearch) {
    const Rescorer subject = rescorer({term("PlayStation"), term("machine learning")});
    EXPECT_TRUE(subject.findCandidateTermsForWord("", {"station"}, 0.5f).empty());

    const auto play = subject.findCandidateTermsForWord("play", {"station"}, 0.5f);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(play.front().term.text(), "PlayStation");
    // play and station are also compared in joined form, so playstation matches exactly over a
    // span of two words.
    EXPECT_EQ(play.front().spanLength, 2);
    EXPECT_FLOAT_EQ(play.front().similarity, 1.0f);

    // A multi-word term is found only through following words.
    const auto alone = subject.findCandidateTermsForWord("machine", {}, 0.3f);
    EXPECT_TRUE(std::ranges::none_of(
        alone, [](const auto& c) { return c.term.text() == "machine learning"; }));
    const auto phrase = subject.findCandidateTermsForWord("machine", {"learning", "is"}, 0.5f);
    ASSERT_FALSE(phrase.empty());
    EXPECT_EQ(phrase.front().term.text(), "machine learning");
    EXPECT_EQ(phrase.front().spanLength, 2);
}

TEST_F(VocabularyRescorerTests, EqualSimilaritiesListTheLongerSpanFirst) {
    // Both terms match exactly, the one-word term found first.
    const Rescorer subject = rescorer({term("abcd"), term("abcd xyz")});
    const auto candidates = subject.findCandidateTermsForWord("abcd", {"xyz"}, 0.9f);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].term.text(), "abcd xyz");
    EXPECT_EQ(candidates[0].spanLength, 2);
    EXPECT_EQ(candidates[1].term.text(), "abcd");
    EXPECT_FLOAT_EQ(candidates[1].similarity, 1.0f);
}

TEST_F(VocabularyRescorerTests, TheTreeModeFindsJoinedReadings) {
    Rescorer subject = rescorer({term("PlayStation"), term("Katrina")});
    subject.useBKTree = true;
    subject.bkTree.emplace(subject.vocabulary.terms());
    const auto play = subject.findCandidateTermsForWord("play", {"station"}, 0.5f);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(play.front().term.text(), "PlayStation");
    EXPECT_EQ(play.front().spanLength, 2);
    const auto katrina = subject.findCandidateTermsForWord("katrin", {}, 0.5f);
    ASSERT_EQ(katrina.size(), 1u);
    // katrin is one edit from the 7 letters of katrina, about 0.86; playstation lies too far away
    // to be listed.
    EXPECT_FLOAT_EQ(katrina.front().similarity, 1.0f - 1.0f / 7.0f);
}

TEST_F(VocabularyRescorerTests, NormalisedFormsCollectAliasesOnce) {
    const Rescorer subject =
        rescorer({term("Kestrel", {"kestrel", "Kes Trel"}), term("KESTREL", {"kestral"})});
    // Terms whose normalised texts agree pool their aliases, so the second KESTREL also gets kes
    // trel from the first. The number is the word count of the form, and the repeated kestrel is
    // listed once.
    EXPECT_EQ(
        subject.buildNormalizedForms(subject.vocabulary.terms()[1]),
        (std::vector<Rescorer::NormalizedForm>{{"kestrel", 1}, {"kes trel", 2}, {"kestral", 1}}));
    EXPECT_EQ(subject.buildVocabularyNormalizedSet(),
              (std::set<std::string>{"kestrel", "kes trel", "kestral"}));
}

Rescorer::CTCMatchCandidate candidateFor(const std::string& phrase, const std::string& termText,
                                         Ids tokens, double start, double end) {
    // The span length follows from the spaces in the phrase, so the words must be parted by single
    // spaces.
    const int span = static_cast<int>(std::ranges::count(phrase, ' ')) + 1;
    return {phrase, termText, std::move(tokens), 0.5f, span, {}, start, end};
}

TEST_F(VocabularyRescorerTests, TheTermStrongInItsWindowReplaces) {
    const Rescorer subject = rescorer({});
    const Frames frames = spelled("wizard");
    // The window ends at 0.65, between frame edges: 0.6 / 0.1 comes to just under 6 in double and
    // would lose the last letter if cut to a whole number.
    const auto result = subject.evaluateCTCMatch(
        candidateFor("Hello there", "wizard", lettersOf("wizard"), 0.0, 0.65), frames,
        frameDuration, 3.0f, 0.0);
    EXPECT_TRUE(result.shouldReplace);
    EXPECT_EQ(result.replacement, "Wizard");
    // The audio spells the term exactly, so its own score is 0 and the boosted score is the weight
    // alone: 3.0 times 1.3 for six tokens gives 3.9. The capital of Hello carries over to the
    // replacement.
    EXPECT_FLOAT_EQ(result.boostedVocabScore, 3.0f * 1.3f);
    EXPECT_THAT(result.reason, testing::StartsWith("CTC-vs-CTC (multi-word)"));
    EXPECT_THAT(result.reason, testing::HasSubstr("'wizard'=3.90 > 'Hello there'="));
}

TEST_F(VocabularyRescorerTests, AnEqualScoreKeepsTheWords) {
    const Rescorer subject = rescorer({});
    // The words say the term exactly, so both score the same and, with no
    // weight, neither wins.
    const Frames frames = spelled("|world");
    const auto result =
        subject.evaluateCTCMatch(candidateFor("world", "world", lettersOf(" world"), 0.0, 0.65),
                                 frames, frameDuration, 0.0f, 0.0);
    // Exact equality holds because both sides encode to the same six ids over the same frames.
    // Replacing takes a strictly higher score, and the reason text shows the > sign even when the
    // term did not win.
    EXPECT_EQ(result.originalScore, result.boostedVocabScore);
    EXPECT_FALSE(result.shouldReplace);
    EXPECT_THAT(result.reason, testing::StartsWith("CTC-vs-CTC 'world'="));
    EXPECT_THAT(result.reason, testing::HasSubstr(" > 'world'="));
}

// The transcript writes punctuation the CTC model's vocabulary has no piece
// for (a model that writes none): the words are scored as the model could
// have written them, so a word heard right is not beaten by its own
// spelling, or by any term, for its comma.
TEST_F(VocabularyRescorerTests, PunctuationTheModelCannotWriteCostsTheWordsNothing) {
    const Rescorer subject = rescorer({});
    const Frames frames = spelled("|world");
    for (const std::string phrase : {"world,", "World.", "world?!", "\"world\""}) {
        SCOPED_TRACE(phrase);
        const auto result =
            subject.evaluateCTCMatch(candidateFor(phrase, "world", lettersOf(" world"), 0.0, 0.65),
                                     frames, frameDuration, 0.0f, 0.0);
        // Punctuation has no piece in this tokenizer and would come out as id 0, the letter a, if
        // it reached scoring; the equal scores show that it does not count.
        EXPECT_EQ(result.originalScore, result.boostedVocabScore);
        EXPECT_FALSE(result.shouldReplace);
    }
}

TEST_F(VocabularyRescorerTests, TheTermIsJudgedOnlyInsideTheWindowWithItsMargin) {
    const Rescorer subject = rescorer({});
    // The term is spoken in frames 6 to 11, the words claim frames 0 to 3.
    const Frames frames = spelled("hellowizard");
    // The window ends at 0.35 s, while the first letter of wizard comes at 0.5 s, so the term
    // finds no support there however clear it is later.
    const auto narrow =
        subject.evaluateCTCMatch(candidateFor("hello", "wizard", lettersOf("wizard"), 0.0, 0.35),
                                 frames, frameDuration, 3.0f, 0.0);
    EXPECT_FALSE(narrow.shouldReplace);
    // A margin of 0.79 s is 7 frames by truncation, enough to reach the end.
    const auto wide =
        subject.evaluateCTCMatch(candidateFor("hello", "wizard", lettersOf("wizard"), 0.0, 0.35),
                                 frames, frameDuration, 3.0f, 0.79);
    EXPECT_TRUE(wide.shouldReplace);
}

TEST_F(VocabularyRescorerTests, BadWindowsNeverReplace) {
    const Rescorer subject = rescorer({});
    const Frames frames = spelled("wizard");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        double start;
        double end;
        Ids tokens;
    };
    // A frame length of zero, NaN or infinity makes the division of seconds into frame numbers
    // meaningless, and converting NaN or infinity to an integer is undefined in C++. Such input
    // has to be refused before that step, as do a reversed window and a term without ids.
    const std::vector<Case> cases{{0.0, 0.0, 0.6, lettersOf("wizard")},
                                  {nan, 0.0, 0.6, lettersOf("wizard")},
                                  {inf, 0.0, 0.6, lettersOf("wizard")},
                                  {frameDuration, nan, 0.6, lettersOf("wizard")},
                                  {frameDuration, 0.6, 0.0, lettersOf("wizard")},
                                  {frameDuration, 0.0, 0.6, {}}};
    for (const Case& c : cases) {
        EXPECT_FALSE(
            subject
                .evaluateCTCMatch(candidateFor("hello", "wizard", c.tokens, c.start, c.end), frames,
                                  c.duration, 3.0f, 0.0)
                .shouldReplace);
    }
    // The same through a whole pass.
    const auto words = wordsOf({{"wizzard", 6}});
    for (const double duration : {0.0, nan, inf}) {
        EXPECT_FALSE(rescore(rescorer({term("Wizard")}), words, frames, duration).wasModified);
    }
    const std::vector<Rescorer::WordTiming> reversed{{"wizzard", 0.6, 0.0}};
    EXPECT_FALSE(rescore(rescorer({term("Wizard")}), reversed, frames).wasModified);
    const std::vector<Rescorer::WordTiming> notANumber{{"wizzard", nan, 0.6}};
    EXPECT_FALSE(rescore(rescorer({term("Wizard")}), notANumber, frames).wasModified);
    const CustomVocabularyTerm idless("Wizard");
    EXPECT_FALSE(rescore(rescorer({idless}), words, frames).wasModified);
}

TEST_F(VocabularyRescorerTests, NoWordsOrNoFramesGiveTheTranscriptBack) {
    const Rescorer subject = rescorer({term("Wizard")});
    const auto noWords =
        subject.ctcTokenRescore("as heard", {}, spelled("wizard"), frameDuration, 3.0f, 0.5, 0.5f);
    EXPECT_EQ(noWords.text, "as heard");
    EXPECT_FALSE(noWords.wasModified);
    const auto noFrames = rescore(subject, wordsOf({{"wizzard", 6}}), {});
    EXPECT_EQ(noFrames.text, "wizzard");
    EXPECT_FALSE(noFrames.wasModified);
    EXPECT_TRUE(noFrames.replacements.empty());
}

TEST_F(VocabularyRescorerTests, TwoWordsWrittenAsOneBecomeTheTerm) {
    const Rescorer subject = rescorer({term("Notebook")});
    const auto words = wordsOf({{"my", 2}, {"note", 4}, {"book", 5}, {"here", 4}});
    // The blank between the two o letters is needed, since CTC folds equal neighbours into one.
    // Joined without a space, note and book match the term exactly.
    const auto output = rescore(subject, words, spelled("__note_bo_ok____"));
    EXPECT_TRUE(output.wasModified);
    EXPECT_EQ(output.text, "my Notebook here");
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "note book");
    EXPECT_EQ(output.replacements[0].replacementWord, "Notebook");
}

TEST_F(VocabularyRescorerTests, AStopwordIsNeverReplacedAlone) {
    auto terms = fillers(10);
    terms.push_back(term("Thee"));
    const Rescorer subject = rescorer(terms);
    // thee is 0.75 similar to the and the audio spells it, so similarity and sound both speak for
    // the swap and the function word rule has to stop it.
    const auto output = rescore(subject, wordsOf({{"the", 5}}), spelled("the_e"));
    EXPECT_FALSE(output.wasModified);
    EXPECT_EQ(output.text, "the");
}

TEST_F(VocabularyRescorerTests, ATermOfThreeWordsIsScannedOverThreeAndFourWords) {
    auto terms = fillers(10);
    terms.push_back(term("new york city"));
    const Rescorer subject = rescorer(terms);
    // The script has 14 frames and both word lists add up to 14, so the same audio is read against
    // three words and against four.
    const Frames frames = spelled("|new|york|city");
    const auto three = rescore(subject, wordsOf({{"noo", 4}, {"york", 5}, {"city", 5}}), frames);
    EXPECT_EQ(three.text, "new york city");
    const auto four =
        rescore(subject, wordsOf({{"new", 4}, {"yo", 3}, {"rk", 2}, {"city", 5}}), frames);
    EXPECT_EQ(four.text, "new york city");
    ASSERT_EQ(four.replacements.size(), 1u);
    EXPECT_EQ(four.replacements[0].originalWord, "new yo rk city");

    // A term whose only multi-word form has five words is skipped whole,
    // even with a one-word alias.
    auto five = fillers(10);
    // The alias equals the audio letter for letter, yet the five-word form rules the term out. The
    // fillers keep the rescue from stepping in.
    five.push_back(term("ab cd ef gh ij", {"abcdefghij"}));
    const auto skipped =
        rescore(rescorer(five), wordsOf({{"ab", 2}, {"cd", 2}, {"ef", 2}, {"gh", 2}, {"ij", 2}}),
                spelled("abcdefghij"));
    EXPECT_FALSE(skipped.wasModified);
}

TEST_F(VocabularyRescorerTests, TheRescueRunsForAtMostTenTerms) {
    const auto words = wordsOf({{"blorp", 7}});
    const Frames frames = spelled("katrina");
    // Nine fillers plus Katrina make ten, the last size at which the rescue runs. blorp reads
    // nothing like the term, so the replacement rests on sound alone.
    auto ten = fillers(9);
    ten.push_back(term("Katrina"));
    const auto rescued = rescore(rescorer(ten), words, frames);
    EXPECT_EQ(rescued.text, "Katrina");

    auto eleven = fillers(10);
    eleven.push_back(term("Katrina"));
    EXPECT_FALSE(rescore(rescorer(eleven), words, frames).wasModified);
}

TEST_F(VocabularyRescorerTests, TheRescueLooksAtTheWordsUnderADetection) {
    const Frames frames = spelled("katrina");
    const Rescorer subject = rescorer({term("Katrina")});
    // A detection over nothing but function words is left alone. When Catrine follows of, both
    // words give way to the term, as the result holds no of; five words under one detection are
    // left as they are.
    EXPECT_FALSE(rescore(subject, wordsOf({{"of", 3}, {"the", 4}}), frames).wasModified);
    const auto judged = rescore(subject, wordsOf({{"of", 3}, {"Catrine", 4}}), frames);
    EXPECT_EQ(judged.text, "Katrina");
    EXPECT_FALSE(
        rescore(subject, wordsOf({{"uh", 1}, {"oh", 1}, {"ah", 2}, {"eh", 1}, {"ay", 2}}), frames)
            .wasModified);
}

TEST_F(VocabularyRescorerTests, TheTreeFlagSelectsTheWordCentricPass) {
    Rescorer subject = rescorer({term("Katrina")});
    const std::vector<TokenTiming> tokens{{"\u2581blo", 1, 0.0, 0.3, 1}, {"rp", 2, 0.3, 0.75, 1}};
    const Frames frames = spelled("katrina");
    // Only the term-centric pass rescues words that read nothing like the
    // term.
    EXPECT_EQ(subject.ctcTokenRescore("blorp", tokens, frames, frameDuration, 3.0f, 0.0, 0.5f).text,
              "Katrina");
    // With the flag on, blorp has no term near it and stays, while katrine is one edit away and is
    // still replaced.
    subject.useBKTree = true;
    subject.bkTree.emplace(subject.vocabulary.terms());
    EXPECT_FALSE(subject.ctcTokenRescore("blorp", tokens, frames, frameDuration, 3.0f, 0.0, 0.5f)
                     .wasModified);
    const std::vector<TokenTiming> near{{"\u2581katrine", 1, 0.0, 0.75, 1}};
    EXPECT_EQ(subject.ctcTokenRescore("katrine", near, frames, frameDuration, 3.0f, 0.0, 0.5f).text,
              "Katrina");
}

TEST_F(VocabularyRescorerTests, ASpanHoldingAFunctionWordNeedsACloseMatchOnlyWordByWord) {
    Rescorer subject = rescorer({term("of katrina")});
    const auto words = wordsOf({{"of", 2}, {"katrxnu", 7}});
    const Frames frames = spelled("ofkatrina");
    // "of katrxnu" against "of katrina" is 0.8: enough for the term-centric
    // scan, below the 0.85 a span with "of" needs word by word.
    EXPECT_EQ(rescore(subject, words, frames).text, "of katrina");
    EXPECT_FALSE(subject
                     .rescoreWithConstrainedCTCWordCentric("of katrxnu", words, frames,
                                                           frameDuration, 3.0f, 0.0, 0.5f)
                     .wasModified);
    // One edit in ten characters gives 0.9, which clears the 0.85 limit.
    const auto closer = wordsOf({{"of", 2}, {"katrinu", 7}});
    EXPECT_EQ(subject
                  .rescoreWithConstrainedCTCWordCentric("of katrinu", closer, frames, frameDuration,
                                                        3.0f, 0.0, 0.5f)
                  .text,
              "of katrina");
}

TEST_F(VocabularyRescorerTests, TracesOnlyInDebugModeAndNeverChangeTheResult) {
    const auto words = wordsOf({{"my", 2}, {"note", 4}, {"book", 5}, {"here", 4}});
    const Frames frames = spelled("__note_bo_ok____");
    Rescorer subject = rescorer({term("Notebook")});
    // The recording is installed before the first pass, so the empty list shows that nothing was
    // logged with debugMode off.
    const auto recording = test::RecordingLogSink::install();
    const auto quiet = rescore(subject, words, frames);
    EXPECT_TRUE(recording.sink().messages("VocabularyRescorer").empty());

    subject.debugMode = true;
    const auto traced = rescore(subject, words, frames);
    EXPECT_EQ(traced.text, quiet.text);
    EXPECT_EQ(traced.replacements, quiet.replacements);
    const auto messages = recording.sink().messages("VocabularyRescorer");
    EXPECT_THAT(messages,
                testing::Contains("=== VocabularyRescorer (Constrained CTC - Term-Centric) ==="));
    EXPECT_THAT(messages, testing::Contains("Final: my Notebook here"));
    EXPECT_THAT(messages, testing::Contains(std::string(43, '=')));
}

TEST(VocabularyRescorerWordIndicesTests, WordsUnderASpan) {
    const std::vector<Rescorer::WordTiming> words{
        {"a", 0.0, 1.0}, {"b", 1.0, 2.0}, {"c", 3.0, 4.0}};
    // A word that merely touches the span counts, hence a as well as b. In a gap the nearest word
    // is taken: 2.2 to 2.4 lies closer to b, 2.6 to 2.9 closer to c. An empty or NaN span gives no
    // word.
    EXPECT_EQ(Rescorer::wordIndices(words, 1.0, 2.0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Rescorer::wordIndices(words, 2.2, 2.4), (std::vector<int>{1}));
    EXPECT_EQ(Rescorer::wordIndices(words, 2.6, 2.9), (std::vector<int>{2}));
    EXPECT_TRUE(Rescorer::wordIndices(words, 2.0, 2.0).empty());
    EXPECT_TRUE(Rescorer::wordIndices(words, std::nan(""), 2.0).empty());
    EXPECT_TRUE(Rescorer::wordIndices({}, 0.0, 1.0).empty());
}

class VocabularyRescorerFinalisationTests : public VocabularyRescorerTests {
protected:
    static Rescorer::PendingReplacement pending(std::vector<int> indices, float similarity,
                                                std::string replacement) {
        Rescorer::CTCMatchCandidate candidate{
            "phrase", replacement, {1}, similarity, static_cast<int>(indices.size()),
            indices,  0,           1};
        // The evaluation is preset to replace, so the outcome depends on the ranking and on which
        // words are already taken.
        return {candidate, {true, -5.0f, 1.0f, std::move(replacement), "why"}, similarity};
    }

    std::string finalise(std::vector<Rescorer::PendingReplacement> pendings) const {
        const Rescorer subject = rescorer({});
        auto words = wordsOf({{"one", 1}, {"two", 1}, {"three", 1}});
        // Starts empty, so no word is taken before ranking begins; a replacement that wins a word
        // shuts out rivals that overlap it.
        std::set<int> claimed;
        std::vector<Rescorer::RescoringResult> results;
        return subject.finalizeReplacements(std::move(pendings), words, claimed, results).text;
    }
};

TEST_F(VocabularyRescorerFinalisationTests, RanksByBucketThenLengthThenSimilarity) {
    // Both lie in one bucket and cover one word, so the higher similarity decides, not the order
    // given.
    EXPECT_EQ(finalise({pending({1}, 0.91f, "Low"), pending({1}, 0.92f, "High")}),
              "one High three");
    // 0.92 and 0.93 fall in different buckets, so the higher one wins although it spans two words.
    EXPECT_EQ(finalise({pending({1}, 0.92f, "Single"), pending({0, 1}, 0.93f, "Pair")}),
              "Pair three");
    // 0.91 and 0.92 share a bucket, so the shorter span comes first despite its lower similarity.
    EXPECT_EQ(finalise({pending({0, 1}, 0.92f, "Pair"), pending({1}, 0.91f, "Single")}),
              "one Single three");
    // A full tie keeps the order given, which an unstable sort without a further key would not
    // ensure.
    EXPECT_EQ(finalise({pending({2}, 0.9f, "First"), pending({2}, 0.9f, "Second")}),
              "one two First");
    EXPECT_EQ(finalise({}), "one two three");
}

} // namespace vocabularyRescorerTests
} // namespace
} // namespace kestrune
