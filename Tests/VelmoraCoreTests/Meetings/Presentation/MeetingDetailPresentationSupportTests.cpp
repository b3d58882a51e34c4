/*
 * Checks the texts and numbers shown for one meeting: tab titles, footer, failure warning,
 * talk-time bar, spinner, export menu and playback message. Each function is called with plain
 * values and compared with literals, so a change of wording has to be made here as well. The
 * records come from one helper that varies only the status and the failure reason. Whether a retry
 * is possible is passed to the footer as a separate argument, so these tests need no audio files.
 */
#include "VelmoraCore/Meetings/Presentation/MeetingDetailPresentationSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailTab.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace Presentation = MeetingDetailPresentationSupport;

// A fixed UTC time keeps the records independent of the clock and time zone of the machine.
const QDateTime created(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

MeetingCaptureRecord record(MeetingCaptureStatus status, std::optional<QString> reason) {
    return MeetingCaptureRecord::make(QStringLiteral("Sync"), created, created, created.addSecs(60),
                                      status, std::move(reason), QString(), std::nullopt);
}

TEST(MeetingDetailPresentationSupportTest, TabsInPickerOrderWithTheirTitles) {
    QStringList titles;
    for (const MeetingDetailTab tab : allMeetingDetailTabs) {
        titles << title(tab);
        // The round trip through the raw value catches a listed tab that the parser does not know.
        EXPECT_EQ(meetingDetailTabFromRawValue(toRawValue(tab)), tab);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Transcript"), QStringLiteral("Summary"),
                                   QStringLiteral("Intelligence")}));
    // Raw values are not the titles: a capitalised title must give nothing rather than fall back
    // to some default tab.
    EXPECT_EQ(meetingDetailTabFromRawValue(QStringLiteral("Summary")), std::nullopt);
}

TEST(MeetingDetailPresentationSupportTest, FooterShowsWhyAFailedMeetingCannotRetry) {
    const QString noAudio = QStringLiteral("This meeting has no source audio to retry from.");
    const MeetingRetryAvailability unavailable = MeetingRetryAvailability::unavailable(noAudio);
    EXPECT_EQ(
        Presentation::footerText(record(MeetingCaptureStatus::failed, std::nullopt), unavailable),
        noAudio);
    // A failed meeting that can be retried has nothing to explain, so it gets the ordinary hint.
    EXPECT_EQ(Presentation::footerText(record(MeetingCaptureStatus::failed, std::nullopt),
                                       MeetingRetryAvailability::available()),
              Presentation::reviewHint);
    // Not failed: the hint, whatever the retry says.
    EXPECT_EQ(Presentation::footerText(record(MeetingCaptureStatus::ready, std::nullopt),
                                       MeetingRetryAvailability::unavailable(QStringLiteral("x"))),
              QStringLiteral("Review the transcript, summary, and action items here. Saved "
                             "dictations remain in Transcripts."));
}

TEST(MeetingDetailPresentationSupportTest, FailureWarningIsTheTrimmedReasonOrNothing) {
    EXPECT_EQ(Presentation::failureWarning(record(MeetingCaptureStatus::failed, std::nullopt)),
              std::nullopt);
    // A reason made only of whitespace trims to nothing and counts as no reason, so no empty
    // warning appears.
    EXPECT_EQ(
        Presentation::failureWarning(record(MeetingCaptureStatus::ready, QStringLiteral(" \n\t "))),
        std::nullopt);
    // The status here is ready, so the warning depends on the reason and not on the meeting having
    // failed.
    EXPECT_EQ(Presentation::failureWarning(
                  record(MeetingCaptureStatus::ready, QStringLiteral("\n One side was silent.  "))),
              QStringLiteral("One side was silent."));
}

