/*
 * Pins the fixed texts, repository and cache folder of both model variants, and checks that
 * parsing a raw value is strict.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModelVariant.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(CtcModelVariantTests, RawValuesNamesAndFolders) {
    EXPECT_EQ(toRawValue(CtcModelVariant::ctc110m), "ctc110m");
    EXPECT_EQ(toRawValue(CtcModelVariant::ctc06b), "ctc06b");
    EXPECT_EQ(displayName(CtcModelVariant::ctc110m), "Parakeet CTC 110M (hybrid)");
    EXPECT_EQ(displayName(CtcModelVariant::ctc06b), "Parakeet CTC 0.6B (pure)");
    EXPECT_EQ(repo(CtcModelVariant::ctc110m), Repo::parakeetCtc110m);
    EXPECT_EQ(repo(CtcModelVariant::ctc06b), Repo::parakeetCtc06b);
    // Changing a folder name would make models cached under the old one go unfound.
    EXPECT_EQ(cacheFolderName(CtcModelVariant::ctc110m), "parakeet-ctc-110m-coreml");
    EXPECT_EQ(cacheFolderName(CtcModelVariant::ctc06b), "parakeet-ctc-0.6b-coreml");
}

TEST(CtcModelVariantTests, OnlyTheExactRawValuesNameAVariant) {
    EXPECT_EQ(ctcModelVariantFromRawValue("ctc110m"), CtcModelVariant::ctc110m);
    EXPECT_EQ(ctcModelVariantFromRawValue("ctc06b"), CtcModelVariant::ctc06b);
    // Wrong case, a trailing space, an extra letter, an empty text and a mere prefix all give no
    // variant, since nothing is trimmed or folded.
    for (const char* text : {"CTC110M", "ctc110m ", "ctc110mx", "", "ctc06"}) {
        EXPECT_EQ(ctcModelVariantFromRawValue(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace kestrune
