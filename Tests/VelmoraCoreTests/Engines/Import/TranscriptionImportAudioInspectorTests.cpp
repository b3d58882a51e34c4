/*
 * Writes small WAV files with known samples, runs the inspector over them and compares the
 * measured levels, ratios and warnings. Signals give one value per frame, floatAudio() interleaves
 * them, and the fixture's write() puts the result into a temporary folder for inspection. Encoded
 * media from MediaFixtures covers compressed audio and the refusal of movies. A last test calls
 * warnings() directly with made-up measurements, so that each limit can be hit exactly without
 * building a file for it.
 */
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Audio/Files/AudioFileReader.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioInspector.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Audio/Files/MediaFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace velmora {
namespace {

using Warning = TranscriptionImportAudioWarning;
using dantrel::test::WavAudio;
using dantrel::test::WavSampleFormat;

// Frames of the test files: one second at 16 kHz, more than one read block.
constexpr int frames = 20'000;
constexpr int sampleRate = 16'000;

using Signal = std::function<float(int frame)>;

// The level is captured by copy, so the signal stays usable after this call. A constant signal has
// an RMS equal to its absolute value, which lets a case aim at an exact level.
Signal constant(float value) {
    return [value](int) {
        return value;
    };
}

// A sine has an RMS of its amplitude divided by the square root of two: 0.3 gives about 0.21, with
// a peak no higher than 0.3.
Signal tone(float amplitude) {
    return [amplitude](int frame) {
        return amplitude *
               float(std::sin(2.0 * std::numbers::pi * 440.0 * frame / double(sampleRate)));
    };
}

// With a frame count of 0 the sample list stays empty, while the sample rate and channel count are
// still set.
WavAudio floatAudio(const QList<Signal>& channels, int frameCount = frames) {
    WavAudio audio{.sampleRate = sampleRate,
                   .channelCount = int(channels.size()),
                   .sampleFormat = WavSampleFormat::float32};
    // Samples are interleaved: the inner loop writes one sample of each channel before the next
    // frame starts. Swapping the loops would mix the channels up.
    for (int frame = 0; frame < frameCount; ++frame) {
        for (const Signal& channel : channels) {
            audio.samples.push_back(channel(frame));
        }
    }
    return audio;
}

class TranscriptionImportAudioInspectorTest : public ::testing::Test {
protected:
    // The counter gives each file its own name, because one test writes many files into the same
    // folder. The folder and its files go away with the fixture.
    std::filesystem::path write(const WavAudio& audio) {
        const auto path = std::filesystem::path(folder_.path().toStdString()) /
                          ("audio" + std::to_string(++written_) + ".wav");
        dantrel::test::writeWavFile(path, audio);
        return path;
    }

    QTemporaryDir folder_;
    int written_ = 0;
};

TEST_F(TranscriptionImportAudioInspectorTest, WarningsFollowFromTheWholeFile) {
    struct Case {
        const char* name;
        WavAudio audio;
        QList<Warning> warnings;
    };
    // Expected lists are compared in order, so these cases also fix the sequence in which warnings
    // are reported. For the imbalance, 0.004 / 0.02 = 0.2 triggers it, while 0.005 / 0.02 = 0.25
    // does not. The mono file at 0.00005 is reported as long silence alone: neither low volume nor
    // a silent channel is expected beside it.
    const QList<Case> cases = {
        {"mono speech-level tone", floatAudio({tone(0.3F)}), {}},
        {"stereo with both channels alike",
         floatAudio({tone(0.3F), tone(0.3F)}),
         {Warning::stereoSourceWillBeMixedToMono}},
        {"stereo with a digitally silent right channel",
         floatAudio({tone(0.3F), constant(0.0F)}),
         {Warning::stereoSourceWillBeMixedToMono, Warning::silentChannelDetected}},
        {"stereo at a fifth of the level on one side",
         floatAudio({constant(0.02F), constant(0.004F)}),
         {Warning::stereoSourceWillBeMixedToMono, Warning::channelImbalanceDetected}},
        {"stereo at exactly a quarter of the level on one side",
         floatAudio({constant(0.02F), constant(0.005F)}),
         {Warning::stereoSourceWillBeMixedToMono}},
        {"a quarter of the frames silent",
         floatAudio({[](int frame) {
             // 5,000 of the 20,000 frames are quiet, a ratio of exactly 0.25. At 0.0009 they are
             // not digital zero, yet they still have to count as silent.
             return frame < frames / 4 ? 0.0009F : 0.3F;
         }}),
         {Warning::longSilenceDetected}},
        {"a single full-scale sample",
         floatAudio({[](int frame) {
             // One frame in 20,000 is a ratio of 0.00005, far below the one percent limit, yet a
             // single full-scale sample must be enough for the warning. The negative value shows
             // that the magnitude counts.
             return frame == 1234 ? -1.0F : 0.3F;
         }}),
         {Warning::clippingDetected}},
        {"quiet but audible", floatAudio({constant(0.003F)}), {Warning::lowVolumeDetected}},
        {"below the noise floor", floatAudio({constant(0.00005F)}), {Warning::longSilenceDetected}},
    };
    for (const Case& example : cases) {
        const auto diagnostics =
            TranscriptionImportAudioInspector::inspectSynchronously(write(example.audio));
        EXPECT_EQ(diagnostics.warnings, example.warnings) << example.name;
    }
}

TEST_F(TranscriptionImportAudioInspectorTest, MeasuresEveryChannelAndTheSilentAndClippedShare) {
    // Left: a tone with one clipped frame in the first tenth; right: silent in
    // the first half.
    const auto diagnostics = TranscriptionImportAudioInspector::inspectSynchronously(
        write(floatAudio({[](int frame) { return frame == 10 ? 0.99F : 0.5F; },
                          [](int frame) {
                              return frame < frames / 2 ? 0.0F : -0.25F;
                          }})));
    // 20,000 frames / 16,000 frames per second = 1.25 s.
    EXPECT_EQ(diagnostics.durationSeconds, 1.25);
    EXPECT_EQ(diagnostics.channelCount, 2);
    EXPECT_EQ(diagnostics.sampleRate, 16'000.0);
    ASSERT_EQ(diagnostics.channelDiagnostics.size(), 2);
    const AudioChannelActivity& left = diagnostics.channelDiagnostics[0];
    EXPECT_EQ(left.index, 1);
    // The single 0.99 frame lifts the RMS only to about 0.50004, so the tolerance of 0.0001 covers
    // it.
    EXPECT_NEAR(left.rms, 0.5F, 1e-4F);
    EXPECT_EQ(left.peak, 0.99F);
    EXPECT_TRUE(left.isActive);
    // A peak of 0.99 already counts as clipping; full scale is not required.
    EXPECT_TRUE(left.isClipping);
    const AudioChannelActivity& right = diagnostics.channelDiagnostics[1];
    EXPECT_EQ(right.index, 2);
    // Half the frames are 0 and half are -0.25, so the mean square is 0.0625 / 2 and its root is
    // 0.25 / sqrt(2), about 0.177. The peak below is the magnitude, hence positive.
    EXPECT_FLOAT_EQ(right.rms, 0.25F / std::numbers::sqrt2_v<float>);
    EXPECT_EQ(right.peak, 0.25F);
    EXPECT_FALSE(right.isClipping);
    // The right channel is silent for half the file, but the left one sounds throughout. A frame
    // counts as silent only when no channel is heard in it.
    EXPECT_EQ(diagnostics.silenceRatio, 0.0);
    // The ratio counts frames, not samples: one clipped frame out of 20,000, although the file
    // holds 40,000 samples.
    EXPECT_EQ(diagnostics.clippingRatio, 1.0 / frames);
    EXPECT_EQ(diagnostics.warnings,
              QList<Warning>({Warning::stereoSourceWillBeMixedToMono, Warning::clippingDetected}));
}

// Without frames there is nothing to divide by, so levels and ratios must come out as 0 and not as
// NaN. Each channel still gets its entry, numbered from 1, and neither silence nor low volume is
// reported. The stereo warning remains because it depends on the channel count alone.
TEST_F(TranscriptionImportAudioInspectorTest, FileWithoutFramesHasZeroChannelsAndRatios) {
    const auto diagnostics = TranscriptionImportAudioInspector::inspectSynchronously(
        write(floatAudio({tone(0.3F), tone(0.3F)}, 0)));
    EXPECT_EQ(diagnostics, (TranscriptionImportAudioDiagnostics{
                               .durationSeconds = 0.0,
                               .channelCount = 2,
                               .sampleRate = 16'000.0,
                               .warnings = {Warning::stereoSourceWillBeMixedToMono},
                               .channelDiagnostics = {{.index = 1}, {.index = 2}},
                           }));
}

// Lossy encoding changes length and levels slightly, so both are compared with a tolerance, while
// channel count and sample rate must match exactly. This test also takes the asynchronous
// inspect() path.
TEST_F(TranscriptionImportAudioInspectorTest, CompressedAudioIsMeasuredAsDecoded) {
    const test::MediaFixtures fixtures;
    const auto m4a = fixtures.stereo("tones.m4a", 3.0, {"-c:a", "aac"});
    const auto diagnostics =
        dantrel::test::runTask(TranscriptionImportAudioInspector::inspect(m4a));
    EXPECT_NEAR(diagnostics.durationSeconds, 3.0, 0.05);
    EXPECT_EQ(diagnostics.channelCount, 2);
    EXPECT_EQ(diagnostics.sampleRate, 48'000.0);
    ASSERT_EQ(diagnostics.channelDiagnostics.size(), 2);
    EXPECT_NEAR(diagnostics.channelDiagnostics[0].rms, test::leftLevel, 0.02);
    EXPECT_NEAR(diagnostics.channelDiagnostics[1].rms, test::rightLevel, 0.02);
}

TEST_F(TranscriptionImportAudioInspectorTest, MovieAndMissingFilesAreNotAudioFiles) {
    const test::MediaFixtures fixtures;
    const auto movie = fixtures.movie("meeting.mp4", 1.0, {"-c:v", "libx264", "-c:a", "aac"});
    // EXPECT_THROW could not look at the error's domain, so the exception is caught by hand.
    // ADD_FAILURE() reports the case in which nothing is thrown.
    try {
        dantrel::test::runTask(TranscriptionImportAudioInspector::inspect(movie));
        ADD_FAILURE() << "a movie was inspected";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), AudioFileReader::movieFileErrorDomain);
    }
    EXPECT_THROW(
        TranscriptionImportAudioInspector::inspectSynchronously(fixtures.folder() / "missing.wav"),
        PlatformError);
}

// Sets the flags itself, so warnings() is tested apart from any measuring. A channel at exactly
// 0.0001 is inactive, since the comparison is strict.
AudioChannelActivity channel(qint64 index, float rms, bool isClipping = false) {
    return {.index = index,
            .rms = rms,
            .peak = isClipping ? 1.0F : rms,
            .isActive = rms > 0.0001F,
            .isClipping = isClipping};
}

TEST(TranscriptionImportAudioInspectorWarningTests, ThresholdsSitWhereTheyShould) {
    using TranscriptionImportAudioInspector::warnings;
    struct Case {
        const char* name;
        qint64 channelCount;
        QList<AudioChannelActivity> channels;
        double silenceRatio;
        double clippingRatio;
        QList<Warning> expected;
    };
    // The cases come in pairs around each limit. Imbalance starts below a quarter: 0.005 / 0.02 =
    // 0.25 passes, 0.00499 / 0.02 = 0.2495 warns. Silence from 0.25 and clipping from 0.01 include
    // the limit itself, whereas low volume excludes it: 0.0039 warns, 0.004 does not. With three
    // channels, the inactive one is left out of the imbalance check, and the remaining 0.1 / 0.2 =
    // 0.5 is fine.
    const QList<Case> cases = {
        {"quarter level is not an imbalance",
         2,
         {channel(1, 0.02F), channel(2, 0.005F)},
         0.0,
         0.0,
         {Warning::stereoSourceWillBeMixedToMono}},
        {"just below a quarter is",
         2,
         {channel(1, 0.02F), channel(2, 0.00499F)},
         0.0,
         0.0,
         {Warning::stereoSourceWillBeMixedToMono, Warning::channelImbalanceDetected}},
        {"an inactive quiet channel is silent, not imbalanced",
         3,
         {channel(1, 0.2F), channel(2, 0.1F), channel(3, 0.0001F)},
         0.0,
         0.0,
         {Warning::stereoSourceWillBeMixedToMono, Warning::silentChannelDetected}},
        {"all channels silent is no silent channel",
         2,
         {channel(1, 0.0F), channel(2, 0.0F)},
         1.0,
         0.0,
         {Warning::stereoSourceWillBeMixedToMono, Warning::longSilenceDetected}},
        {"silence ratio of exactly a quarter",
         1,
         {channel(1, 0.2F)},
         0.25,
         0.0,
         {Warning::longSilenceDetected}},
        {"silence ratio just below a quarter", 1, {channel(1, 0.2F)}, 0.2499, 0.0, {}},
        {"clipping ratio of one percent",
         1,
         {channel(1, 0.2F)},
         0.0,
         0.01,
         {Warning::clippingDetected}},
        {"clipping ratio below one percent", 1, {channel(1, 0.2F)}, 0.0, 0.0099, {}},
        {"low volume just under the limit",
         1,
         {channel(1, 0.0039F)},
         0.0,
         0.0,
         {Warning::lowVolumeDetected}},
        {"low volume limit itself", 1, {channel(1, 0.004F)}, 0.0, 0.0, {}},
        {"every warning at once",
         2,
         {channel(1, 0.003F, true), channel(2, 0.0F)},
         0.5,
         0.5,
         {Warning::stereoSourceWillBeMixedToMono, Warning::silentChannelDetected,
          Warning::longSilenceDetected, Warning::clippingDetected, Warning::lowVolumeDetected}},
    };
    // The last case expects no imbalance warning: its second channel is inactive, which leaves one
    // active channel and nothing to compare it with.
    for (const Case& example : cases) {
        EXPECT_EQ(warnings(example.channelCount, example.channels, example.silenceRatio,
                           example.clippingRatio),
                  example.expected)
            << example.name;
    }
}

} // namespace
} // namespace velmora
