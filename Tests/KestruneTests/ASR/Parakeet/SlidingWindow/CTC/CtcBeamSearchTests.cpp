/*
 * Drives ctcBeamSearch with small hand-made frames of log probabilities, with and without a
 * language model. Frames usually have six entries, the blank at 0 and the five pieces of the
 * vocabulary, so that acoustic and model scores can be added up by hand. The search() helper fixes
 * vocabulary and blank and leaves the rest to defaults; a last test checks the sums kept by a
 * single CtcBeam.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcBeam.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcBeamSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// Id 0 is the blank.
const ParakeetVocabulary vocabulary{
    {1, "\u2581the"}, {2, "\u2581ca"}, {3, "t"}, {4, "\u2581cap"}, {5, "\u2581x"}};

// Scores enter the model as given, with no conversion from base 10. Back-offs are 0, so an unseen
// pair costs exactly the unigram of its second word.
ARPALanguageModel modelOf(std::vector<std::pair<std::string, float>> unigrams,
                          std::vector<std::tuple<std::string, std::string, float>> bigrams = {}) {
    ARPALanguageModel model;
    for (const auto& [word, logProb] : unigrams) {
        model.unigrams[word] = {logProb, 0.0f};
    }
    for (const auto& [first, second, logProb] : bigrams) {
        model.bigrams[first][second] = {logProb, 0.0f};
    }
    return model;
}

// Eight candidates exceed the six entries of a frame, so by default no token is left out for lack
// of room.
std::string search(const CtcFrames& frames, const ARPALanguageModel* lm = nullptr,
                   float lmWeight = 0.0f, float wordBonus = 0.0f, int width = 8,
                   int candidates = 8) {
    return ctcBeamSearch(frames, vocabulary, lm, width, lmWeight, wordBonus, 0, candidates);
}

std::vector<float> peakAt(std::size_t id) {
    // The index is not checked, so id must stay below 6.
    std::vector<float> frame(6, -8.0f);
    frame[id] = -0.01f;
    return frame;
}

TEST(CtcBeamSearchTests, NothingToSearchGivesAnEmptyText) {
    const CtcFrames frames{peakAt(1)};
    EXPECT_EQ(search({}), "");
    // An empty first frame ends the search, although the second one has a clear peak.
    EXPECT_EQ(search({{}, peakAt(1)}), "");
    EXPECT_EQ(search(frames, nullptr, 0.0f, 0.0f, 0, 8), "");
    EXPECT_EQ(search(frames, nullptr, 0.0f, 0.0f, 8, 0), "");
    // The same frame with default limits yields a word, so the two empty results above come from
    // the zero width and the zero candidate count.
    EXPECT_EQ(search(frames), "the");
}

TEST(CtcBeamSearchTests, ARepeatedTokenNeedsABlankBetweenItsEmissions) {
    EXPECT_EQ(search({peakAt(1), peakAt(1)}), "the");
    EXPECT_EQ(search({peakAt(1), peakAt(0), peakAt(1)}), "the the");
    // The repeated 3 collapses, and "▁ca" and "t" join into one word because the second piece has
    // no word mark.
    EXPECT_EQ(search({peakAt(2), peakAt(3), peakAt(3), peakAt(0)}), "cat");
}

TEST(CtcBeamSearchTests, WithoutAModelWeightAndBonusChangeNothing) {
    const CtcFrames frames{{-0.2f, -1.0f, -1.1f, -3.0f, -2.0f, -4.0f},
                           {-0.9f, -0.7f, -2.0f, -0.8f, -1.5f, -3.0f},
                           {-1.0f, -2.0f, -0.6f, -0.9f, -0.7f, -2.0f}};
    const std::string plain = search(frames);
    EXPECT_FALSE(plain.empty());
    // Weight and bonus are strong enough to change the text if they were applied, yet without a
    // model neither takes part.
    EXPECT_EQ(search(frames, nullptr, 5.0f, -3.0f), plain);
    EXPECT_EQ(search(frames, nullptr, -2.0f, 40.0f), plain);
}

TEST(CtcBeamSearchTests, AOneWordHypothesisGetsExactlyOneModelTermAndOneBonus) {
    // "x" is 1.0 below the empty hypothesis acoustically.
    const CtcFrames frames{{0.0f, -20.0f, -20.0f, -20.0f, -20.0f, -1.0f}};
    const ARPALanguageModel neutral = modelOf({{"x", 0.0f}});
    // With the bonus 0.6, "x" reaches -1.0 + 0.6 = -0.4 and loses to the empty text at 0. Counted
    // twice, the bonus would give 0.2 and win. The next line's 1.2 wins when counted once.
    EXPECT_EQ(search(frames, &neutral, 1.0f, 0.6f), "");
    EXPECT_EQ(search(frames, &neutral, 1.0f, 1.2f), "x");

    // The same check for the model term: 0.6 * 1.0 is too little against -1.0, and 1.2 * 1.0 is
    // enough.
    const ARPALanguageModel liked = modelOf({{"x", 1.0f}});
    EXPECT_EQ(search(frames, &liked, 0.6f, 0.0f), "");
    EXPECT_EQ(search(frames, &liked, 1.2f, 0.0f), "x");
}

TEST(CtcBeamSearchTests, TheModelScoresWholeWordsAfterTheWordBefore) {
    // Acoustically "the cap" wins; "cat" is built from the pieces "▁ca" and
    // "t" and only the bigram (the, cat) favours it.
    const CtcFrames frames{peakAt(1),
                           peakAt(0),
                           {-5.0f, -5.0f, -0.5f, -5.0f, -0.1f, -5.0f},
                           {-0.05f, -5.0f, -5.0f, -1.0f, -5.0f, -5.0f}};
    EXPECT_EQ(search(frames), "the cap");

    // After "the", "cat" costs about -0.5 - 1.0 = -1.5 acoustically and "cap" about -0.1 - 0.05 =
    // -0.15. At weight 1 the bigram adds 0 to "cat", while "cap" backs off to its unigram and
    // falls to -5.15.
    const ARPALanguageModel model =
        modelOf({{"the", -1.0f}, {"cat", -5.0f}, {"cap", -5.0f}}, {{"the", "cat", 0.0f}});
    EXPECT_EQ(search(frames, &model, 1.0f, 0.0f), "the cat");
    // Weighted down, the model no longer outweighs the acoustics.
    EXPECT_EQ(search(frames, &model, 0.1f, 0.0f), "the cap");
}

TEST(CtcBeamSearchTests, EntriesAShortFrameLacksCountAsImpossible) {
    // The middle frame covers ids 0 and 1 alone. Padding it with minus infinity must not change
    // the result.
    const CtcFrames shortFrames{peakAt(1), {-0.01f, -9.0f}, peakAt(4)};
    CtcFrames padded = shortFrames;
    padded[1].resize(6, minusInfinity);
    EXPECT_EQ(search(shortFrames), search(padded));
    EXPECT_EQ(search(shortFrames), "the cap");
}

TEST(CtcBeamSearchTests, TheMultiArrayFormSearchesTheSameFrames) {
    const CtcFrames frames{peakAt(2), peakAt(3), peakAt(0), peakAt(5)};
    ml::MLMultiArray array({1, 4, 6}, ml::MLMultiArrayDataType::float32);
    for (std::int64_t t = 0; t < 4; ++t) {
        for (std::int64_t v = 0; v < 6; ++v) {
            // The flat index is frame times width plus id, for the shape 1 by 4 by 6.
            array.setValue(t * 6 + v,
                           frames[static_cast<std::size_t>(t)][static_cast<std::size_t>(v)]);
        }
    }
    EXPECT_EQ(ctcBeamSearch(array, vocabulary, nullptr, 4, 0.0f, 0.0f, 0, 3), "cat x");
}

TEST(CtcBeamSearchTests, ABeamsTotalsAddItsBlankAndTokenEndings) {
    const CtcBeam beam{{1, 2}, std::log(0.25f), std::log(0.5f), -1.0f, {"ca"}, "the"};
    // The two endings are added as probabilities, 0.25 + 0.5 = 0.75, and not as logarithms.
    // total() then adds the model score of -1.0.
    EXPECT_FLOAT_EQ(beam.totalAcoustic(), std::log(0.75f));
    EXPECT_FLOAT_EQ(beam.total(), std::log(0.75f) - 1.0f);
    EXPECT_EQ(beam.lastToken(), 2);
    EXPECT_EQ(CtcBeam{}.lastToken(), std::nullopt);
}

} // namespace
} // namespace kestrune
