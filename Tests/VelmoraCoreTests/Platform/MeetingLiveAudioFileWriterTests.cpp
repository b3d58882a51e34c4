/*
 * Drives the live audio file writer with numbered frames in a temporary folder, then reads the
 * resulting WAVE file back and compares. Each sample's value tells its frame and channel, so a
 * comparison shows which samples were kept and in what order. The first append that brings frames
 * makes the file and settles its rate and channels; later buffers have to match until close. The
 * other tests cover what must not reach the file: empty buffers, changed formats, partial frames
 * and appends after close. One test copies the file while the writer is still open to see how much
 * of it can already be read.
 */
#include "VelmoraCore/Platform/Audio/MeetingLiveAudioFileWriter.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Interleaved frames whose sample for channel c of frame f is f + c / 10.
MeetingLiveAudioBuffer numberedFrames(MeetingLiveAudioFormat format, std::size_t frames,
                                      std::size_t firstFrame = 0) {
    // A format with 0 channels still gets one sample per frame, so the {22050, 0} case has audio
    // to write, while the buffer goes out with its count of 0 unchanged.
    const std::size_t channels = format.channelCount == 0 ? 1 : format.channelCount;
    MeetingLiveAudioBuffer buffer{.format = format, .interleavedSamples = {}};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t channel = 0; channel < channels; ++channel) {
            buffer.interleavedSamples.push_back(float(firstFrame + frame) + float(channel) / 10.0F);
        }
    }
    return buffer;
}

// The WAVE format tag of the file's "fmt " chunk (3: IEEE float).
int formatTag(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // The tag is the two bytes at offset 20, after the 12-byte RIFF header and the 8-byte head of
    // a "fmt " chunk that comes first. If the file is shorter, the zeroed bytes stay and the tag
    // reads 0, which fails the comparison with 3.
    char header[22] = {};
    stream.read(header, sizeof header);
    std::uint16_t tag = 0;
    std::memcpy(&tag, header + 20, sizeof tag);
    return tag;
}

// The folder lives as long as the fixture. Writers are locals of the test bodies, so they are gone
// before the folder is removed.
class MeetingLiveAudioFileWriterTest : public testing::Test {
protected:
    fs::path file(const char* name) const { return fs::path(folder_.path().toStdString()) / name; }

    QTemporaryDir folder_;
};

