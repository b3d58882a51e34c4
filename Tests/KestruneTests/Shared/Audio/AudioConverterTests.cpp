/*
 * Runs AudioConverter on files, PCM buffers, sample buffers and bare sample vectors, and compares
 * the mono result with a reference obtained another way. That reference is the decoder's own
 * output, an ffmpeg run or arithmetic repeated in the test. Where the arithmetic can be repeated,
 * floats are compared exactly; where a codec or a filter is involved, the length and the level of
 * known tones are checked within a tolerance. Shared recordings come from AudioFixtures::shared(),
 * while the AAC comparison writes its own files and needs the ffmpeg tool to run. Failures are
 * checked by exception type and by the full text or domain of the error.
 */
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioConverterError.h"
#include "Kestrune/Shared/Audio/AudioSourceFactory.h"
#include "Kestrune/Shared/Audio/FFmpegAudioDecoder.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::AudioFixtures;

// All samples of a file's first channel at its own rate, straight from the
// decoder.
std::vector<float> decodeFirstChannel(const std::filesystem::path& file) {
    FFmpegAudioDecoder decoder(file);
    decoder.startDecoding();
    // One plane per channel although the first alone is kept, because read is handed a destination
    // for each channel of the file.
    std::vector<std::vector<float>> planes(std::size_t(decoder.channelCount()),
                                           std::vector<float>(4096));
    std::vector<float*> pointers;
    for (std::vector<float>& plane : planes) {
        // These pointers borrow the planes' storage, so planes must not be resized while they are
        // in use.
        pointers.push_back(plane.data());
    }
    std::vector<float> samples;
    // A result of 0 frames ends the loop. Each read writes into the same planes again, so its
    // frames have to be appended before the next call, and a block shorter than 4096 contributes
    // just its own frames.
    while (const std::int64_t frames = decoder.read(pointers, 4096)) {
        samples.insert(samples.end(), planes[0].begin(), planes[0].begin() + frames);
    }
    return samples;
}

// The strength of one frequency in samples at 16 kHz, relative to a full
// sine of amplitude 1.
double toneLevel(const std::vector<float>& samples, double frequency) {
    // Correlates the samples with a cosine and a sine of the wanted frequency and takes the length
    // of the two sums, so the phase of the tone does not matter. A sine of amplitude 0.5 over N
    // samples gives a length near 0.5 * N / 2, which the factor 2 / N turns back into 0.5. For no
    // samples the result is 0 / 0, not a number, and a nearness check on it fails.
    double real = 0;
    double imaginary = 0;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const double phase = 2 * std::numbers::pi * frequency * double(index) / 16000.0;
        real += samples[index] * std::cos(phase);
        imaginary += samples[index] * std::sin(phase);
    }
    return 2 * std::hypot(real, imaginary) / double(samples.size());
}

// The outer vector holds the channels and the inner ones their frames, so {{0.3F, 0.9F}, {0.6F,
// 0.0F}} is two channels of two frames, not two frames listed one after the other.
AudioPCMBuffer channelsBuffer(double sampleRate, const std::vector<std::vector<float>>& channels) {
    std::optional<AudioPCMBuffer> buffer = AudioPCMBuffer::fromChannels(sampleRate, channels);
    EXPECT_TRUE(buffer);
    return std::move(*buffer);
}

TEST(AudioConverterTest, NewConvertersTargetSixteenKilohertzMonoFloat) {
    const AudioConverter converter;
    EXPECT_EQ(converter.targetFormat(), AudioFormat::monoFloat(16000));
    EXPECT_FALSE(converter.debug());
    EXPECT_EQ(converter.logger().category(), "AudioConverter");
    // A rate given to the constructor replaces the 16 kHz default, while the format stays mono
    // float.
    EXPECT_EQ(AudioConverter(24000.0).targetFormat(), AudioFormat::monoFloat(24000));
}

TEST(AudioConverterTest, FilesAtTheTargetRateComeBackUnchanged) {
    const std::vector<float> samples =
        AudioConverter().resampleAudioFile(AudioFixtures::shared().mono16k);
    // Exact equality is possible because a mono file already at 16 kHz needs neither mixing nor
    // filtering; a pass through a resampler would be likely to change the last bits.
    EXPECT_EQ(samples, decodeFirstChannel(AudioFixtures::shared().mono16k));
    EXPECT_EQ(samples.size(), 16000U);
}

