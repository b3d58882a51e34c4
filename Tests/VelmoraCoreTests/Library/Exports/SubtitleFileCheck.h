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

// The text of every cue as ffmpeg reads the file, in file order. A SubRip
// file is written back as SubRip, whose markup ffmpeg keeps as it was; a
// WebVTT file is written as ASS, where a tag ffmpeg took for markup would show
// as an override in braces and an escape it decoded as the character.
inline QStringList cueTextsReadByFfmpeg(const QString& subtitles, const QString& suffix) {
    SCOPED_TRACE(suffix.toStdString());
    QStringList texts;
    if (suffix == QStringLiteral("srt")) {
        const QString converted = convertedByFfmpeg(subtitles, suffix, QStringLiteral("srt"));
        // ffmpeg writes each cue as its number, its timing and its lines,
        // and a blank line after it.
        for (const QString& block : converted.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
            const QStringList lines =
                QString(block).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
            if (lines.size() >= 2) {
                texts.append(lines.mid(2).join(QLatin1Char('\n')));
            }
        }
        return texts;
    }
    const QString converted = convertedByFfmpeg(subtitles, suffix, QStringLiteral("ass"));
    const QString dialogue = QStringLiteral("Dialogue: ");
    for (const QString& line : converted.split(QLatin1Char('\n'))) {
        if (!line.startsWith(dialogue)) {
            continue;
        }
        // Nine fields come before the text, which may hold commas itself.
        qsizetype position = 0;
        for (int field = 0; field < 9 && position >= 0; ++field) {
            position = line.indexOf(QLatin1Char(','), position) + 1;
        }
        texts.append(line.mid(position)
                         .remove(QLatin1Char('\r'))
                         .replace(QStringLiteral("\\N"), QStringLiteral("\n")));
    }
    return texts;
}

// Cue texts a reader could take for markup, an escape, a cue number or a
// timing line.
inline QStringList cueTextsLikeSubtitleSyntax() {
    return {QStringLiteral("wait --> go"),
            QStringLiteral("<b>"),
            QStringLiteral("&amp;"),
            QStringLiteral("1"),
            QStringLiteral("00:00:01,000 --> 00:00:02,000"),
            QStringLiteral("said\n2\n00:00:01,000 --> 00:00:02,000\nthen")};
}

// The same texts as ffmpeg reads them from SubRip: a word joiner inside
// each arrow and after each tag's "<" keeps the line text.
inline QStringList cueTextsLikeSubtitleSyntaxInSubRip() {
    return {QStringLiteral("wait --\u2060> go"),
            QStringLiteral("<\u2060b>"),
            QStringLiteral("&amp;"),
            QStringLiteral("1"),
            QStringLiteral("00:00:01,000 --\u2060> 00:00:02,000"),
            QStringLiteral("said\n2\n00:00:01,000 --\u2060> 00:00:02,000\nthen")};
}

} // namespace velmora::test
