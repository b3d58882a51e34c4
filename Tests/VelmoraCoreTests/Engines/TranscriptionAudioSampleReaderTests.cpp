/*
 * Checks how a recorded file becomes the mono float samples that transcription works on. Each test
 * builds audio in memory, writes it as a WAV file into a temporary folder, reads it back and
 * compares the two. The reader keeps the first channel and the file's own sample rate, so nothing
 * is mixed or resampled. Unusable recordings are expected to fail with a message for the user,
 * while a file that cannot be opened keeps its own kind of error.
 */
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace velmora {
namespace {

using dantrel::test::WavAudio;
using dantrel::test::WavSampleFormat;

// A ramp that differs per channel, so a test sees which channel arrived.
WavAudio ramp(int sampleRate, int channels, std::size_t frames, WavSampleFormat format) {
    WavAudio audio{.sampleRate = sampleRate, .channelCount = channels, .sampleFormat = format};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // Values repeat after 1,000 frames and stay between 0 and 0.999. Other channels carry
            // the negative, so mixing two channels would give silence and picking the wrong one
            // would flip the sign.
            const float value = static_cast<float>(frame % 1000) / 1000.0F;
            audio.samples.push_back(channel == 0 ? value : -value);
        }
    }
    return audio;
}

std::vector<float> firstChannel(const WavAudio& audio) {
    std::vector<float> samples;
    // Samples are interleaved by frame, so stepping by the channel count lands on the first
    // channel each time. A count of zero would never advance.
    for (std::size_t i = 0; i < audio.samples.size();
         i += static_cast<std::size_t>(audio.channelCount)) {
        samples.push_back(audio.samples[i]);
    }
    return samples;
}

class TranscriptionAudioSampleReaderTest : public ::testing::Test {
protected:
    std::filesystem::path write(const WavAudio& audio) const {
        // The file name is fixed, so a second call within a test refers to the same file, and a
        // path from an earlier call then leads to the newer audio.
        const auto path = std::filesystem::path(folder_.path().toStdString()) / "audio.wav";
        dantrel::test::writeWavFile(path, audio);
        return path;
    }

    // Compares the whole error, message included. An exception of another type is not caught here
    // and fails the test by itself.
    static void expectFailure(const std::filesystem::path& path, const QString& message) {
        try {
            TranscriptionAudioSampleReader::readMonoSamples(path);
            ADD_FAILURE() << "reading succeeded";
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error, TranscriptionError::transcriptionFailed(message));
        }
    }

    QTemporaryDir folder_;
};

TEST_F(TranscriptionAudioSampleReaderTest, CanonicalRecordingIsReadUnchanged) {
    const WavAudio audio = ramp(16'000, 1, 24'000, WavSampleFormat::float32);
    EXPECT_EQ(TranscriptionAudioSampleReader::readMonoSamples(write(audio)),
              (TranscriptionAudioSampleBuffer{.samples = audio.samples, .sampleRate = 16'000.0}));
}

TEST_F(TranscriptionAudioSampleReaderTest, StereoFileYieldsTheLeftChannelAtItsOwnRate) {
    // Two seconds: more frames than one read block, so the copy spans blocks.
    const WavAudio audio = ramp(44'100, 2, 88'200, WavSampleFormat::float32);
    const auto buffer = TranscriptionAudioSampleReader::readMonoSamples(write(audio));
    EXPECT_EQ(buffer.sampleRate, 44'100.0);
    EXPECT_EQ(buffer.samples, firstChannel(audio));
}

TEST_F(TranscriptionAudioSampleReaderTest, IntegerSamplesArriveAsFloatsInRange) {
    const WavAudio audio = ramp(16'000, 1, 4'000, WavSampleFormat::pcm16);
    const auto buffer = TranscriptionAudioSampleReader::readMonoSamples(write(audio));
    ASSERT_EQ(buffer.samples.size(), audio.samples.size());
    for (std::size_t i = 0; i < audio.samples.size(); i += 97) {
        // The tolerance is two steps of 16-bit audio, 2 / 32,768, which leaves room for rounding
        // when writing and scaling when reading. The stride of 97 samples different points of the
        // ramp without checking all 4,000.
        EXPECT_NEAR(buffer.samples[i], audio.samples[i], 1.0 / 16'384);
    }
}

TEST_F(TranscriptionAudioSampleReaderTest, ShortAndEmptyFilesFailWithTheValidationText) {
    expectFailure(write(ramp(16'000, 1, 0, WavSampleFormat::float32)),
                  "No audio was captured. Check microphone access or your input device, then try "
                  "again.");
    // At 16,000 Hz, 1,584 frames last 99 ms and are refused, while the 1,600 frames below last
    // exactly 100 ms and are accepted. An empty file gets a message of its own instead of the one
    // about length.
    expectFailure(write(ramp(16'000, 1, 1'584, WavSampleFormat::float32)),
                  QString::fromUtf8("Audio too short \xe2\x80\x94 try holding the button longer"));
    EXPECT_EQ(TranscriptionAudioSampleReader::readMonoSamples(
                  write(ramp(16'000, 1, 1'600, WavSampleFormat::float32)))
                  .samples.size(),
              1'600U);
}

TEST_F(TranscriptionAudioSampleReaderTest, TruncatedFileYieldsTheFramesItHolds) {
    const WavAudio audio = ramp(16'000, 1, 16'000, WavSampleFormat::float32);
    const auto path = write(audio);
    // Keeps a 44-byte header, 3,000 whole four-byte samples and half of another. The header still
    // announces 16,000 frames, so the reader has to go by the data present and drop the incomplete
    // sample.
    std::filesystem::resize_file(path, 44 + 3'000 * 4 + 2);
    const auto buffer = TranscriptionAudioSampleReader::readMonoSamples(path);
    EXPECT_EQ(buffer.samples,
              std::vector<float>(audio.samples.begin(), audio.samples.begin() + 3'000));
}

TEST_F(TranscriptionAudioSampleReaderTest, MissingFileKeepsTheFileSystemError) {
    EXPECT_THROW(TranscriptionAudioSampleReader::readMonoSamples(
                     std::filesystem::path(folder_.path().toStdString()) / "missing.wav"),
                 PlatformError);
}

} // namespace
} // namespace velmora
