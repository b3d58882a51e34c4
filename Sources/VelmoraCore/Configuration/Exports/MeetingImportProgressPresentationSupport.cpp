/*
 * Builds the placeholder for a running import by measuring the time since its start, turning it
 * into a short label and choosing the wording by the stale threshold.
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
        // Raises 0 to 1, so an import that has just begun reads "1 sec".
        return QStringLiteral("%1 sec").arg(std::max<qint64>(whole, 1));
    }
    if (whole < 3600) {
        return QStringLiteral("%1 min").arg(whole / 60);
    }
    const qint64 hours = whole / 3600;
    // Minutes left over after whole hours: 3725 seconds are 62 minutes, giving "1h 2m".
    const qint64 minutes = (whole / 60) % 60;
    return minutes == 0 ? QStringLiteral("%1h").arg(hours)
                        : QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

} // namespace

QString processingPlaceholder(const MeetingCaptureRecord& record, const QDateTime& now) {
    if (!record.startedAt) {
        return QStringLiteral("Importing and transcribing the meeting file...");
    }
    // A start time later than now, as after a clock change, counts as zero elapsed.
    const double elapsed = std::max(0.0, double(record.startedAt->msecsTo(now)) / 1000.0);
    const QString label = shortElapsedLabel(elapsed);
    // Exactly 600 seconds already takes the second message, with "10 min".
    if (elapsed < staleProcessingThreshold) {
        return QStringLiteral("Importing and transcribing the meeting file. Elapsed: %1.")
            .arg(label);
    }
    return QStringLiteral("Import has been processing for %1. This is taking longer than "
                          "expected; cancel if needed and retry from the preserved source audio.")
        .arg(label);
}

} // namespace velmora::MeetingImportProgressPresentationSupport
