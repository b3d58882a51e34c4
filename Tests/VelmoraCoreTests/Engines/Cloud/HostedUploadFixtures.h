/*
 * Helpers for tests of the hosted upload: they make media files with ffmpeg, read back a file's
 * audio properties with ffprobe, hash its contents and list the upload's files in the temporary
 * folder. A test can make an input with HostedUploadFixtures, compare probes or hashes, and check
 * for leftovers at the end. Both tools must be installed.
 */
#pragma once

#include "Support/CommandRunner.h"
#include "VelmoraCoreTests/Audio/Files/MediaFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <filesystem>

namespace velmora::test {

// The temporary files the hosted upload leaves in the temporary folder:
// converted uploads and request bodies.
inline QStringList hostedUploadFilesLeftBehind() {
    // The search covers the whole shared temporary folder, so matching files from another process
    // or an earlier run are listed too.
    return QDir(QDir::tempPath())
        .entryList(
            {QStringLiteral("dantrel_cloud_upload_*"), QStringLiteral("dantrel_cloud_body_*")},
            QDir::Files);
}

// The stream properties ffprobe reports for the file's first audio stream:
// codec_name, profile, sample_rate, channels, duration.
inline QMap<QString, QString> probeAudio(const std::filesystem::path& file) {
    // The nw=1 option drops the section wrappers, leaving plain key=value lines. "a:0" selects the
    // first audio stream, so a file without audio gives an empty map.
    const auto result = dantrel::test::runCommand(
        QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,profile,sample_rate,channels,duration",
                                    "-of", "default=nw=1", QString::fromStdString(file.string())});
    QMap<QString, QString> properties;
    for (const QString& line : result.standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        // This skips lines with no "=" (index -1) or no key (index 0). For "channels=2" the index
        // is 8, giving "channels" and "2".
        if (equals > 0) {
            properties.insert(line.left(equals), line.mid(equals + 1).trimmed());
        }
    }
    return properties;
}

inline QByteArray sha256Of(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file.string()));
    // ASSERT_TRUE cannot be used here, because it returns without a value.
    EXPECT_TRUE(input.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing from the device reads the file in pieces, so a large one need not fit in memory.
    hash.addData(&input);
    return hash.result();
}

// The hosted-upload media: ffmpeg-made WAV, M4A and MP4 files.
class HostedUploadFixtures : public MediaFixtures {
public:
    std::filesystem::path stereoWav(const QString& name, double seconds) const {
        return stereo(name, seconds, {"-c:a", "pcm_s16le"});
    }
    std::filesystem::path shortM4a(const QString& name, double seconds = 1.5) const {
        return stereo(name, seconds, {"-c:a", "aac", "-b:a", "64k"});
    }
    std::filesystem::path movieWithAudio(const QString& name, double seconds) const {
        return movie(name, seconds, {"-c:v", "mpeg4", "-c:a", "aac"});
    }
    // The only input is a generated test picture, so the file has a video stream and no audio
    // stream.
    std::filesystem::path movieWithoutAudio(const QString& name, double seconds) const {
        return make(name, {"-f", "lavfi", "-i",
                           QStringLiteral("testsrc=size=64x48:rate=5:duration=%1").arg(seconds),
                           "-c:v", "mpeg4"});
    }
};

} // namespace velmora::test