TEST_F(MeetingLiveAudioFileWriterTest, FirstBufferFixesRateAndAtMostTwoChannels) {
    struct Case {
        const char* name;
        MeetingLiveAudioFormat source;
        int fileRate;
        int fileChannels;
        // Channel c of frame f in the file.
        std::vector<float> firstFrames;
    };
    const std::vector<Case> cases = {
        {"44.1 kHz mono", {44100, 1}, 44100, 1, {0.0F, 1.0F}},
        {"48 kHz stereo", {48000, 2}, 48000, 2, {0.0F, 0.1F, 1.0F, 1.1F}},
        {"five channels keep the first two", {16000, 5}, 16000, 2, {0.0F, 0.1F, 1.0F, 1.1F}},
        {"no rate is 48 kHz", {0, 1}, 48000, 1, {0.0F, 1.0F}},
        {"no channels is one", {22050, 0}, 22050, 1, {0.0F, 1.0F}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // All cases share this path, so each new writer has to replace the previous case's file.
        // Audio left over from it would break the sample count below.
        const fs::path path = file("track.wav");
        MeetingLiveAudioFileWriter writer(path);
        writer.append(numberedFrames(example.source, 300));
        // The numbering goes on at 300, so the file should hold frames 0 to 499 without a gap or a
        // repeat between the two buffers.
        writer.append(numberedFrames(example.source, 200, 300));
        writer.close();

        const test::Recording recording = test::readRecording(path);
        EXPECT_EQ(recording.sampleRate, example.fileRate);
        EXPECT_EQ(recording.channelCount, example.fileChannels);
        // Must be an ASSERT: the range built below reads up to four samples from the start and
        // would run past the end of a file that is too short. For the five-channel source the
        // count is 500 * 2 = 1000, not 2500.
        ASSERT_EQ(recording.samples.size(), std::size_t(500 * example.fileChannels));
        EXPECT_EQ(std::vector<float>(recording.samples.begin(),
                                     recording.samples.begin() +
                                         std::ptrdiff_t(example.firstFrames.size())),
                  example.firstFrames);
        // The last frame of the second buffer, first channel.
        EXPECT_EQ(recording.samples[std::size_t(499 * example.fileChannels)], 499.0F);
        EXPECT_EQ(formatTag(path), 3);
    }
}

TEST_F(MeetingLiveAudioFileWriterTest, EmptyBuffersMakeNoFileEvenFirst) {
    const fs::path path = file("silent.wav");
    MeetingLiveAudioFileWriter writer(path);
    // The existence check comes before any close, so it shows that the append itself made no file.
    writer.append({.format = {48000, 2}, .interleavedSamples = {}});
    EXPECT_FALSE(fs::exists(path));

    // The first buffer with frames decides the format, not the empty one.
    writer.append(numberedFrames({44100, 1}, 10));
    // An empty buffer in another format is not a format change: the append must not throw, and the
    // file keeps its 44100 Hz.
    writer.append({.format = {48000, 2}, .interleavedSamples = {}});
    writer.close();
    EXPECT_EQ(test::readRecording(path).sampleRate, 44100);

    const fs::path never = file("never.wav");
    MeetingLiveAudioFileWriter unused(never);
    unused.close();
    EXPECT_FALSE(fs::exists(never));
}

TEST_F(MeetingLiveAudioFileWriterTest, FormatChangeMidCaptureFailsAndKeepsWhatWasWritten) {
    const fs::path path = file("changed.wav");
    MeetingLiveAudioFileWriter writer(path);
    writer.append(numberedFrames({48000, 1}, 480));
    // The first format differs in rate alone, the second in channel count alone. The second append
    // also shows that the writer goes on refusing after it has thrown once.
    for (const MeetingLiveAudioFormat changed :
         {MeetingLiveAudioFormat{44100, 1}, MeetingLiveAudioFormat{48000, 2}}) {
        try {
            writer.append(numberedFrames(changed, 480));
            ADD_FAILURE() << "a changed format was accepted";
        } catch (const PulseMeetingLiveCaptureError& error) {
            EXPECT_EQ(error.errorCase(),
                      PulseMeetingLiveCaptureError::Case::failedToNormalizeAudio);
            EXPECT_STREQ(error.what(),
                         "Dantrel couldn't normalize live meeting audio into a stable "
                         "recording format. The live source format changed "
                         "mid-capture.");
        }
    }
    writer.close();
    // Just the 480 mono samples of the first buffer: neither refused buffer left a part of itself
    // behind, and close still finished the file.
    EXPECT_EQ(test::readRecording(path).samples.size(), 480U);
}

TEST_F(MeetingLiveAudioFileWriterTest, PartialFrameIsAnInvalidSample) {
    MeetingLiveAudioFileWriter writer(file("partial.wav"));
    try {
        // Three samples for two channels make one and a half frames.
        writer.append({.format = {48000, 2}, .interleavedSamples = {0.1F, 0.2F, 0.3F}});
        ADD_FAILURE() << "a partial frame was accepted";
    } catch (const PulseMeetingLiveCaptureError& error) {
        EXPECT_EQ(error.message(), "Dantrel received an invalid live audio sample.");
    }
}

TEST_F(MeetingLiveAudioFileWriterTest, FileThatCannotBeMadeFailsWithThePlatformError) {
    // The writer is made outside EXPECT_THROW, so the missing parent folder may show up in the
    // first append but not in the constructor.
    MeetingLiveAudioFileWriter writer(file("missing-folder/track.wav"));
    EXPECT_THROW(writer.append(numberedFrames({48000, 1}, 10)), PlatformError);
}

// A copy taken while the writer is still open stands for what a killed
// program leaves behind: its header already counts all but the last quarter
// second.
TEST_F(MeetingLiveAudioFileWriterTest, OpenFileReadsUpToTheLastQuarterSecond) {
    const fs::path path = file("open.wav");
    const fs::path snapshot = file("snapshot.wav");
    MeetingLiveAudioFileWriter writer(path);
    constexpr std::size_t bufferFrames = 480; // 10 ms at 48 kHz
    // 150 buffers of 480 frames are 72000 frames, or 1.5 s at 48 kHz. The copy may therefore read
    // as anything from 1.25 s to 1.5 s.
    for (std::size_t buffer = 0; buffer < 150; ++buffer) {
        writer.append(numberedFrames({48000, 2}, bufferFrames, buffer * bufferFrames));
    }
    fs::copy_file(path, snapshot);

    const test::Recording recording = test::readRecording(snapshot);
    // Samples are counted over both channels, hence the division by 2 before the one by the rate.
    const double seconds = double(recording.samples.size()) / 2.0 / 48000.0;
    EXPECT_GE(seconds, 1.5 - 0.25);
    EXPECT_LE(seconds, 1.5);
    writer.close();
    EXPECT_EQ(test::readRecording(path).samples.size(), 150U * bufferFrames * 2U);
}

TEST_F(MeetingLiveAudioFileWriterTest, ClosedWriterNeverReopens) {
    const fs::path path = file("closed.wav");
    MeetingLiveAudioFileWriter writer(path);
    writer.append(numberedFrames({48000, 1}, 100));
    writer.close();
    // Dropped without an exception, which would fail the test. The count stays 100 rather than
    // 200, and the finished file is not started over.
    writer.append(numberedFrames({48000, 1}, 100));
    EXPECT_EQ(test::readRecording(path).samples.size(), 100U);
}

} // namespace
} // namespace velmora
