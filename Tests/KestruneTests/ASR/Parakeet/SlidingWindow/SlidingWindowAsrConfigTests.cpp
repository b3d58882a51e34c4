/*
 * Pins down the sample arithmetic, the presets and the validation of SlidingWindowAsrConfig, and
 * the texts of SlidingWindowAsrError and the tokens of an update. Configurations are built by
 * position: chunk, hypothesis chunk, left context, right context, minimum context for confirming,
 * confirmation threshold, decoder override. Swapping two of the double fields would still compile
 * but change what these tests mean. validation() turns an error into its text, so accepted and
 * refused settings can share one table, and messages are compared in full.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrConfig.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrError.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowTranscriptionUpdate.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// The text of the validation error, or "valid".
std::string validation(const SlidingWindowAsrConfig& config) {
    // An exception of another type is not caught here and fails the calling test. The case check
    // is an EXPECT, so the text is still returned and compared.
    try {
        config.validate();
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::invalidConfiguration);
        return error.what();
    }
    return "valid";
}

TEST(SlidingWindowAsrConfigTests, PresetsFillEveryFieldAndFitTheModelExactly) {
    const SlidingWindowAsrConfig standard = SlidingWindowAsrConfig::defaultConfig();
    const SlidingWindowAsrConfig streaming = SlidingWindowAsrConfig::streaming();
    EXPECT_EQ(standard, (SlidingWindowAsrConfig{11.0, 2.0, 2.0, 2.0, 10.0, 0.85, std::nullopt}));
    EXPECT_EQ(streaming, (SlidingWindowAsrConfig{11.0, 1.0, 2.0, 2.0, 10.0, 0.8, std::nullopt}));
    for (const SlidingWindowAsrConfig& config : {standard, streaming}) {
        // 2 + 11 + 2 = 15 s, and 15 * 16000 = 240000 samples, which is exactly the model's maximum
        // input. The hypothesis chunk does not count towards the window.
        EXPECT_EQ(config.windowSamples(), 240000);
        EXPECT_EQ(validation(config), "valid");
    }

    // The hypothesis chunk is half the chunk, at most one second.
    EXPECT_EQ(SlidingWindowAsrConfig::custom(1.5, 0.9),
              (SlidingWindowAsrConfig{1.5, 0.75, 2.0, 2.0, 10.0, 0.9, std::nullopt}));
    // Half of 4.0 would be 2.0, so here the limit of one second decides; above, half of 1.5 stays
    // below it at 0.75.
    EXPECT_EQ(SlidingWindowAsrConfig::custom(4.0, 0.7).hypothesisChunkSeconds, 1.0);
}

TEST(SlidingWindowAsrConfigTests, EachPartIsTruncatedBeforeTheSum) {
    // Each context is 0.00006 * 16000 = 0.96 samples and truncates to 0. Adding first would give
    // 1.92 extra samples and a window of 16001.
    const SlidingWindowAsrConfig config{1.0, 0.5, 0.00006, 0.00006, 10.0, 0.85, std::nullopt};
    EXPECT_EQ(config.windowSamples(), 16000);
    EXPECT_EQ(validation(config), "valid");
}

TEST(SlidingWindowAsrConfigTests, TheDecoderOverrideReachesTheRecognizerConfiguration) {
    const SlidingWindowAsrConfig standard = SlidingWindowAsrConfig::defaultConfig();
    EXPECT_EQ(standard.asrConfig(), ASRConfig::defaults());

    TdtConfig tdt = TdtConfig::defaults();
    tdt.maxSymbolsPerStep = 3;
    // applying() leaves standard as it was and returns a changed copy, which is why standard can
    // serve as the reference two lines on.
    const SlidingWindowAsrConfig tuned = standard.applying(tdt);
    EXPECT_EQ(tuned.tdtConfig, tdt);
    // An empty override removes the earlier one instead of keeping it.
    EXPECT_EQ(tuned.applying(std::nullopt), standard);
    ASRConfig expected = ASRConfig::defaults();
    expected.tdtConfig = tdt;
    EXPECT_EQ(tuned.asrConfig(), expected);
}

TEST(SlidingWindowAsrConfigTests, ValidationRefusesWindowsTheScheduleCannotRun) {
    // Takes the parts in the order they have in time, left, chunk, right, and puts them into the
    // aggregate's order, where the chunk comes first.
    const auto with = [](double left, double chunk, double right) {
        return SlidingWindowAsrConfig{chunk, 1.0, left, right, 10.0, 0.85, std::nullopt};
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string prefix = "Invalid configuration: ";
    // The table also fixes the order of the checks. Negative infinity is reported as not finite,
    // so that check precedes the sign check, and a chunk of -11 is reported as negative, not as
    // too short. 15.0001 s is 240001.6 samples, truncated to 240001 and one too many. For 1e300 s
    // the count is held at 2^60, as the product would not fit a 64-bit integer. A chunk of 0.00005
    // s is 0.8 samples and is refused, while 1/16000 s is exactly one and passes.
    const std::vector<std::pair<SlidingWindowAsrConfig, std::string>> cases{
        {with(2.5, 11.0, 2.0),
         prefix + "leftContextSeconds + chunkSeconds + rightContextSeconds = 15.5s (248000 "
                  "samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)"},
        {with(0.0, 15.0, 0.0), "valid"},
        {with(0.0, 15.0001, 0.0),
         prefix + "leftContextSeconds + chunkSeconds + rightContextSeconds = 15.0001s (240001 "
                  "samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)"},
        {with(0.0, 1e300, 0.0),
         prefix + "leftContextSeconds + chunkSeconds + rightContextSeconds = 1e+300s "
                  "(1152921504606846976 samples) exceeds the model's maximum input of 15.0s "
                  "(240000 samples at 16 kHz)"},
        // A chunk below one sample would never move the schedule on.
        {with(2.0, 0.00005, 2.0),
         prefix + "chunkSeconds = 5e-05s is shorter than one sample at 16 kHz"},
        {with(2.0, 0.0, 2.0), prefix + "chunkSeconds = 0.0s is shorter than one sample at 16 kHz"},
        {with(2.0, 1.0 / 16000, 2.0), "valid"},
        {with(nan, 11.0, 2.0), prefix + "leftContextSeconds must be a finite number"},
        {with(2.0, infinity, 2.0), prefix + "chunkSeconds must be a finite number"},
        {with(2.0, 11.0, -infinity), prefix + "rightContextSeconds must be a finite number"},
        {with(-1.0, 11.0, 2.0), prefix + "leftContextSeconds must not be negative"},
        {with(2.0, -11.0, 2.0), prefix + "chunkSeconds must not be negative"},
        {with(2.0, 11.0, -0.5), prefix + "rightContextSeconds must not be negative"},
    };
    for (const auto& [config, expected] : cases) {
        // Names the table row in a failure, since all rows share the same assertion line.
        SCOPED_TRACE(expected);
        EXPECT_EQ(validation(config), expected);
    }
}

TEST(SlidingWindowAsrErrorTests, EveryCaseHasItsText) {
    // One exception object is wrapped by three of the cases; its own message has to appear after
    // each prefix.
    const auto underlying = std::make_exception_ptr(std::runtime_error("disk on fire"));
    const std::vector<std::pair<SlidingWindowAsrError, std::string>> cases{
        {SlidingWindowAsrError::streamAlreadyExists(AudioSource::microphone),
         "A stream already exists for source: microphone"},
        {SlidingWindowAsrError::streamAlreadyExists(AudioSource::system),
         "A stream already exists for source: system"},
        {SlidingWindowAsrError::audioBufferProcessingFailed(underlying),
         "Audio buffer processing failed: disk on fire"},
        {SlidingWindowAsrError::audioConversionFailed(underlying),
         "Audio conversion failed: disk on fire"},
        {SlidingWindowAsrError::modelProcessingFailed(underlying),
         "Model processing failed: disk on fire"},
        {SlidingWindowAsrError::invalidConfiguration("too long"),
         "Invalid configuration: too long"},
        {SlidingWindowAsrError::modelsNotLoaded(), "ASR models have not been loaded"},
        {SlidingWindowAsrError::bufferOverflow(), "Audio buffer overflow occurred"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(std::string(error.what()), text);
    }
    // exception_ptr compares by identity, so this holds just when the very same exception object
    // is handed back, not one with an equal message.
    EXPECT_EQ(SlidingWindowAsrError::modelProcessingFailed(underlying).underlying(), underlying);
}

TEST(SlidingWindowTranscriptionUpdateTests, TokensAreTheTimingsTexts) {
    SlidingWindowTranscriptionUpdate update;
    EXPECT_TRUE(update.tokens().empty());
    // Assigning tokenTimings is enough to change tokens(); tokenIds is left empty. The leading
    // space of " he" has to survive.
    update.tokenTimings = {{" he", 1, 0.0, 0.08, 0.9F}, {"llo", 2, 0.08, 0.16, 0.8F}};
    EXPECT_EQ(update.tokens(), (std::vector<std::string>{" he", "llo"}));
}

} // namespace
} // namespace kestrune
