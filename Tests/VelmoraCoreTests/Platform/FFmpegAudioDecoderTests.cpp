/*
 * Checks the program's audio decoder and resampler against the package they wrap. The decoder is
 * given a path with no file and then a file with no audio in it, and both must throw PlatformError
 * from the constructor. The resampler is fed the same samples as the package's own, and the two
 * outputs must be equal.
 */
#include "Kestrune/Shared/Audio/AudioSampleRateConverter.h"
#include "VelmoraCore/Audio/Files/AudioSampleRateConverter.h"
#include "VelmoraCore/Platform/Audio/FFmpegAudioDecoder.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace velmora {
namespace {

// The program's decoder and resampler are the package's, behind the
// program's error type: failures keep their domain, code and text.
TEST(FFmpegAudioDecoderTest, PackageFailuresArriveAsPlatformErrors) {
    const std::filesystem::path missing =
        std::filesystem::path(QDir::tempPath().toStdString()) / "no-such-recording.wav";
    try {
        FFmpegAudioDecoder decoder(missing);
        ADD_FAILURE() << "opened a missing file";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("FFmpeg"));
        // FFmpeg reports system errors as negated errno values, so the code keeps its minus sign.
        EXPECT_EQ(error.code(), -ENOENT);
        EXPECT_EQ(error.description(), QStringLiteral("No such file or directory"));
    }

    const std::filesystem::path text =
        std::filesystem::path(QDir::tempPath().toStdString()) / "words.wav";
    QFile file(QString::fromStdString(text.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio at all\n");
    // Closing flushes the text to disk before the decoder opens the file by its path.
    file.close();
    EXPECT_THROW(FFmpegAudioDecoder{text}, PlatformError);
    std::filesystem::remove(text);
}

TEST(FFmpegAudioDecoderTest, TheResamplerIsThePackagesAtStandardQuality) {
    std::vector<float> input(4800);
    for (std::size_t index = 0; index < input.size(); ++index) {
        input[index] = float(std::sin(double(index) * 0.05));
    }
    const auto program = AudioSampleRateConverter::make(48000, 16000);
    const auto package = kestrune::AudioSampleRateConverter::make(48000, 16000);
    ASSERT_TRUE(program && package);
    EXPECT_EQ(program->inputSampleRate(), 48000);
    EXPECT_EQ(program->outputSampleRate(), 16000);
    // The buffers start at the capacity each converter asks for, then shrink to the count convert
    // returns. Without that shrink, unused zeros at the end would take part in the comparison.
    std::vector<float> fromProgram(std::size_t(program->outputCapacity(4800)));
    std::vector<float> fromPackage(std::size_t(package->outputCapacity(4800)));
    fromProgram.resize(std::size_t(program->convert(input, fromProgram)));
    fromPackage.resize(std::size_t(package->convert(input, fromPackage)));
    EXPECT_EQ(fromProgram, fromPackage);
    EXPECT_FALSE(AudioSampleRateConverter::make(0, 16000));
}

} // namespace
} // namespace velmora