TEST(AudioConverterTest, FilesOfEveryKindBecomeSixteenKilohertzMono) {
    struct Case {
        std::string name;
        std::filesystem::path file;
        // Length of the recording, from which the expected count follows: 2.0 seconds become about
        // 32,000 samples at 16 kHz.
        double seconds;
        // Frequencies in Hz that must all be present in the mono result. The stereo file lists
        // two, so losing a channel's tone in the mix would show.
        std::vector<double> tones;
        // Of each tone after averaging the channels.
        double level;
    };
    const AudioFixtures& fixtures = AudioFixtures::shared();
    const std::vector<Case> cases = {
        {"44.1 kHz stereo", fixtures.stereo44k, 2.0, {440, 660}, 0.25},
        {"six channels at 48 kHz", fixtures.sixChannels, 1.0, {300}, 0.5},
        {"eight channels at 96 kHz", fixtures.eightChannels, 1.0, {500}, 0.5},
        // FFmpeg's sine source plays at 1/8.
        {"AAC at 48 kHz", fixtures.m4a48k, 1.0, {440}, 0.125},
        {"MP3", fixtures.mp3, 1.0, {440}, 0.125},
    };
    for (const Case& item : cases) {
        const std::vector<float> samples = AudioConverter().resampleAudioFile(item.file);
        // Encoders add a little padding; never more than a frame's worth.
        EXPECT_NEAR(double(samples.size()), item.seconds * 16000, 1200) << item.name;
        for (const double tone : item.tones) {
            // toneLevel divides by the whole length, so padding lowers the level a little: 1,200
            // silent samples added to 16,000 would turn 0.125 into about 0.116, still within 0.02.
            EXPECT_NEAR(toneLevel(samples, tone), item.level, 0.02) << item.name << " " << tone;
        }
    }
}

// The raw 32-bit float samples of a file ffmpeg wrote.
std::vector<float> rawFloats(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text files.
    std::ifstream input(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(input),
                                  std::istreambuf_iterator<char>()};
    // The division rounds down, so bytes left over after the last whole float are dropped, and the
    // copy below uses this rounded size rather than the file's.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Copying the bytes avoids reading a char array through a float pointer. The files are written
    // as f32le, so the values come out right on a little-endian machine.
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

TEST(AudioConverterTest, StereoAacHasTheSamplesOfFfmpegsBestQualityConversion) {
    const std::filesystem::path folder = test::makeTemporaryFolder("converter-aac");
    const std::filesystem::path m4a = folder / "meeting.m4a";
    const std::filesystem::path reference = folder / "reference.raw";
    // Tones with noise on both channels: every frequency band carries signal.
    test::runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                   "aevalsrc=0.3*sin(2*PI*220*t)+0.05*(random(0)-0.5)|"
                   "0.2*sin(2*PI*3300*t)+0.05*(random(1)-0.5):s=48000:d=20",
                   "-c:a", "aac", "-b:a", "128k", m4a.string()});
    // The reference is decoded from the same AAC file, so the encoder's losses are in both results
    // and the difference that remains comes from mixing and resampling.
    test::runTool({"ffmpeg", "-v", "error", "-y", "-i", m4a.string(), "-af",
                   "aresample=resampler=soxr:precision=28", "-ac", "1", "-ar", "16000", "-f",
                   "f32le", reference.string()});
    const std::vector<float> expected = rawFloats(reference);

    const std::vector<float> inMemory = AudioConverter().resampleAudioFile(m4a);
    const AudioSourceFactory::Result result = AudioSourceFactory().makeDiskBackedSource(m4a, 16000);
    // copySamples writes through a bare pointer, so the vector must have its full size beforehand.
    std::vector<float> diskBacked(std::size_t(result.source.sampleCount()));
    result.source.copySamples(diskBacked.data(), 0, result.source.sampleCount());
    // The samples have been copied out by now, so the temporary file behind the source can go.
    result.source.cleanup();

    // One pass through the same resampler, whichever way the samples go; the
    // converter takes the channels' mean where ffmpeg adds them at 1 / sqrt(2)
    // each.
    EXPECT_EQ(diskBacked, inMemory);
    // The loop below stops at the shorter of the two, so this check keeps a badly cut result from
    // passing on its first few samples.
    ASSERT_NEAR(double(inMemory.size()), double(expected.size()), 2);
    float largest = 0.0F;
    for (std::size_t index = 0; index < std::min(inMemory.size(), expected.size()); ++index) {
        // ffmpeg gives (L + R) / sqrt(2) and the converter (L + R) / 2, so the reference is
        // multiplied by sqrt(2) / 2. With L = 0.3 and R = 0.2 the reference is about 0.3536, and
        // scaled it is 0.25, the mean.
        const float scaled = float(double(expected[index]) * std::numbers::sqrt2 / 2);
        largest = std::max(largest, std::fabs(inMemory[index] - scaled));
    }
    // The largest single difference is judged, not an average, so one bad sample at a block border
    // is enough to fail. 1e-5 is 100 dB below full scale.
    EXPECT_LT(largest, 1e-5F);
    std::filesystem::remove_all(folder);
}

