/*
 * Builds the sample meetings, transcripts, assets and placeholder files that meeting detail tests
 * feed to the view. Times come from the fixed moment meetingNow, so relative dates and durations
 * stay the same from run to run. The transcript and asset helpers draw a fresh random id per call,
 * so compare against the object you made, not against a second one built from the same arguments.
 */
#pragma once

#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingMeetings.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <optional>

namespace velmora::test {

// The moment meeting detail tests look at their meetings.
inline const QDateTime meetingNow{QDate(2026, 4, 30), QTime(15, 0), QTimeZone::utc()};

inline MeetingTranscriptArtifact transcript(const QString& speaker, const QString& text,
                                            std::optional<QString> rawText = std::nullopt) {
    MeetingTranscriptArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.sourceRole = MeetingTranscriptSourceRole::remoteSystem;
    artifact.speakerLabel = speaker;
    artifact.text = text;
    artifact.rawText = std::move(rawText);
    artifact.language = QStringLiteral("en");
    artifact.qualityReport = TranscriptionQualityReport::good();
    artifact.createdAt = meetingNow;
    return artifact;
}

inline TranscriptionReprocessRecommendation
recommendation(const QString& id, const QString& displayName, const QString& detail) {
    TranscriptionReprocessProfile profile;
    profile.id = id;
    profile.displayName = displayName;
    return {QStringLiteral("Not shown"), detail, profile};
}

inline MeetingAsset asset(MeetingAssetKind kind, const QString& path) {
    return MeetingAsset{QUuid::createUuid(), kind, path, std::nullopt, meetingNow};
}

inline MeetingCaptureRecord meetingRecord(const QString& title, MeetingCaptureStatus status,
                                          std::optional<QString> failureReason = std::nullopt) {
    // With meetingNow at 15:00, the first two times are 14:00 and the third is 1920 seconds later,
    // 14:32, which gives a 32 minute meeting.
    return MeetingCaptureRecord::make(title, meetingNow.addSecs(-3600), meetingNow.addSecs(-3600),
                                      meetingNow.addSecs(-3600 + 1920), status,
                                      std::move(failureReason), QString(), std::nullopt);
}

// The staged sample meeting as a ready record, staged at meetingNow.
inline MeetingCaptureRecord stagedMeetingRecord() {
    return ScreenshotStagingMeetings::meetingRecord(meetingNow);
}

// Writes a few bytes at `path` so the file exists.
inline void touchFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Four bytes are enough for existence checks but are no playable audio. A failed open is
        // silent, so the file is then simply absent.
        file.write("RIFF");
    }
}

} // namespace velmora::test
