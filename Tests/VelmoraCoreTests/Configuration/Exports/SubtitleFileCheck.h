#pragma once

#include "Support/CommandRunner.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

namespace velmora::test {

// Has ffmpeg read a subtitle file (suffix "srt" or "vtt") and write it again
// in another subtitle format ("srt" or "webvtt"); fails the test when ffmpeg
// refuses the file. Returns what ffmpeg wrote.
inline QString convertedByFfmpeg(const QString& subtitles, const QString& suffix,
                                 const QString& targetFormat) {
    const QString stem = QDir::temp().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString inputPath = stem + QLatin1Char('.') + suffix;
    const QString outputPath = stem + QStringLiteral(".converted");
    QFile input(inputPath);
    if (!input.open(QIODevice::WriteOnly) || input.write(subtitles.toUtf8()) < 0) {
        ADD_FAILURE() << "could not write " << inputPath.toStdString();
        return {};
    }
    input.close();
    const dantrel::test::CommandResult result = dantrel::test::runCommand(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
         QStringLiteral("-i"), inputPath, QStringLiteral("-f"), targetFormat, outputPath});
    EXPECT_EQ(result.exitCode, 0) << "ffmpeg refused the " << suffix.toStdString()
                                  << " file: " << result.standardError.toStdString();
    EXPECT_TRUE(result.standardError.isEmpty()) << result.standardError.toStdString();
    QFile output(outputPath);
    if (!output.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "ffmpeg wrote nothing for the " << suffix.toStdString() << " file";
        return {};
    }
    return QString::fromUtf8(output.readAll());
}

// Has ffmpeg convert a SubRip file to WebVTT or a WebVTT file to SubRip and
// expects the result to hold cueCount cues and every one of texts.
inline void expectFfmpegKeepsEveryCue(const QString& subtitles, const QString& suffix,
                                      qsizetype cueCount, const QStringList& texts) {
    SCOPED_TRACE(suffix.toStdString());
    const QString converted = convertedByFfmpeg(
        subtitles, suffix,
        suffix == QStringLiteral("srt") ? QStringLiteral("webvtt") : QStringLiteral("srt"));
    EXPECT_EQ(converted.count(QStringLiteral("-->")), cueCount) << converted.toStdString();
    for (const QString& text : texts) {
        EXPECT_TRUE(converted.contains(text)) << text.toStdString() << " missing from\n"
                                              << converted.toStdString();
    }
}

} // namespace velmora::test