TEST(AudioConverterTest, EmptyAndTruncatedFilesGiveWhatTheyHold) {
    const AudioFixtures& fixtures = AudioFixtures::shared();
    // A file without audio frames is a valid input that gives an empty vector, not an exception.
    EXPECT_TRUE(AudioConverter().resampleAudioFile(fixtures.emptyWav).empty());
    // 10,000 bytes of 16-bit stereo hold about 2,489 frames at 44.1 kHz.
    const std::vector<float> truncated = AudioConverter().resampleAudioFile(fixtures.truncatedWav);
    // Taking away 44 header bytes and dividing by 4 bytes per stereo frame leaves 2,489 frames,
    // which are about 903 samples at 16 kHz.
    EXPECT_NEAR(double(truncated.size()), (10000.0 - 44) / 4 * 16000 / 44100, 20);
}

TEST(AudioConverterTest, FilesThatCannotBeReadFailWithTheDecodersError) {
    const AudioFixtures& fixtures = AudioFixtures::shared();
    // Three ways to fail: a file that is not audio, a container without an audio stream, and a
    // path in an existing folder where no such file is expected.
    for (const std::filesystem::path& file :
         {fixtures.textAsWav, fixtures.videoOnly, fixtures.textAsWav.parent_path() / "none.wav"}) {
        try {
            AudioConverter().resampleAudioFile(file);
            ADD_FAILURE() << file;
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.domain(), "FFmpeg") << file;
            // FFmpeg reports errors as negative numbers. The exact code is left open because it
            // differs between the three files.
            EXPECT_LT(error.code(), 0);
        }
    }
}

TEST(AudioConverterTest, ManyChannelBuffersAreAveragedAndInterpolated) {
    // Three channels, 2 frames at 8 kHz to 16 kHz: m0, (m0 + m1) / 2, m1, m1.
    const std::vector<float> three = AudioConverter().resampleBuffer(
        channelsBuffer(8000, {{0.3F, 0.9F}, {0.6F, 0.0F}, {0.0F, 0.3F}}));
    // The comparison is exact, so the expected value repeats the operations in order: a sum
    // starting at 0, then a product with the reciprocal. Dividing by 3 instead could round
    // differently. Here m0 is about 0.3 and m1 about 0.4.
    const float m0 = (0.0F + 0.3F + 0.6F + 0.0F) * (1.0F / 3.0F);
    const float m1 = (0.0F + 0.9F + 0.0F + 0.3F) * (1.0F / 3.0F);
    ASSERT_EQ(three.size(), 4U);
    EXPECT_EQ(three[0], m0);
    // Output sample i lies at input position i * 8000 / 16000, so sample 1 is at 0.5, halfway
    // between the two means: about 0.35.
    EXPECT_EQ(three[1], 0.5F * m0 + m1 * 0.5F);
    EXPECT_EQ(three[2], m1);
    // Position 1.5 lies past the last frame, so the last mean is held instead of being blended
    // with something beyond the buffer.
    EXPECT_EQ(three[3], m1);

    // Six channels, 48,000 frames at 48 kHz: sample i averages frame 3 i.
    std::vector<std::vector<float>> six(6, std::vector<float>(48000));
    for (std::size_t channel = 0; channel < 6; ++channel) {
        for (std::size_t frame = 0; frame < 48000; ++frame) {
            // The channels all differ, so a channel left out or counted twice changes the sum.
            six[channel][frame] = float(std::sin(double(frame) * 0.001 * double(channel + 1)));
        }
    }
    const std::vector<float> sixteen = AudioConverter().resampleBuffer(channelsBuffer(48000, six));
    ASSERT_EQ(sixteen.size(), 16000U);
    for (std::size_t index = 0; index < sixteen.size(); ++index) {
        float sum = 0.0F;
        for (std::size_t channel = 0; channel < 6; ++channel) {
            // The ratio is exactly 3, so positions fall on whole frames and nothing is
            // interpolated. The last index, 15999, reads frame 47997, inside the 48,000.
            sum += six[channel][3 * index];
        }
        ASSERT_EQ(sixteen[index], sum * (1.0F / 6.0F)) << index;
    }

    // At the target rate: the channel average, not resampled.
    const std::vector<float> average = AudioConverter().resampleBuffer(
        channelsBuffer(16000, std::vector<std::vector<float>>(6, std::vector<float>(100, 0.5F))));
    // Multiples of 0.5 this small are exact in a float, so 0.5F * 6 equals the six additions.
    EXPECT_EQ(average, std::vector<float>(100, 0.5F * 6 * (1.0F / 6.0F)));
}

