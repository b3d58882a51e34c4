/*
 * Tests the mapping from linear audio level to bar height, first with fixed values and then with
 * synthesized speech. The speech goes through a WAV file, is split into blocks, measured with the
 * capture's own level function and scaled for display.
 */
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMeterScale.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmora {
namespace recordingDisplayMeterScaleTests {

// The expected heights fit 1 + log10(level) / 2, a 40 dB range: 0.1 is -20 dB and gives 0.5, and
// 0.25 is about -12.04 dB and gives 0.6990. Levels at or below 0.01, negative levels and NaN give
// 0, and levels above 1 are capped at 1.
TEST(RecordingDisplayMeterScaleTests, ShowsLevelsOnADecibelScale) {
    struct Case {
        float level;
        float shown;
    };
    const Case cases[] = {
        {0.0F, 0.0F},     {-0.3F, 0.0F}, {std::numeric_limits<float>::quiet_NaN(), 0.0F},
        {0.005F, 0.0F},   {0.01F, 0.0F}, {0.1F, 0.5F},
        {0.25F, 0.6990F}, {1.0F, 1.0F},  {1.7F, 1.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(RecordingDisplayMeterScale::displayLevel(c.level), c.shown, 1e-4);
    }
    EXPECT_EQ(RecordingDisplayMeterScale::displayLevels({0.0F, 1.0F, 0.1F}),
              (std::vector<float>{0.0F, 1.0F, 0.5F}));
}

// The meter's level of each 1024-frame block of a sound file, as the
// capture measures the blocks the sound server delivers.
std::vector<float> blockLevels(const QString& path) {
    SoundFileReader reader(path.toStdString());
    const int channels = reader.channelCount();
    std::vector<float> frames(static_cast<std::size_t>(1024 * channels));
    std::vector<float> levels;
    // Counts are in frames, not samples. The last block may be short, so the span covers just read
    // * channels values and leaves out samples remaining from the block before.
    for (qint64 read = 0; (read = reader.readFrames(frames.data(), 1024)) > 0;) {
        const AudioPCMBuffer block = AudioPCMBuffer::fromInterleaved(
            reader.sampleRate(), channels,
            std::span<const float>(frames.data(), static_cast<std::size_t>(read * channels)));
        levels.push_back(AudioChannelProjector::captureLevel(block));
    }
    return levels;
}

TEST(RecordingDisplayMeterScaleTests, ClearSpeechMovesTheBarsOverMostOfTheirHeight) {
    // Deletes its folder when destroyed, so it has to live until the file has been read.
    const QTemporaryDir folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    // Needs espeak-ng on the path; execute returns a negative code when the program cannot start,
    // which fails the test here.
    ASSERT_EQ(QProcess::execute(QStringLiteral("espeak-ng"),
                                {QStringLiteral("-w"), speech,
                                 QStringLiteral("The quick brown fox jumps over the lazy dog.")}),
              0);
    const std::vector<float> levels = blockLevels(speech);
    // Also guards the median, front and back lookups below against an empty list.
    ASSERT_GT(levels.size(), 20U);
    std::vector<float> shown = RecordingDisplayMeterScale::displayLevels(levels);
    std::ranges::sort(shown);
    // The loud half of the take reaches past half the height, and the bars
    // travel from near the floor to near the top.
    const float median = shown[shown.size() / 2];
    const float loudest = shown.back();
    const float quietest = shown.front();
    EXPECT_GE(median, 0.5F);
    EXPECT_GE(loudest, 0.8F);
    EXPECT_LE(quietest, 0.2F);
}

} // namespace recordingDisplayMeterScaleTests
} // namespace velmora
