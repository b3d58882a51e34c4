/*
 * Pins the rescorer preset on both sides of its size steps: 10 and 100 still belong to the lower
 * band, 11 and 101 to the next, while the second value stays at 4.5.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ContextBiasingConstantsTests, TheRescorerPresetGrowsStricterWithTheVocabulary) {
    using ContextBiasingConstants::rescorerConfig;
    using ContextBiasingConstants::VocabSizeConfig;
    EXPECT_EQ(rescorerConfig(0), (VocabSizeConfig{0.50f, 4.5f}));
    EXPECT_EQ(rescorerConfig(10), (VocabSizeConfig{0.50f, 4.5f}));
    EXPECT_EQ(rescorerConfig(11), (VocabSizeConfig{0.55f, 4.5f}));
    EXPECT_EQ(rescorerConfig(100), (VocabSizeConfig{0.55f, 4.5f}));
    EXPECT_EQ(rescorerConfig(101), (VocabSizeConfig{0.60f, 4.5f}));
}

} // namespace
} // namespace kestrune