TEST(AudioConverterTest, OneAndTwoChannelBuffersGoThroughTheResampler) {
    // Already in the target format: copied.
    const std::vector<float> ramp = {0.1F, 0.2F, 0.3F};
    EXPECT_EQ(AudioConverter().resampleBuffer(channelsBuffer(16000, {ramp})), ramp);

    // 16-bit interleaved stereo at 16 kHz: averaged, scaled, not resampled.
    std::optional<AudioPCMBuffer> interleaved =
        AudioPCMBuffer::make({AudioFormat::CommonFormat::int16, 16000, 2, true}, 2);
    ASSERT_TRUE(interleaved);
    interleaved->setFrameLength(2);
    // Two frames of left and right: (16384, 0) and (-32768, -16384). Divided by 32768 they are
    // (0.5, 0) and (-1, -0.5), whose means are 0.25 and -0.75.
    const std::int16_t values[] = {16384, 0, -32768, -16384};
    std::memcpy(interleaved->mutablePlane(0).data(), values, sizeof values);
    EXPECT_EQ(AudioConverter().resampleBuffer(*interleaved), (std::vector<float>{0.25F, -0.75F}));

    // A second of stereo at 44.1 kHz: one second at 16 kHz, tones kept.
    std::vector<std::vector<float>> stereo(2, std::vector<float>(44100));
    for (std::size_t frame = 0; frame < 44100; ++frame) {
        stereo[0][frame] =
            float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(frame) / 44100));
        // Both channels carry the same tone, so averaging leaves its amplitude at 0.5 and the
        // level check below measures the resampling.
        stereo[1][frame] = stereo[0][frame];
    }
    const std::vector<float> resampled =
        AudioConverter().resampleBuffer(channelsBuffer(44100, stereo));
    EXPECT_NEAR(double(resampled.size()), 16000, 2);
    EXPECT_NEAR(toneLevel(resampled, 440), 0.5, 0.01);
}

TEST(AudioConverterTest, BareSamplesAreResampledUnlessEmptyOrAtTheTarget) {
    const AudioConverter converter;
    EXPECT_TRUE(converter.resample({}, 44100).empty());
    const std::vector<float> same = {0.5F, -0.5F};
    EXPECT_EQ(converter.resample(same, 16000), same);
    EXPECT_NEAR(double(converter.resample(std::vector<float>(8000, 0.1F), 8000).size()), 16000, 2);
    // A rate with a fractional part is refused with the converter's own error type.
    EXPECT_THROW(converter.resample(same, 22050.5), AudioConverterError);
    // Samples that are not numbers give a result, not a crash.
    EXPECT_FALSE(converter.resample(std::vector<float>(4410, std::nanf("")), 44100).empty());
}

