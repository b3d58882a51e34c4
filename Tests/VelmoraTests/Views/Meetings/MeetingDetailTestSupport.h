#pragma once

#include "VelmoraCore/Configuration/ScreenshotStaging/ScreenshotStagingFixtures.h"
#include "VelmoraCore/Models/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Models/MeetingCaptureRecord.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QStringList>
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
    return MeetingCaptureRecord::make(title, meetingNow.addSecs(-3600), meetingNow.addSecs(-3600),
                                      meetingNow.addSecs(-3600 + 1920), status,
                                      std::move(failureReason), QString(), std::nullopt);
}

// The staged sample meeting as a ready record: one transcript per speaker
// with their turns in order, the summary, the action items (as sentences
// and as tracked items), the participants and the topics; no assets.
inline MeetingCaptureRecord stagedMeetingRecord() {
    const ScreenshotStagingMeetingFixture fixture = ScreenshotStagingFixtures::meeting();
    const QDateTime createdAt = meetingNow.addSecs(static_cast<qint64>(fixture.createdAtOffset));
    MeetingCaptureRecord record =
        MeetingCaptureRecord::make(fixture.title, createdAt, createdAt,
                                   createdAt.addSecs(static_cast<qint64>(fixture.durationSeconds)),
                                   MeetingCaptureStatus::ready, std::nullopt, QString(),
                                   BuiltInMeetingTemplates::general().id);
    QStringList speakers;
    QMap<QString, QStringList> texts;
    QMap<QString, QStringList> rawTexts;
    for (const ScreenshotStagingMeetingTranscriptTurnFixture& turn : fixture.transcriptTurns) {
        if (!speakers.contains(turn.speakerName)) {
            speakers << turn.speakerName;
        }
        texts[turn.speakerName] << turn.text;
        rawTexts[turn.speakerName] << turn.rawText.value_or(turn.text);
    }
    QList<MeetingTranscriptArtifact> artifacts;
    for (const QString& speaker : speakers) {
        artifacts << transcript(speaker, texts[speaker].join(u' '), rawTexts[speaker].join(u' '));
    }
    record.setTranscriptArtifacts(artifacts);
    QStringList actionTexts;
    QList<MeetingActionItem> items;
    for (const ScreenshotStagingMeetingActionItemFixture& item : fixture.actionItems) {
        actionTexts << item.text;
        items << MeetingActionItem{
            QUuid::createUuid(),    item.text, item.assigneeName, item.deadline,
            ActionItemStatus::open, record.id, createdAt};
    }
    record.setSummaryArtifacts({MeetingSummaryArtifact{QUuid::createUuid(),
                                                       fixture.summaryText,
                                                       actionTexts,
                                                       fixture.decisions,
                                                       {},
                                                       {},
                                                       createdAt}});
    record.setActionItems(items);
    QList<MeetingParticipant> participants;
    for (const QString& name : fixture.participantNames) {
        participants << MeetingParticipant::make(QUuid::createUuid(), name, std::nullopt,
                                                 name == fixture.participantNames.constFirst());
    }
    record.setParticipants(participants);
    QList<MeetingTopic> topics;
    for (const QString& name : fixture.topics) {
        topics << MeetingTopic::make(QUuid::createUuid(), name);
    }
    record.setTopics(topics);
    record.rebuildSearchableText();
    return record;
}

// Writes a few bytes at `path` so the file exists.
inline void touchFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("RIFF");
    }
}

} // namespace velmora::test
