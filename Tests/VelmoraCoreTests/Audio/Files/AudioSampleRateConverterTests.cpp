/*
 * Checks that resampling a recording piece by piece gives the same sound as resampling it at once,
 * that equal rates change nothing, and that unusable rates yield no converter. A generated tone
 * goes through convertInBlocks, which joins the output of successive convert calls on one
 * converter. The result is then compared sample by sample or measured for pitch and level.
 */
#include "VelmoraCore/Audio/Files/AudioSampleRateConverter.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// Converts samples in blocks of blockFrames, each into exactly the room the
// converter asks for.
std::vector<float> convertInBlocks(AudioSampleRateConverter& converter,
                                   const std::vector<float>& samples, std::size_t blockFrames) {
    std::vector<float> converted;
    for (std::size_t start = 0; start < samples.size(); start += blockFrames) {
        // The last block is shorter when the length is no multiple of blockFrames: 480000 samples
        // in blocks of 512 end with one of 256.
        const std::span<const float> block =
            std::span(samples).subspan(start, std::min(blockFrames, samples.size() - start));
        std::vector<float> output(
            static_cast<std::size_t>(converter.outputCapacity(qsizetype(block.size()))));
        // convert returns how many samples it wrote, which may be fewer than the capacity, so the
        // unused tail is cut off; left in, it would put zeros between the blocks.
        output.resize(static_cast<std::size_t>(converter.convert(block, output)));
        converted.insert(converted.end(), output.begin(), output.end());
    }
    return converted;
}

std::vector<float> tone(double sampleRate, double frequency, qsizetype frames) {
    const AudioPCMBuffer buffer = test::sineBuffer(sampleRate, frequency, {0.5F}, frames);
    return {buffer.channel(0).begin(), buffer.channel(0).end()};
}

TEST(AudioSampleRateConverterTest, BlockByBlockSoundsLikeTheWholeAndNothingPilesUp) {
    const std::vector<float> input = tone(48000, 440, 48000 * 10);
    const auto whole = AudioSampleRateConverter::make(48000, 16000);
    const auto blocks = AudioSampleRateConverter::make(48000, 16000);
    ASSERT_TRUE(whole && blocks);

    const std::vector<float> inOneGo = convertInBlocks(*whole, input, input.size());
    const std::vector<float> inBlocks = convertInBlocks(*blocks, input, 512);

    // Ten seconds give ten seconds, less only the filter's delay.
    EXPECT_NEAR(double(inBlocks.size()), 160000, 64);
    ASSERT_EQ(inBlocks.size(), inOneGo.size());
    for (std::size_t index = 0; index < inBlocks.size(); ++index) {
        ASSERT_NEAR(inBlocks[index], inOneGo[index], 1e-6) << index;
    }
    // Leaves out the first 100 samples, 6.25 ms at 16 kHz, so that the filter's onset does not
    // weigh on pitch and level.
    const std::span<const float> steady = std::span(inBlocks).subspan(100);
    EXPECT_NEAR(test::toneFrequency(steady, 16000), 440, 1);
    EXPECT_NEAR(test::rootMeanSquare(steady), 0.5 / std::sqrt(2.0), 0.005);
}

TEST(AudioSampleRateConverterTest, TheSameRatePassesSamplesThrough) {
    const std::vector<float> input = tone(16000, 1000, 1024);
    const auto converter = AudioSampleRateConverter::make(16000, 16000);
    ASSERT_TRUE(converter);
    EXPECT_EQ(converter->outputCapacity(512), 512);
    EXPECT_EQ(convertInBlocks(*converter, input, 512), input);
}

TEST(AudioSampleRateConverterTest, RatesMustBePositiveWholeNumbers) {
    // NaN compares false with everything, so a check for rate <= 0 alone would let it through;
    // 44100.5 is positive but not whole.
    for (const double rate : {0.0, -48000.0, 44100.5, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(AudioSampleRateConverter::make(rate, 16000));
    }
    EXPECT_TRUE(AudioSampleRateConverter::make(44100, 16000));
}

} // namespace
} // namespace velmora