TEST(AudioConverterTest, SampleBuffersAreExtractedAndAlwaysConverted) {
    const AudioConverter converter;
    const auto bytesOf = [](const std::vector<float>& samples) {
        std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return bytes;
    };
    // The last format field is false, so the channels lie one after the other in the bytes: {0.2,
    // 0.4} and {0.6, 0.0}. Read as interleaved, the first mean would be 0.3 rather than 0.4. The
    // rate is already 16 kHz, yet the two channels must still become one.
    const AudioSampleBuffer stereo{AudioFormat{AudioFormat::CommonFormat::float32, 16000, 2, false},
                                   2, bytesOf({0.2F, 0.4F, 0.6F, 0.0F}), 3.0};
    EXPECT_EQ(converter.resampleSampleBuffer(stereo),
              (std::vector<float>{(0.2F + 0.6F) * 0.5F, (0.4F + 0.0F) * 0.5F}));

    // A count of 0 with no bytes gives a buffer of length 0, unlike the negative count below,
    // which throws.
    const AudioPCMBuffer emptyBuffer =
        AudioConverter::extractAudioPCMBuffer({AudioFormat::monoFloat(16000), 0, {}, 0.0});
    EXPECT_EQ(emptyBuffer.frameLength(), 0);

    struct Case {
        std::string name;
        AudioSampleBuffer buffer;
        std::string message;
    };
    // Each row spoils one thing, so the message shows which check caught it. Four mono floats need
    // 16 bytes and get 8, for example, while the rows with a bad format have enough bytes for
    // their count.
    const std::vector<Case> cases = {
        {"no format",
         {std::nullopt, 2, bytesOf({0, 0}), 0},
         "Sample buffer is missing a valid audio format description."},
        {"unusable format",
         {AudioFormat{AudioFormat::CommonFormat::float32, 0, 1, false}, 2, bytesOf({0, 0}), 0},
         "Failed to create a source audio format description for AudioSampleBuffer."},
        {"fewer bytes than samples",
         {AudioFormat::monoFloat(16000), 4, bytesOf({0, 0}), 0},
         "Failed to copy samples from AudioSampleBuffer (status: -12737)"},
        {"negative count",
         {AudioFormat::monoFloat(16000), -1, {}, 0},
         "Failed to create conversion buffer"},
    };
    for (const Case& item : cases) {
        try {
            converter.resampleSampleBuffer(item.buffer);
            ADD_FAILURE() << item.name;
        } catch (const AudioConverterError& error) {
            EXPECT_EQ(std::string(error.what()), item.message) << item.name;
        }
    }
}

TEST(AudioConverterTest, ErrorTextsAreFixed) {
    EXPECT_STREQ(AudioConverterError::conversionFailed(std::nullopt).what(),
                 "Audio conversion failed: Unknown error");
    EXPECT_STREQ(AudioConverterError::conversionFailed("Invalid argument").what(),
                 "Audio conversion failed: Invalid argument");
    EXPECT_STREQ(AudioConverterError(AudioConverterError::Case::failedToCreateConverter).what(),
                 "Failed to create audio converter");
    // The platform's status is kept as a number as well, so callers need not parse it out of the
    // text.
    EXPECT_EQ(AudioConverterError::sampleBufferCopyFailed(-50).status(), -50);
}

TEST(AudioConverterTest, DebugLinesOnlyWhenAskedFor) {
    // The result needs a name: an unnamed one would be destroyed at the end of this statement,
    // before the conversions run.
    const auto installation = test::RecordingLogSink::install();
    // Without the debug flag this conversion must log nothing under the category, which is why two
    // lines are expected from three calls.
    AudioConverter().resample(std::vector<float>(800, 0.0F), 8000);
    AudioConverter(std::nullopt, true).resample(std::vector<float>(800, 0.0F), 8000);
    // Three channels take the averaging path, which has a debug line of its own.
    AudioConverter(std::nullopt, true)
        .resampleBuffer(channelsBuffer(
            48000, std::vector<std::vector<float>>(3, std::vector<float>(48, 0.0F))));
    const std::vector<std::string> lines = installation.sink().messages("AudioConverter");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].starts_with("Audio conversion: 800 samples → ")) << lines[0];
    // The count before this text is left open because a resampler may give a sample more or less
    // than 1,600. The ratio is the target rate over the source rate, 16000 / 8000.
    EXPECT_NE(lines[0].find(" samples, ratio: 2"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Manual resampling: 3 channels → mono, 48000.0Hz → 16000.0Hz");
}

} // namespace
} // namespace kestrune
