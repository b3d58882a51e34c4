/*
 * Turns a meeting record and its parts into the texts, sizes and choices that a detail view shows.
 * The functions depend on their arguments and fixed texts, and they change nothing in the record.
 * The one lasting object is the export menu list, which is built once and then shared.
 */
#include "MeetingDetailPresentationSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"

#include <algorithm>
#include <cmath>

namespace velmora::MeetingDetailPresentationSupport {

QString footerText(const MeetingCaptureRecord& record, const MeetingRetryAvailability& retry) {
    // Both conditions are needed: a failed meeting without an unavailable reason still gets the
    // hint, and a reason on a meeting in another state is ignored.
    if (record.status() == MeetingCaptureStatus::failed && retry.unavailableReason) {
        return *retry.unavailableReason;
    }
    return reviewHint.toString();
}

std::optional<QString> failureWarning(const MeetingCaptureRecord& record) {
    if (!record.failureReason) {
        return std::nullopt;
    }
    const QString trimmed = record.failureReason->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

TestCaptureProof testCaptureProof(const MeetingCaptureRecord& record) {
    // Comes before the status test, so a record without assets reports missing audio whatever its
    // status, even ready.
    if (record.assets().isEmpty()) {
        return TestCaptureProof::missingAudio;
    }
    return record.status() == MeetingCaptureStatus::ready ? TestCaptureProof::ready
                                                          : TestCaptureProof::none;
}

bool isWorking(MeetingCaptureStatus status) {
    return status == MeetingCaptureStatus::processing ||
           status == MeetingCaptureStatus::transcribing ||
           status == MeetingCaptureStatus::summarizing;
}

double talkTimeSegmentWidth(double barWidth, double ratio) {
    // With a bar 100 wide, a ratio of 0.5 gives 50 - 2 = 48, while 0.05 gives 3 and is raised to
    // 4. The minimum keeps a very small or zero share visible.
    return std::max(barWidth * ratio - 2, 4.0);
}

int talkTimePercent(double ratio) {
    // Because each share is cut separately, the shown values need not add up to 100: three equal
    // thirds show 33 each, 99 in total. The clamp has to come before the cast, since converting a
    // double that does not fit an int is undefined; NaN and infinity give 0.
    const double percent = std::trunc(ratio * 100);
    // A ratio is 0 to 1; anything else that slipped in stays printable.
    return std::isfinite(percent) ? static_cast<int>(std::clamp(percent, -1000.0, 1000.0)) : 0;
}

QString talkTimeLegendText(const SpeakerRatio& ratio) {
    return ratio.label + u' ' + QString::number(talkTimePercent(ratio.ratio)) + u'%';
}

QString actionItemStatusText(ActionItemStatus status) {
    switch (status) {
    case ActionItemStatus::open:
        return QStringLiteral("Open");
    case ActionItemStatus::completed:
        return QStringLiteral("Done");
    case ActionItemStatus::carried:
        return QStringLiteral("Carried");
    }
    // The switch has no default, so a compiler can warn when a new status is not handled. Reaching
    // this point with a value outside the enum is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

const QList<ExportMenuItem>& transcriptExportMenuItems() {
    using Format = MeetingTranscriptExportFormat;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<ExportMenuItem> items{
        {QStringLiteral("Plain Text \u00b7 no timestamps"), {Format::plainText, false}},
        {QStringLiteral("Plain Text \u00b7 with timestamps"), {Format::plainText, true}},
        {QStringLiteral("Markdown \u00b7 no timestamps"), {Format::markdown, false}},
        {QStringLiteral("Markdown \u00b7 with timestamps"), {Format::markdown, true}},
        {QStringLiteral("JSON \u00b7 no timestamps"), {Format::json, false}},
        {QStringLiteral("JSON \u00b7 with timestamps"), {Format::json, true}},
        {QStringLiteral("SubRip subtitles (.srt)"), {Format::subRip, true}},
        {QStringLiteral("WebVTT captions (.vtt)"), {Format::webVTT, true}},
    };
    return items;
}

QString exportFileName(const QString& title, MeetingTranscriptExportFormat format) {
    // Only the title is sanitized; the dot and extension are added afterwards and so stay intact.
    return MeetingTranscriptExportSupport::sanitizedFilename(title) + u'.' + fileExtension(format);
}

QString sourcePlaybackFailureMessage(const QString& description) {
    return AppBranding::displayName + QStringLiteral(" couldn't play this meeting source: ") +
           description;
}

} // namespace velmora::MeetingDetailPresentationSupport
