#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"

#include <QString>

#include <optional>

// How a library record reads in a list row and in the transcript detail.
namespace velmora::HistoryRecordPresentation {

// The fields of a library record the presentation reads.
struct RecordFields {
    QString text;
    // None when the record stores no known state.
    std::optional<TranscriptQualityState> qualityState;
    // The retained recording of the record.
    std::optional<QString> audioFileIdentifier;

    bool operator==(const RecordFields&) const = default;
};

// A badge: its text and a symbol image's name.
struct Badge {
    QString text;
    QString symbol;

    bool operator==(const Badge&) const = default;
};

// A transcription that failed but whose audio was kept for another attempt.
bool isRetryableFailure(const RecordFields& record);
// The text trimmed at both ends; for a blank text, a note on the failure or
// "Empty transcription".
QString previewText(const RecordFields& record);
// "Retryable" for a retryable failure.
std::optional<QString> failureBadgeText(const RecordFields& record);
// A badge for the states that call for a second look; none for the others.
std::optional<Badge> qualityBadge(TranscriptQualityState state);
// The trimmed mode name; none when nothing is left. isAIEnhanced does not
// change the badge.
std::optional<QString> modeBadgeText(const std::optional<QString>& modeName, bool isAIEnhanced);

} // namespace velmora::HistoryRecordPresentation
