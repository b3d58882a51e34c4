#pragma once

#include "Support/CommandRunner.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora::test {

// Stereo test signal: a 440 Hz tone of amplitude 0.5 on the left, a 1 kHz
// tone of amplitude 0.2 on the right, so the level shows which channel (or
// mix) came out.
inline const QString stereoTones =
    QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)|0.2*sin(2*PI*1000*t):s=48000:d=%1");
inline const QString monoTone = QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=%1");
inline constexpr double leftLevel = 0.35355339;  // 0.5 / sqrt(2)
inline constexpr double rightLevel = 0.14142136; // 0.2 / sqrt(2)
inline const double mixLevel = std::sqrt(0.25 * 0.25 / 2 + 0.1 * 0.1 / 2);

// Media files made at test time with the ffmpeg command in a temporary
// folder of their own.
class MediaFixtures {
public:
    std::filesystem::path folder() const { return folder_.path().toStdString(); }

    // Runs ffmpeg with the arguments and writes the named file; fails the
    // test when ffmpeg does.
    std::filesystem::path make(const QString& name, const QStringList& arguments) const {
        const std::filesystem::path file = folder() / name.toStdString();
        const auto result = dantrel::test::runCommand(QStringLiteral("ffmpeg"),
                                                      QStringList{"-v", "error", "-y"} + arguments +
                                                          QStringList{QString::fromStdString(file)},
                                                      120'000);
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        return file;
    }

    // The stereo tones for the given seconds, encoded with the arguments.
    std::filesystem::path stereo(const QString& name, double seconds,
                                 const QStringList& encoding) const {
        return make(name, QStringList{"-f", "lavfi", "-i", stereoTones.arg(seconds)} + encoding);
    }

    // The stereo tones under a small moving picture.
    std::filesystem::path movie(const QString& name, double seconds,
                                const QStringList& encoding) const {
        return make(
            name, QStringList{"-f", "lavfi", "-i",
                              QStringLiteral("testsrc=size=64x48:rate=5:duration=%1").arg(seconds),
                              "-f", "lavfi", "-i", stereoTones.arg(seconds), "-shortest"} +
                      encoding);
    }

    // The first fraction of a file's bytes, as a download cut short leaves it.
    std::filesystem::path truncated(const std::filesystem::path& source, const QString& name,
                                    double fraction) const {
        QFile input(QString::fromStdString(source));
        EXPECT_TRUE(input.open(QIODevice::ReadOnly));
        const QByteArray bytes = input.readAll();
        return write(name, bytes.left(qsizetype(double(bytes.size()) * fraction)));
    }

    std::filesystem::path write(const QString& name, const QByteArray& bytes) const {
        const std::filesystem::path file = folder() / name.toStdString();
        QFile output(QString::fromStdString(file));
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(bytes);
        return file;
    }

    // A silent 16-bit mono WAV file of exactly frames frames. Its samples
    // are a hole in the file (zeros, read back as silence), so a two-hour
    // file takes no disk and no memory.
    std::filesystem::path silentWav(const QString& name, std::uint32_t frames,
                                    std::uint32_t sampleRate = 8'000) const {
        const std::filesystem::path file = folder() / name.toStdString();
        const std::uint32_t dataBytes = 2 * frames;
        {
            std::ofstream out(file, std::ios::binary);
            const auto word = [&](std::uint32_t value, int bytes) {
                for (int index = 0; index < bytes; ++index) {
                    out.put(char((value >> (8 * index)) & 0xFF));
                }
            };
            out.write("RIFF", 4);
            word(36 + dataBytes, 4);
            out.write("WAVEfmt ", 8);
            word(16, 4);
            word(1, 2); // integer PCM
            word(1, 2); // one channel
            word(sampleRate, 4);
            word(2 * sampleRate, 4); // bytes per second
            word(2, 2);              // bytes per frame
            word(16, 2);             // bits per sample
            out.write("data", 4);
            word(dataBytes, 4);
        }
        std::filesystem::resize_file(file, 44 + std::uintmax_t(dataBytes));
        return file;
    }

private:
    QTemporaryDir folder_;
};

// The converter's output files in the temporary folder.
inline QStringList convertedFilesLeftBehind() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("velmora_import_*")}, QDir::Files);
}

} // namespace velmora::test
