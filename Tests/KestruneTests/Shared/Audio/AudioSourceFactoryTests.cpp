/*
 * Tests the conversion of an audio file into a temporary file of raw float samples that is read
 * back as a source. Results are judged by length, by the size and name of the file, by the log
 * lines and by agreement with AudioConverter's in-memory conversion. The caller owns the temporary
 * file, so the tests call cleanup on each source they get and several then check that no leftovers
 * remain. Failed conversions have to remove their file themselves, since the caller receives no
 * source to clean up.
 */
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioSourceError.h"
#include "Kestrune/Shared/Audio/AudioSourceFactory.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::AudioFixtures;

std::vector<float> allSamples(const AudioSampleSource& source) {
    // The vector gets its full size first, as copySamples writes through a bare pointer.
    std::vector<float> samples(std::size_t(source.sampleCount()));
    source.copySamples(samples.data(), 0, source.sampleCount());
    return samples;
}

TEST(AudioSourceFactoryTest, ConvertsAFileIntoAMappedTemporarySampleFile) {
    // Files left by an earlier test would make the check at the end fail for the wrong reason, so
    // the test stops here if there are some.
    ASSERT_TRUE(test::streamingLeftovers().empty());
    const auto installation = test::RecordingLogSink::install();
    const AudioSourceFactory factory;
    EXPECT_EQ(factory.logger().category(), "AudioSourceFactory");

    const AudioSourceFactory::Result result =
        factory.makeDiskBackedSource(AudioFixtures::shared().stereo44k, 16000);
    // The reference points into result, which therefore has to stay alive for the rest of the
    // test.
    const DiskBackedAudioSampleSource& source = result.source;
    EXPECT_GE(result.loadDuration, 0.0);
    EXPECT_EQ(source.fileURL().parent_path(), std::filesystem::temp_directory_path());
    // The name carries an upper-case version 4 UUID: the third group starts with the version digit
    // 4 and the fourth with 8, 9, A or B. regex_match has to match the whole name, so nothing may
    // come before or after it.
    EXPECT_TRUE(std::regex_match(
        source.fileURL().filename().string(),
        std::regex("kestrune-streaming-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                   "[0-9A-F]{12}\\.raw")));
    EXPECT_NEAR(double(source.sampleCount()), 2 * 16000, 2);
    // The file is samples alone, four bytes each and no header, so its size follows from the
    // count.
    EXPECT_EQ(std::filesystem::file_size(source.fileURL()),
              std::uintmax_t(source.sampleCount()) * 4);

    // The same samples as the in-memory conversion, up to the resampler's
    // rounding between one pass and block-by-block.
    const std::vector<float> inMemory =
        AudioConverter().resampleAudioFile(AudioFixtures::shared().stereo44k);
    const std::vector<float> mapped = allSamples(source);
    // Equal sizes are required before the loop indexes both vectors together.
    ASSERT_EQ(mapped.size(), inMemory.size());
    for (std::size_t index = 0; index < mapped.size(); ++index) {
        ASSERT_NEAR(mapped[index], inMemory[index], 1e-5) << index;
    }

    const std::vector<std::string> lines = installation.sink().messages("AudioSourceFactory");
    ASSERT_FALSE(lines.empty());
    // The first and the last line are fixed, which leaves room for progress lines between them.
    EXPECT_EQ(lines.front(), "Streaming conversion 44100.0Hz×2ch → 16000.0Hz×1ch");
    EXPECT_EQ(lines.back(),
              "Streaming audio total samples=" + std::to_string(source.sampleCount()));

    source.cleanup();
    EXPECT_FALSE(std::filesystem::exists(source.fileURL()));
    // A second cleanup must be harmless, with the file already gone.
    source.cleanup();
    EXPECT_TRUE(test::streamingLeftovers().empty());
}

TEST(AudioSourceFactoryTest, AnEmptyFileGivesAnEmptySourceWithoutWarning) {
    const auto installation = test::RecordingLogSink::install();
    const AudioSourceFactory::Result result =
        AudioSourceFactory().makeDiskBackedSource(AudioFixtures::shared().emptyWav, 16000);
    EXPECT_EQ(result.source.sampleCount(), 0);
    // The file is created even when there is nothing to write, so cleanup has something to remove
    // here as well.
    EXPECT_EQ(std::filesystem::file_size(result.source.fileURL()), 0U);
    // Looks at the entries of all categories the sink recorded, not just the factory's.
    for (const test::RecordedLogEntry& entry : installation.sink().entries()) {
        EXPECT_LT(entry.level, LogLevel::warning) << entry.message;
    }
    result.source.cleanup();
}

TEST(AudioSourceFactoryTest, OtherRatesAndFormatsConvertToo) {
    const AudioFixtures& fixtures = AudioFixtures::shared();
    struct Case {
        std::filesystem::path file;
        int rate;
        double seconds;
    };
    for (const Case& item :
         {Case{fixtures.eightChannels, 16000, 1.0}, Case{fixtures.m4a48k, 24000, 1.0},
          Case{fixtures.mono16k, 16000, 1.0}, Case{fixtures.mp3, 8000, 1.0}}) {
        const AudioSourceFactory::Result result =
            AudioSourceFactory().makeDiskBackedSource(item.file, item.rate);
        // The tolerance is 80 ms at the target rate, 1,280 samples at 16 kHz and 640 at 8 kHz,
        // which leaves room for the padding of the AAC and MP3 files.
        EXPECT_NEAR(double(result.source.sampleCount()), item.seconds * item.rate, 0.08 * item.rate)
            << item.file;
        result.source.cleanup();
    }
    EXPECT_TRUE(test::streamingLeftovers().empty());
}

TEST(AudioSourceFactoryTest, FailuresAreProcessingErrorsAndLeaveNoTemporaryFile) {
    const AudioFixtures& fixtures = AudioFixtures::shared();
    struct Case {
        std::string name;
        std::filesystem::path file;
        int rate;
        // Compared as a prefix, because what follows the colon depends on the failure underneath.
        std::string messageStart;
    };
    // The first three rows fail on the input file. In the last one the file is good and the target
    // rate of 0 is refused when the converter is created, so the message describes the source
    // format.
    const std::vector<Case> cases = {
        {"missing file", fixtures.mono16k.parent_path() / "none.wav", 16000,
         "Streaming audio source creation failed: "},
        {"text named .wav", fixtures.textAsWav, 16000, "Streaming audio source creation failed: "},
        {"video without audio", fixtures.videoOnly, 16000,
         "Streaming audio source creation failed: "},
        {"no usable target rate", fixtures.mono16k, 0,
         "Unsupported audio format <AudioFormat 16000.0 Hz, 1 ch, float32, deinterleaved>; "
         "failed to create converter"},
    };
    for (const Case& item : cases) {
        const auto installation = test::RecordingLogSink::install();
        try {
            AudioSourceFactory().makeDiskBackedSource(item.file, item.rate);
            ADD_FAILURE() << item.name;
        } catch (const AudioSourceError& error) {
            EXPECT_TRUE(error.message().starts_with(item.messageStart))
                << item.name << ": " << error.message();
            // what() adds a fixed prefix to message(), so either can be derived from the other.
            EXPECT_EQ(std::string(error.what()), "Processing failed: " + error.message());
        }
        // Checked inside the loop, so the output names the case that left a file behind.
        EXPECT_TRUE(test::streamingLeftovers().empty()) << item.name;
    }
}

TEST(AudioSourceFactoryTest, ATruncatedFileGivesWhatItHolds) {
    const AudioSourceFactory::Result result =
        AudioSourceFactory().makeDiskBackedSource(AudioFixtures::shared().truncatedWav, 16000);
    // The same estimate as for the in-memory conversion: 2,489 frames at 44.1 kHz give about 903
    // samples.
    EXPECT_NEAR(double(result.source.sampleCount()), (10000.0 - 44) / 4 * 16000 / 44100, 20);
    result.source.cleanup();
    EXPECT_TRUE(test::streamingLeftovers().empty());
}

TEST(AudioSourceFactoryTest, AllocationErrorTextsNameTheBuffer) {
    // The buffer's name is passed with a capital and appears in lower case in the message.
    EXPECT_EQ(AudioSourceError::failedToAllocateBuffer("Input", 16384).message(),
              "Failed to allocate input buffer (16384 frames)");
    EXPECT_STREQ(AudioSourceError::failedToAllocateBuffer("Output", 5945).what(),
                 "Processing failed: Failed to allocate output buffer (5945 frames)");
}

} // namespace
} // namespace kestrune
