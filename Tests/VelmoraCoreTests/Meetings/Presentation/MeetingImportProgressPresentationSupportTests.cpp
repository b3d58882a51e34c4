/*
 * Checks what the user reads while a meeting file is being imported: title, detail, symbol and
 * stale flag, plus the placeholder shown in place of the transcript. The current time is an
 * argument, so each test fixes it and moves the start back by a chosen number of seconds. Elapsed
 * time drives both the label and the switch to the stale wording at ten minutes. Cancelling
 * overrides stage and staleness, and a missing start leaves out the elapsed time.
 */
#include "VelmoraCore/Meetings/Presentation/MeetingImportProgressPresentationSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

// Converts to whole milliseconds, so fractions such as 0.4 s survive as 400 ms. A negative
// argument puts the start after now, as when a clock has been set back.
QDateTime secondsAgo(double seconds) {
    return now.addMSecs(-qint64(seconds * 1000.0));
}

// Only the elapsed time varies here; title and stage are fixed and the import is not being
// cancelled.
QString detailFor(double elapsedSeconds) {
    return MeetingImportProgressPresentationSupport::presentation(
               QStringLiteral("Weekly sync"), QStringLiteral("Transcribing"),
               secondsAgo(elapsedSeconds), now, false)
        .detail;
}

TEST(MeetingImportProgressPresentationSupportTest, ElapsedTimeReadsInShortUnits) {
    struct Case {
        double seconds;
        const char* label;
    };
    // Units are cut, not rounded, so 59.9 reads as 59 sec and 599.9 as 9 min. Anything under a
    // second, even a start in the future, reads as 1 sec. From an hour on, minutes appear only
    // when there are some: 3900 s is 3600 + 300, giving 1h 5m, while 7200 s gives 2h.
    const Case cases[] = {
        {0.4, "1 sec"},     {-30.0, "1 sec"}, {59.9, "59 sec"},  {61.0, "1 min"}, {599.9, "9 min"},
        {3599.0, "59 min"}, {3600.0, "1h"},   {3900.0, "1h 5m"}, {7200.0, "2h"},  {7500.0, "2h 5m"},
    };
    for (const Case& example : cases) {
        // Only the start of the detail is compared, because the advice after it changes once the
        // import is stale, as it is for the cases from 3599 s on.
        EXPECT_TRUE(detailFor(example.seconds)
                        .startsWith(QStringLiteral("Elapsed: %1. ").arg(example.label)))
            << example.seconds << " s read as " << detailFor(example.seconds).toStdString();
    }
}

TEST(MeetingImportProgressPresentationSupportTest, AnImportTurnsStaleAtExactlyTenMinutes) {
    // A tenth of a second below the limit is still running. The padded title and stage also show
    // that both are trimmed before they are joined.
    const MeetingImportProgressPresentation running =
        MeetingImportProgressPresentationSupport::presentation(QStringLiteral("  Weekly sync \n"),
                                                               QStringLiteral(" Transcribing "),
                                                               secondsAgo(599.9), now, false);
    EXPECT_EQ(running, (MeetingImportProgressPresentation{
                           .title = QStringLiteral("Transcribing Weekly sync"),
                           .detail = QStringLiteral("Elapsed: 9 min. Keep this window open; you "
                                                    "can cancel without losing the source audio."),
                           .symbolName = QStringLiteral("arrow.down.circle.fill"),
                           .isStale = false}));

    // The start lies exactly on the threshold, so the comparison has to include it. The expected
    // 10 min ties the constant to the range from 600 s up to, but not including, 660 s.
    const MeetingImportProgressPresentation stale =
        MeetingImportProgressPresentationSupport::presentation(
            QStringLiteral("Weekly sync"), QStringLiteral("Retrying"),
            secondsAgo(MeetingImportProgressPresentationSupport::staleProcessingThreshold), now,
            false);
    EXPECT_EQ(stale, (MeetingImportProgressPresentation{
                         .title = QStringLiteral("Retrying Weekly sync"),
                         .detail = QStringLiteral(
                             "Elapsed: 10 min. This looks stuck; cancel safely and retry with "
                             "diagnostics if it does not advance."),
                         .symbolName = QStringLiteral("exclamationmark.triangle.fill"),
                         .isStale = true}));
}

TEST(MeetingImportProgressPresentationSupportTest, CancellingIsNeverStaleAndIgnoresTheStage) {
    // An hour is far past the threshold, yet the result is not stale, and neither the stage nor
    // the elapsed time appears in the texts.
    const MeetingImportProgressPresentation cancelling =
        MeetingImportProgressPresentationSupport::presentation(QStringLiteral("Weekly sync"),
                                                               QStringLiteral("Reprocessing"),
                                                               secondsAgo(3600.0), now, true);
    EXPECT_EQ(cancelling, (MeetingImportProgressPresentation{
                              .title = QStringLiteral("Cancelling Weekly sync"),
                              .detail = QStringLiteral("Source audio is preserved for retry."),
                              .symbolName = QStringLiteral("xmark.circle.fill"),
                              .isStale = false}));
}

TEST(MeetingImportProgressPresentationSupportTest, BlanksAndAMissingStartHaveTheirOwnTexts) {
    // A blank title becomes "meeting import" and a missing stage becomes "Importing". Without a
    // start there is no elapsed time to show, so the import cannot count as stale.
    const MeetingImportProgressPresentation preparing =
        MeetingImportProgressPresentationSupport::presentation(QStringLiteral(" \n "), std::nullopt,
                                                               std::nullopt, now, false);
    EXPECT_EQ(preparing,
              (MeetingImportProgressPresentation{
                  .title = QStringLiteral("Importing meeting import"),
                  .detail = QStringLiteral(
                      "Preparing audio. You can cancel without losing the source audio."),
                  .symbolName = QStringLiteral("arrow.down.circle.fill"),
                  .isStale = false}));
    // An absent title gets the same fallback as a blank one, and cancelling replaces the verb
    // whatever the stage holds.
    EXPECT_EQ(MeetingImportProgressPresentationSupport::presentation(
                  std::nullopt, QStringLiteral("\t"), std::nullopt, now, true)
                  .title,
              QStringLiteral("Cancelling meeting import"));
}

TEST(MeetingImportProgressPresentationSupportTest, PlaceholderFollowsTheImportsStart) {
    // The record has no start yet, so the first placeholder ends in dots instead of an elapsed
    // time.
    MeetingCaptureRecord record =
        MeetingCaptureRecord::make(QStringLiteral("Import"), now, std::nullopt, std::nullopt,
                                   MeetingCaptureStatus::transcribing, std::nullopt,
                                   QStringLiteral("importedFile"), std::nullopt);
    EXPECT_EQ(MeetingImportProgressPresentationSupport::processingPlaceholder(record, now),
              QStringLiteral("Importing and transcribing the meeting file..."));
    record.startedAt = secondsAgo(61.0);
    EXPECT_EQ(MeetingImportProgressPresentationSupport::processingPlaceholder(record, now),
              QStringLiteral("Importing and transcribing the meeting file. Elapsed: 1 min."));
    // The limit is inclusive here too: at exactly 600 s the text already suggests cancelling and
    // retrying.
    record.startedAt = secondsAgo(600.0);
    EXPECT_EQ(MeetingImportProgressPresentationSupport::processingPlaceholder(record, now),
              QStringLiteral("Import has been processing for 10 min. This is taking longer than "
                             "expected; cancel if needed and retry from the preserved source "
                             "audio."));
}

} // namespace
} // namespace velmora
