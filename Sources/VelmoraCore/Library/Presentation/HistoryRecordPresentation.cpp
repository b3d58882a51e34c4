/*
 * Derives a library row's texts and badges from a record's stored fields, without changing the
 * record. isRetryableFailure is the shared test: it picks the note previewText shows for a blank
 * transcript and decides whether failureBadgeText gives a badge, so the two agree. The quality and
 * mode badges depend only on their own arguments.
 */
#include "HistoryRecordPresentation.h"

namespace velmora::HistoryRecordPresentation {

bool isRetryableFailure(const RecordFields& record) {
    // A record with no known state compares unequal here, so it does not count as a failure.
    return record.qualityState == TranscriptQualityState::processingFailed &&
           record.audioFileIdentifier.has_value();
}

QString previewText(const RecordFields& record) {
    const QString trimmed = record.text.trimmed();
    // Text that is not blank wins over the failure note, even for a failed record.
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    return isRetryableFailure(record)
               ? QStringLiteral("Transcription failed. Audio was saved for retry.")
               : QStringLiteral("Empty transcription");
}

std::optional<QString> failureBadgeText(const RecordFields& record) {
    if (isRetryableFailure(record)) {
        return QStringLiteral("Retryable");
    }
    return std::nullopt;
}

std::optional<Badge> qualityBadge(TranscriptQualityState state) {
    switch (state) {
    case TranscriptQualityState::reviewRecommended:
        return Badge{QStringLiteral("Review suggested"), QStringLiteral("eye")};
    case TranscriptQualityState::lowConfidence:
        return Badge{QStringLiteral("Low confidence"), QStringLiteral("questionmark.circle")};
    case TranscriptQualityState::likelyBroken:
        return Badge{QStringLiteral("Check transcript"),
                     QStringLiteral("exclamationmark.triangle")};
    // A failed record gets no quality badge; failureBadgeText marks it when its audio is kept.
    case TranscriptQualityState::good:
    case TranscriptQualityState::incompleteCapture:
    case TranscriptQualityState::partial:
    case TranscriptQualityState::processingFailed:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

std::optional<QString> modeBadgeText(const std::optional<QString>& modeName,
                                     bool /*isAIEnhanced*/) {
    if (!modeName) {
        return std::nullopt;
    }
    const QString trimmed = modeName->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace velmora::HistoryRecordPresentation
