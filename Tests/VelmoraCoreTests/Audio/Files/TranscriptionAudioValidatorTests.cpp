/*
 * Checks which WAV files are accepted for transcription and which error a refused one gives. The
 * tests write files into the fixture's temporary folder, cut some of them short on disk, and pass
 * the path to inspect or validateForTranscription. Files that can be read but hold too little
 * audio raise TranscriptionAudioValidationError; files that cannot be opened or parsed raise
 * PlatformError, whose domain tells where the failure arose.
 */
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

using dantrel::test::WavAudio;
using dantrel::test::WavSampleFormat;

// Bytes before the first sample in the files written here. Each mono float frame adds 4 more,
// which is how a test works out where to cut.
constexpr std::uintmax_t wavHeaderBytes = 44;

// A recording in the application's own format: mono 32-bit float at 16 kHz.
WavAudio recording(std::size_t frames) {
    return {.sampleRate = 16'000,
            .channelCount = 1,
            .samples = std::vector<float>(frames, 0.25F),
            .sampleFormat = WavSampleFormat::float32};
}

class TranscriptionAudioValidatorTest : public ::testing::Test {
protected:
    std::filesystem::path write(const char* name, const WavAudio& audio) const {
        const auto path = file(name);
        dantrel::test::writeWavFile(path, audio);
        return path;
    }
    std::filesystem::path file(const char* name) const {
        return std::filesystem::path(folder_.path().toStdString()) / name;
    }

    // Fails when nothing is thrown or the error compares unequal. An exception of another type is
    // not caught here and fails the test by escaping to GoogleTest.
    static void expectValidationError(const std::filesystem::path& path,
                                      const TranscriptionAudioValidationError& expected) {
        try {
            TranscriptionAudioValidator::validateForTranscription(
                path, TranscriptionAudioValidator::minimumDurationForTranscription);
            ADD_FAILURE() << "validation passed";
        } catch (const TranscriptionAudioValidationError& error) {
            EXPECT_EQ(error, expected);
        }
    }

    QTemporaryDir folder_;
};

TEST_F(TranscriptionAudioValidatorTest, InspectReadsSizeFramesRateAndDuration) {
    const auto path = write("second.wav", recording(16'000));
    EXPECT_EQ(TranscriptionAudioValidator::inspect(path),
              (TranscriptionAudioMetadata{.fileSizeBytes = 44 + 16'000 * 4,
                                          .frameCount = 16'000,
                                          .sampleRate = 16'000.0,
                                          .durationSeconds = 1.0}));
}

TEST_F(TranscriptionAudioValidatorTest, MinimumLengthIsOneTenthOfASecondInclusive) {
    // At 16 kHz the limit of 0.1 s is 1600 frames, which must still pass, while 1584 frames last
    // 0.099 s and must not.
    const struct {
        const char* name;
        std::size_t frames;
        bool passes;
    } cases[] = {
        {"just over", 1'601, true},
        {"exactly 0.1 s", 1'600, true},
        {"0.099 s", 1'584, false},
        {"one frame", 1, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = write("clip.wav", recording(testCase.frames));
        if (testCase.passes) {
            EXPECT_NO_THROW(TranscriptionAudioValidator::validateForTranscription(
                path, TranscriptionAudioValidator::minimumDurationForTranscription));
        } else {
            expectValidationError(path, TranscriptionAudioValidationError::tooShort(0.1));
        }
    }
}

TEST_F(TranscriptionAudioValidatorTest, TooShortCarriesTheRequiredMinimumNotTheMeasuredLength) {
    // 8000 frames last 0.5 s. The limit of 2.0 s differs from that length and from the usual 0.1
    // s, so the value in the error can only be the argument passed in.
    const auto path = write("half.wav", recording(8'000));
    try {
        TranscriptionAudioValidator::validateForTranscription(path, 2.0);
        FAIL() << "validation passed";
    } catch (const TranscriptionAudioValidationError& error) {
        EXPECT_EQ(error.errorCase(), TranscriptionAudioValidationError::Case::tooShort);
        EXPECT_EQ(error.minimumDuration(), 2.0);
        EXPECT_EQ(error.message(),
                  QString::fromUtf8("Audio too short \xe2\x80\x94 try holding the button longer"));
    }
}

TEST_F(TranscriptionAudioValidatorTest, HeaderOnlyFileHasNoFrames) {
    const auto path = write("empty.wav", recording(0));
    EXPECT_EQ(TranscriptionAudioValidator::inspect(path).frameCount, 0);
    // Zero frames are also shorter than the minimum, so this fixes that an empty recording is
    // reported as noFrames and not as tooShort.
    expectValidationError(path, TranscriptionAudioValidationError::noFrames());
    EXPECT_EQ(TranscriptionAudioValidationError::noFrames().message(),
              "No audio was captured. Check microphone access or your input device, then try "
              "again.");
}

TEST_F(TranscriptionAudioValidatorTest, TruncatedDataCountsOnlyTheFramesOnDisk) {
    const auto path = write("cut.wav", recording(16'000));
    // The header still declares 16000 frames, a full second, but only 1000 remain, or 0.0625 s.
    // Going by the header would let the file pass.
    std::filesystem::resize_file(path, wavHeaderBytes + 1'000 * 4);
    const auto metadata = TranscriptionAudioValidator::inspect(path);
    EXPECT_EQ(metadata.frameCount, 1'000);
    EXPECT_EQ(metadata.fileSizeBytes, 44 + 1'000 * 4);
    expectValidationError(path, TranscriptionAudioValidationError::tooShort(0.1));
}

TEST_F(TranscriptionAudioValidatorTest, UnreadableFilesSurfaceTheirOwnErrors) {
    try {
        TranscriptionAudioValidator::validateForTranscription(file("missing.wav"), 0.1);
        FAIL() << "a missing file passed";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), "POSIX");
        EXPECT_EQ(error.code(), ENOENT);
    }

    const auto cutHeader = write("header.wav", recording(16'000));
    // 20 bytes end just after the RIFF header (12) and the format chunk's identifier and size (8),
    // so no format is left to read.
    std::filesystem::resize_file(cutHeader, 20);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // validator opens the file.
    std::ofstream(file("notes.wav")) << "these are not samples";
    // libsndfile refuses a header without a sample rate rather than report
    // a rate of 0.
    WavAudio noRate = recording(3'200);
    // 3200 frames would last 0.2 s at 16 kHz, so the missing rate, not the length, is what gets
    // this file refused.
    noRate.sampleRate = 0;
    const auto rateless = write("rateless.wav", noRate);
    for (const auto& path : {cutHeader, file("notes.wav"), rateless}) {
        SCOPED_TRACE(path.string());
        try {
            TranscriptionAudioValidator::validateForTranscription(path, 0.1);
            // Unlike FAIL, this does not leave the test, so the remaining files are still tried.
            ADD_FAILURE() << "an unreadable file passed";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.domain(), "libsndfile");
            EXPECT_FALSE(error.description().isEmpty());
        }
    }
}

} // namespace
} // namespace velmora
