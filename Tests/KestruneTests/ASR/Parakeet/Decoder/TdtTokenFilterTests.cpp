#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderV3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {
namespace {
namespace tdtTokenFilterTests {

constexpr int blank = 8192;

// Word pieces as the version-3 vocabulary writes them, with U+2581 marks.
const TdtVocabulary vocabulary{
    {506, "▁the"}, {1502, "▁and"}, {900, "▁casa"}, {901, "▁dom"},
    {902, "▁дом"}, {903, "▁"},     {904, "▁мир"},  {905, "▁été"},
};

struct Prediction {
    int label;
    float score;
};

Prediction languageFiltered(int label, std::vector<int> ids, std::vector<float> logits,
                            std::optional<Language> language,
                            const TdtVocabulary* words = &vocabulary) {
    Prediction prediction{label, 0.75f};
    TdtDecoderV3::tokenLanguageFilter(prediction.label, prediction.score, std::span<const int>(ids),
                                      std::span<const float>(logits), language, words, blank);
    return prediction;
}

Prediction blocklisted(int label, std::vector<int> ids, std::vector<float> logits) {
    Prediction prediction{label, 0.75f};
    TdtDecoderV3::applyEnglishBlocklist(prediction.label, prediction.score, ids, logits, vocabulary,
                                        blank);
    return prediction;
}

TEST(TdtTokenFilterTests, BlocklistHoldsItsFortyFourIds) {
    EXPECT_EQ(TdtDecoderV3::englishBlocklistIds().size(), 44u);
    EXPECT_TRUE(TdtDecoderV3::englishBlocklistIds().contains(506));
    EXPECT_TRUE(TdtDecoderV3::englishBlocklistIds().contains(5726));
}

TEST(TdtTokenFilterTests, LanguageFilterSwapsAPieceOfAnotherScript) {
    // A Cyrillic piece predicted for English becomes the best Latin candidate.
    const Prediction english = languageFiltered(904, {904, 900, 901}, {5, 1, 2}, Language::english);
    EXPECT_EQ(english.label, 901);
    EXPECT_FLOAT_EQ(english.score, std::exp(-3.0f) / (1 + std::exp(-4.0f) + std::exp(-3.0f)));

    // A Latin piece predicted for Russian becomes the best Cyrillic one.
    const Prediction russian = languageFiltered(900, {900, 902, 904}, {4, 1, 3}, Language::russian);
    EXPECT_EQ(russian.label, 904);

    // A bare boundary piece and a piece of the right script stay.
    EXPECT_EQ(languageFiltered(903, {904}, {1}, Language::russian).label, 903);
    EXPECT_EQ(languageFiltered(905, {900}, {9}, Language::french).label, 905);
}

TEST(TdtTokenFilterTests, LanguageFilterLeavesPredictionsWhenInputsAreMissing) {
    const struct {
        int label;
        std::optional<Language> language;
        const TdtVocabulary* words;
    } cases[] = {
        {blank, Language::russian, &vocabulary},
        {900, std::nullopt, &vocabulary},
        {900, Language::russian, nullptr},
        {777, Language::russian, &vocabulary}, // no text for the label
    };
    for (const auto& c : cases) {
        const Prediction kept = languageFiltered(c.label, {902}, {1}, c.language, c.words);
        EXPECT_EQ(kept.label, c.label);
        EXPECT_EQ(kept.score, 0.75f);
    }
    int label = 900;
    float score = 0.75f;
    TdtDecoderV3::tokenLanguageFilter(label, score, std::nullopt, std::nullopt, Language::russian,
                                      &vocabulary, blank);
    EXPECT_EQ(label, 900);
    // No candidate of the script: unchanged.
    EXPECT_EQ(languageFiltered(900, {900, 901}, {1, 2}, Language::russian).label, 900);
}

TEST(TdtTokenFilterTests, BlocklistTakesTheBestAllowedLatinCandidate) {
    const Prediction spanish = blocklisted(506, {506, 1502, 900}, {3.0f, 2.5f, 1.0f});
    EXPECT_EQ(spanish.label, 900);
    EXPECT_FLOAT_EQ(spanish.score, std::exp(1.0f - 3.0f) / (1 + std::exp(-0.5f) + std::exp(-2.0f)));

    // Blank, blocked and Cyrillic candidates are never taken; nothing left
    // keeps the prediction.
    const Prediction kept = blocklisted(506, {blank, 1502, 902}, {9, 8, 7});
    EXPECT_EQ(kept.label, 506);
    EXPECT_EQ(kept.score, 0.75f);

    // A label that is not blocked, or blank, stays.
    EXPECT_EQ(blocklisted(900, {901}, {1}).label, 900);
    EXPECT_EQ(blocklisted(blank, {901}, {1}).label, blank);
}

TEST(TdtTokenFilterTests, BlocklistWalksTheShorterListButSumsEveryLogit) {
    // Five ids, six logits: the sixth logit is the largest and counts in the
    // softmax although no id stands beside it.
    const Prediction chosen = blocklisted(506, {506, 900, 901, 902, 903}, {1, 2, 3, 1, 0, 10});
    EXPECT_EQ(chosen.label, 901);
    float sum = 0;
    for (const float logit : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 10.0f}) {
        sum += std::exp(logit - 10);
    }
    EXPECT_FLOAT_EQ(chosen.score, std::exp(3.0f - 10) / sum);

    // Equal logits keep the earlier candidate; a non-finite largest logit
    // gives the score 0.
    EXPECT_EQ(blocklisted(506, {900, 901}, {2, 2}).label, 900);
    const Prediction infinite =
        blocklisted(506, {900, 901}, {2, std::numeric_limits<float>::infinity()});
    EXPECT_EQ(infinite.label, 901);
    EXPECT_EQ(infinite.score, 0);
}

} // namespace tdtTokenFilterTests
} // namespace
} // namespace kestrune
