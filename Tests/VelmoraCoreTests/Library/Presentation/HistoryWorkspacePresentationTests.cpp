/*
 * Checks the wording of the history workspace: import progress, durations, the original text of a
 * rewrite, accessible names and deletion prompts. The labels differ in how they treat fractions:
 * import time and formatDuration cut them off, while the detail duration rounds to whole seconds
 * first. The record tests build a TranscriptionRecord and compare the strings derived from its
 * text, raw text and enhancement flag.
 */
#include "VelmoraCore/Library/Presentation/HistoryWorkspacePresentation.h"
#include "VelmoraCore/Presentation/FormatDuration.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

namespace Presentation = HistoryWorkspacePresentation;

TEST(HistoryWorkspacePresentationTest, ImportElapsedLabelCountsWholeMinutesOnly) {
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc());
    // Minutes are cut, not rounded, and never turn into hours: 119 s is 1 min and 4500 s is 75
    // min. An end before the start, as after a clock change, reads as under 1 min and not as a
    // negative number.
    const std::pair<qint64, const char*> cases[] = {
        {0, "under 1 min"}, {59, "under 1 min"},  {60, "1 min"},
        {119, "1 min"},     {120, "2 min"},       {3600, "60 min"},
        {4500, "75 min"},   {-30, "under 1 min"}, {-600, "under 1 min"},
    };
    for (const auto& [seconds, label] : cases) {
        EXPECT_EQ(Presentation::importElapsedLabel(start, start.addSecs(seconds)),
                  QString::fromLatin1(label))
            << seconds;
    }
    // One millisecond short of a minute must not round up.
    EXPECT_EQ(Presentation::importElapsedLabel(start, start.addMSecs(59999)),
              QStringLiteral("under 1 min"));
    EXPECT_EQ(
        Presentation::importDetail(QStringLiteral("Transcribing audio."), QStringLiteral("2 min")),
        QStringLiteral("Transcribing audio. Elapsed: 2 min. The transcript or retryable "
                       "failure will appear here."));
    EXPECT_EQ(Presentation::importTitle(QStringLiteral("call.m4a")),
              QStringLiteral("Importing call.m4a to Transcripts"));
}

TEST(HistoryWorkspacePresentationTest, DetailDurationRoundsHalvesAwayAndNeverFails) {
    // Rounding comes before the split into minutes and seconds. 59.5 becomes 60 and so "1m 0s";
    // splitting first could yield "0m 60s". 3725 is 62 * 60 + 5, with no hours part. NaN, the
    // infinities and a value too large for an integer read as "0s".
    const std::pair<double, const char*> cases[] = {
        {0.4, "0s"},
        {42, "42s"},
        {59.4, "59s"},
        {59.5, "1m 0s"},
        {75, "1m 15s"},
        {3600, "60m 0s"},
        {3725, "62m 5s"},
        {std::numeric_limits<double>::quiet_NaN(), "0s"},
        {std::numeric_limits<double>::infinity(), "0s"},
        {-std::numeric_limits<double>::infinity(), "0s"},
        {1e300, "0s"},
    };
    for (const auto& [seconds, label] : cases) {
        EXPECT_EQ(Presentation::detailDurationLabel(seconds), QString::fromLatin1(label))
            << seconds;
    }
}

TEST(HistoryWorkspacePresentationTest, FormatDurationReadsSecondsMinutesOrHours) {
    // Seconds and minutes are cut towards zero, so 59.9 stays "59s" and -5.5 gives "-5s". From
    // 3600 on the label shows hours with one decimal: 5400 / 3600 is "1.5h", and 90000 gives
    // "25.0h" as there is no unit for days.
    const std::pair<double, const char*> cases[] = {
        {0, "0s"},      {59.9, "59s"},  {60, "1m"},       {119.9, "1m"}, {3599, "59m"},
        {3600, "1.0h"}, {5400, "1.5h"}, {90000, "25.0h"}, {-5.5, "-5s"},
    };
    for (const auto& [seconds, label] : cases) {
        EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(label)) << seconds;
    }
    // Neither comparison holds for NaN, so it reads as hours and does not fail.
    EXPECT_TRUE(formatDuration(std::numeric_limits<double>::quiet_NaN()).endsWith('h'));
}

TEST(HistoryWorkspacePresentationTest, OriginalTranscriptionOnlyForARewriteThatChangedText) {
    TranscriptionRecord record = TranscriptionRecord::make(
        QStringLiteral("Hello there."), QStringLiteral("hello there"), std::nullopt, 1,
        QStringLiteral("Whisper"), std::nullopt, std::nullopt, TranscriptQualityState::good,
        std::nullopt, std::nullopt, std::nullopt, true, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(Presentation::originalTranscription(record), QStringLiteral("hello there"));

    // A trailing space is the sole difference from the final text, and it is enough for the
    // original to be offered.
    record.rawText = QStringLiteral("Hello there. ");
    EXPECT_EQ(Presentation::originalTranscription(record), QStringLiteral("Hello there. "))
        << "the comparison is exact";
    record.rawText = QStringLiteral("Hello there.");
    EXPECT_EQ(Presentation::originalTranscription(record), std::nullopt);
    // An empty raw text offers no original, although it differs from the text and the record is
    // still marked as enhanced.
    record.rawText = QString();
    EXPECT_EQ(Presentation::originalTranscription(record), std::nullopt);
    // The raw text differs again here, so the cleared flag alone must suppress the original.
    record.rawText = QStringLiteral("hello there");
    record.isAIEnhanced = false;
    EXPECT_EQ(Presentation::originalTranscription(record), std::nullopt);
}

TEST(HistoryWorkspacePresentationTest, RowAccessibleNameKeepsFiftyUserPerceivedCharacters) {
    // Each "e" plus a combining acute accent is one character of two units.
    QString accented;
    for (int index = 0; index < 60; ++index) {
        accented += QStringLiteral("e\u0301");
    }
    const QString name = Presentation::rowAccessibleName(accented);
    // The 60 characters take 120 UTF-16 units, and 50 of them take 100. Cutting at 50 units would
    // keep just 25 characters. Nothing is appended to mark the cut.
    EXPECT_EQ(name, QStringLiteral("Transcription: ") + accented.left(100));
    EXPECT_EQ(Presentation::rowAccessibleName(QStringLiteral("Short")),
              QStringLiteral("Transcription: Short"));
}

TEST(HistoryWorkspacePresentationTest, CountsTakeTheSingularForOneAndHaveNoGrouping) {
    TranscriptionRecord record = TranscriptionRecord::make(
        QStringLiteral("One"), std::nullopt, std::nullopt, 1, QStringLiteral("Parakeet"),
        std::nullopt, std::nullopt, TranscriptQualityState::good, std::nullopt, std::nullopt,
        std::nullopt, false, QDateTime::currentDateTimeUtc());
    // The word count comes from the text "One". The row joins count and model with a middle dot,
    // the hint with a comma.
    EXPECT_EQ(Presentation::rowContextSummary(record), QStringLiteral("1 word \u00B7 Parakeet"));
    EXPECT_EQ(Presentation::rowAccessibleHint(record),
              QStringLiteral("Click to select. 1 word, Parakeet"));
    EXPECT_EQ(Presentation::deleteAllMessage(1),
              QStringLiteral("This will permanently remove all 1 transcription. This action "
                             "cannot be undone."));
    // The number is written as bare digits, without thousands separators.
    EXPECT_EQ(Presentation::deleteAllMessage(1234567),
              QStringLiteral("This will permanently remove all 1234567 transcriptions. This "
                             "action cannot be undone."));
}

} // namespace
} // namespace velmora
