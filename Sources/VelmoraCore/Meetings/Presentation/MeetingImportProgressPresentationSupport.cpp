/*
 * Words the state of a running import for two places: the status card and the transcript
 * placeholder. Both measure elapsed time with the same helper, shorten it with the same label and
 * compare it with the same stale threshold, so they agree on when an import looks stuck. The
 * current time is passed in, which makes the results depend on the arguments alone.
 */
#include "MeetingImportProgressPresentationSupport.h"

#include <algorithm>
#include <cmath>

namespace velmora::MeetingImportProgressPresentationSupport {

namespace {

// "1 sec" to "59 sec", "1 min" to "59 min", then "2h" or "2h 5m".
QString shortElapsedLabel(double seconds) {
    const qint64 whole = qint64(std::floor(seconds));
    if (whole < 60) {
        // At least 1, so an import that has just begun, at 0.4 seconds for example, reads "1 sec"
        // and not "0 sec".
        return QStringLiteral("%1 sec").arg(std::max<qint64>(whole, 1));
    }
    if (whole < 3600) {
        return QStringLiteral("%1 min").arg(whole / 60);
    }
    const qint64 hours = whole / 3600;
    // Minutes left over after the full hours: 7500 seconds are 125 minutes, giving 2 hours and 5
    // minutes, "2h 5m". At 7230 seconds the remainder is 0 and the label is just "2h".
    const qint64 minutes = (whole / 60) % 60;
    return minutes == 0 ? QStringLiteral("%1h").arg(hours)
                        : QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

// Seconds from start to now, never negative.
double elapsedSeconds(const QDateTime& startedAt, const QDateTime& now) {
    return std::max(0.0, double(startedAt.msecsTo(now)) / 1000.0);
}

// Absent, empty and whitespace-only text all lead to the fallback.
QString trimmedOr(const std::optional<QString>& text, const QString& fallback) {
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

MeetingImportProgressPresentation presentation(const std::optional<QString>& title,
                                               const std::optional<QString>& stage,
                                               const std::optional<QDateTime>& startedAt,
                                               const QDateTime& now, bool cancellationRequested) {
    const QString name = trimmedOr(title, QStringLiteral("meeting import"));
    // Set exactly when there is a start time. Since stale can only become true in the same branch,
    // the stale card below may dereference the label without a check.
    std::optional<QString> elapsedLabel;
    bool stale = false;
    if (startedAt) {
        const double elapsed = elapsedSeconds(*startedAt, now);
        elapsedLabel = shortElapsedLabel(elapsed);
        // Compares the unrounded seconds, not the label: 599.9 seconds reads "9 min" and is not
        // stale, while 600 reads "10 min" and is.
        stale = elapsed >= staleProcessingThreshold;
    }
    // Must come before the stale check, so that a long-running import being cancelled shows the
    // cancellation and not the warning.
    if (cancellationRequested) {
        return {.title = QStringLiteral("Cancelling ") + name,
                .detail = QStringLiteral("Source audio is preserved for retry."),
                .symbolName = QStringLiteral("xmark.circle.fill"),
                .isStale = false};
    }
    const QString cardTitle = trimmedOr(stage, QStringLiteral("Importing")) + u' ' + name;
    if (stale) {
        return {.title = cardTitle,
                .detail = QStringLiteral("Elapsed: %1. This looks stuck; cancel safely and retry "
                                         "with diagnostics if it does not advance.")
                              .arg(*elapsedLabel),
                .symbolName = QStringLiteral("exclamationmark.triangle.fill"),
                .isStale = true};
    }
    if (elapsedLabel) {
        return {.title = cardTitle,
                .detail = QStringLiteral("Elapsed: %1. Keep this window open; you can cancel "
                                         "without losing the source audio.")
                              .arg(*elapsedLabel),
                .symbolName = QStringLiteral("arrow.down.circle.fill"),
                .isStale = false};
    }
    return {.title = cardTitle,
            .detail =
                QStringLiteral("Preparing audio. You can cancel without losing the source audio."),
            .symbolName = QStringLiteral("arrow.down.circle.fill"),
            .isStale = false};
}

// Takes its start time from the record and switches wording at the same threshold as the card, but
// knows neither stage nor cancellation.
QString processingPlaceholder(const MeetingCaptureRecord& record, const QDateTime& now) {
    if (!record.startedAt) {
        return QStringLiteral("Importing and transcribing the meeting file...");
    }
    const double elapsed = elapsedSeconds(*record.startedAt, now);
    const QString label = shortElapsedLabel(elapsed);
    if (elapsed < staleProcessingThreshold) {
        return QStringLiteral("Importing and transcribing the meeting file. Elapsed: %1.")
            .arg(label);
    }
    return QStringLiteral("Import has been processing for %1. This is taking longer than "
                          "expected; cancel if needed and retry from the preserved source audio.")
        .arg(label);
}

} // namespace velmora::MeetingImportProgressPresentationSupport
