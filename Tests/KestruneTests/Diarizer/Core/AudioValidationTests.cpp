/*
 * Runs an AudioValidation on made-up sample and embedding vectors and checks its verdicts. An
 * audio result carries a flag, a duration and a list of issues, and the tests pin down the order
 * of that list as well as its wording. An embedding gets a plain yes or no.
 */
#include "Kestrune/Diarizer/Core/AudioValidation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;

TEST(AudioValidationTests, ReportsIssuesInTheOrderOfTheChecks) {
    const AudioValidation validation;

    // 8000 samples counted as 0.5 seconds means a rate of 16000 per second. A failed check does
    // not end the run, so silence is reported next to the short duration.
    const AudioValidationResult silence = validation.validateAudio(std::vector<float>(8000, 0.0f));
    EXPECT_FALSE(silence.isValid);
    EXPECT_FLOAT_EQ(silence.durationSeconds, 0.5f);
    EXPECT_THAT(silence.issues,
                ElementsAre("Audio too short (minimum 1 second)", "Audio too quiet or silent"));

    // Empty input trips all three checks, with the missing data listed between the other two.
    const AudioValidationResult nothing = validation.validateAudio({});
    EXPECT_FALSE(nothing.isValid);
    EXPECT_THAT(nothing.issues, ElementsAre("Audio too short (minimum 1 second)", "No audio data",
                                            "Audio too quiet or silent"));

    std::vector<float> tone(32000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // A sine with peak 0.1 has an RMS level of about 0.07, which passes as loud enough.
        tone[i] = 0.1f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 16000.0));
    }
    const AudioValidationResult speech = validation.validateAudio(tone);
    EXPECT_TRUE(speech.isValid);
    EXPECT_FLOAT_EQ(speech.durationSeconds, 2.0f);
    EXPECT_TRUE(speech.issues.empty());

    // Loud but short: an issue, so not valid.
    EXPECT_FALSE(validation.validateAudio(std::vector<float>(8000, 0.5f)).isValid);
    // NaN samples are no level at all.
    EXPECT_FALSE(
        validation.validateAudio(std::vector<float>(32000, std::numeric_limits<float>::quiet_NaN()))
            .isValid);
}

TEST(AudioValidationTests, AcceptsFiniteEmbeddingsLongerThanATenth) {
    const AudioValidation validation;
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // As vector lengths, 0.3 and 0.4 give 0.5 and pass, while 0.05 and 0.05 give about 0.071 and
    // fail.
    EXPECT_TRUE(validation.validateEmbedding(std::vector<float>{0.3f, 0.4f}));
    EXPECT_FALSE(validation.validateEmbedding(std::vector<float>{0.05f, 0.05f}));
    EXPECT_FALSE(validation.validateEmbedding(std::vector<float>(256, 0.0f)));
    EXPECT_FALSE(validation.validateEmbedding(std::vector<float>{1.0f, infinity}));
    EXPECT_FALSE(validation.validateEmbedding(std::vector<float>{1.0f, nan}));
    EXPECT_FALSE(validation.validateEmbedding(std::vector<float>{}));
}

} // namespace
} // namespace kestrune