TEST(MeetingDetailPresentationSupportTest, TalkTimeWidthsAndTruncatedPercents) {
    // Half of 400 would be 200, but the expected width is 198, a little less than the plain
    // product. 400 * 0.001 is only 0.4 and is raised to the minimum of 4, which also holds when
    // the total width is 0.
    EXPECT_DOUBLE_EQ(Presentation::talkTimeSegmentWidth(400, 0.5), 198);
    EXPECT_DOUBLE_EQ(Presentation::talkTimeSegmentWidth(400, 0.001), 4);
    EXPECT_DOUBLE_EQ(Presentation::talkTimeSegmentWidth(0, 1), 4);
    // Percents are cut, not rounded: 0.999 gives 99 and 0.0099 gives 0. Shares shown side by side
    // can therefore add up to less than 100, as three thirds at 33 make 99.
    const std::pair<double, int> percents[] = {{0.666, 66}, {0.5, 50}, {1.0 / 3, 33}, {0.999, 99},
                                               {1, 100},    {0, 0},    {0.0099, 0}};
    for (const auto& [ratio, percent] : percents) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(Presentation::talkTimePercent(ratio), percent);
    }
    // The legend uses the same cut percent, and the character count of 10 does not appear in it.
    EXPECT_EQ(Presentation::talkTimeLegendText({QStringLiteral("You"), 0.666, 10}),
              QStringLiteral("You 66%"));
}

TEST(MeetingDetailPresentationSupportTest, SpinnerOnlyWhileProcessing) {
    for (const MeetingCaptureStatus status : allMeetingCaptureStatuses) {
        SCOPED_TRACE(toRawValue(status).toStdString());
        // The working statuses are spelled out, so any other status in the list is expected to
        // show no spinner until this condition is extended.
        const bool working = status == MeetingCaptureStatus::processing ||
                             status == MeetingCaptureStatus::transcribing ||
                             status == MeetingCaptureStatus::summarizing;
        EXPECT_EQ(Presentation::isWorking(status), working);
    }
}

TEST(MeetingDetailPresentationSupportTest, ExportMenuRowsAndProposedNames) {
    using Format = MeetingTranscriptExportFormat;
    // The order of the rows is part of the comparison. The two subtitle formats have a single row
    // each, with timestamps on, while the other formats offer both choices.
    const QList<Presentation::ExportMenuItem> expected{
        {QStringLiteral("Plain Text \u00b7 no timestamps"), {Format::plainText, false}},
        {QStringLiteral("Plain Text \u00b7 with timestamps"), {Format::plainText, true}},
        {QStringLiteral("Markdown \u00b7 no timestamps"), {Format::markdown, false}},
        {QStringLiteral("Markdown \u00b7 with timestamps"), {Format::markdown, true}},
        {QStringLiteral("JSON \u00b7 no timestamps"), {Format::json, false}},
        {QStringLiteral("JSON \u00b7 with timestamps"), {Format::json, true}},
        {QStringLiteral("SubRip subtitles (.srt)"), {Format::subRip, true}},
        {QStringLiteral("WebVTT captions (.vtt)"), {Format::webVTT, true}},
    };
    EXPECT_EQ(Presentation::transcriptExportMenuItems(), expected);

    // A blank title falls back to a generic name, so the file is never proposed as a bare
    // extension.
    EXPECT_EQ(Presentation::exportFileName(QStringLiteral("  "), Format::subRip),
              QStringLiteral("meeting-transcript.srt"));
    // The colon and the slash each become a hyphen and the space stays.
    EXPECT_EQ(Presentation::exportFileName(QStringLiteral("Q3: plan/review"), Format::json),
              QStringLiteral("Q3- plan-review.json"));
    EXPECT_EQ(Presentation::exportFileName(QStringLiteral("Sync"), Format::markdown),
              QStringLiteral("Sync.md"));
}

TEST(MeetingDetailPresentationSupportTest, ActionItemStatusesAndPlaybackMessage) {
    EXPECT_EQ(Presentation::actionItemStatusText(ActionItemStatus::open), QStringLiteral("Open"));
    EXPECT_EQ(Presentation::actionItemStatusText(ActionItemStatus::completed),
              QStringLiteral("Done"));
    EXPECT_EQ(Presentation::actionItemStatusText(ActionItemStatus::carried),
              QStringLiteral("Carried"));
    // The reason is appended as it stands, including its own full stop.
    EXPECT_EQ(
        Presentation::sourcePlaybackFailureMessage(QStringLiteral("Playback could not start.")),
        QStringLiteral("Dantrel couldn't play this meeting source: Playback could not start."));
}

} // namespace
} // namespace velmora
