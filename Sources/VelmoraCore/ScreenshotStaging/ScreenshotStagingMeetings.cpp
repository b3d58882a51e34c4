/*
 * Builds the sample meeting as a library record and the two stores that present it. meetingRecord
 * regroups the fixture's turns by speaker, then fills the record's transcripts, summary, action
 * items, participants and topics, and ends by rebuilding the searchable text. makeLibrary opens
 * one in-memory store, hands it to both the history manager and the meeting store, and adds that
 * record. The moment of staging passed in sets the record's dates and the history manager's clock
 * time.
 */
#include "ScreenshotStagingMeetings.h"

#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingFixtures.h"

#include <QMap>
#include <QStringList>

#include <cmath>

namespace velmora::ScreenshotStagingMeetings {

MeetingCaptureRecord meetingRecord(const QDateTime& stagedAt) {
    const ScreenshotStagingMeetingFixture fixture = ScreenshotStagingFixtures::meeting();
    // The fixture counts in seconds and QDateTime in milliseconds, so an offset of -90.5 becomes
    // -90500 ms, a moment 90.5 seconds before staging.
    const QDateTime createdAt = stagedAt.addMSecs(std::llround(fixture.createdAtOffset * 1000));
    MeetingCaptureRecord record =
        MeetingCaptureRecord::make(fixture.title, createdAt, createdAt,
                                   createdAt.addMSecs(std::llround(fixture.durationSeconds * 1000)),
                                   MeetingCaptureStatus::ready, std::nullopt, QString(),
                                   BuiltInMeetingTemplates::general().id);
    // QMap iterates in key order, so this list is what keeps the speakers in the order of their
    // first turn.
    QStringList speakers;
    QMap<QString, QStringList> texts;
    QMap<QString, QStringList> rawTexts;
    for (const ScreenshotStagingMeetingTranscriptTurnFixture& turn : fixture.transcriptTurns) {
        if (!speakers.contains(turn.speakerName)) {
            speakers << turn.speakerName;
        }
        texts[turn.speakerName] << turn.text;
        // A turn without a raw form contributes its clean text, so the raw transcript has no gaps.
        rawTexts[turn.speakerName] << turn.rawText.value_or(turn.text);
    }
    QList<MeetingTranscriptArtifact> artifacts;
    for (const QString& speaker : std::as_const(speakers)) {
        MeetingTranscriptArtifact artifact;
        artifact.id = QUuid::createUuid();
        artifact.sourceRole = MeetingTranscriptSourceRole::remoteSystem;
        artifact.speakerLabel = speaker;
        // Turns A "Hi", B "Yes", A "Bye" give A the text "Hi Bye" and B the text "Yes".
        artifact.text = texts[speaker].join(u' ');
        artifact.rawText = rawTexts[speaker].join(u' ');
        artifact.language = QStringLiteral("en");
        artifact.qualityReport = TranscriptionQualityReport::good();
        artifact.createdAt = createdAt;
        artifacts << artifact;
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
        // The last argument is true for a name equal to the first in the list. constFirst needs a
        // non-empty list, which holds inside the loop.
        participants << MeetingParticipant::make(QUuid::createUuid(), name, std::nullopt,
                                                 name == fixture.participantNames.constFirst());
    }
    record.setParticipants(participants);
    QList<MeetingTopic> topics;
    for (const QString& name : fixture.topics) {
        topics << MeetingTopic::make(QUuid::createUuid(), name);
    }
    record.setTopics(topics);
    // Comes after the setters, so the rebuild sees the finished record; the meeting table's search
    // matches against a folded form of searchableText.
    record.rebuildSearchableText();
    return record;
}

Library makeLibrary(const QDateTime& stagedAt, ContinuousClock& clock,
                    std::shared_ptr<FileOperations> fileOperations) {
    const std::shared_ptr<LibraryStore> store = LibraryStore::openInMemory();
    TranscriptionHistoryManager::Dependencies history{.clock = clock};
    history.fileOperations = std::move(fileOperations);
    history.store = store;
    // Corrections made while staging teach nothing.
    history.learnCorrection = [](const QString&, const QString&) {
    };
    // Captures stagedAt by value, because the callback outlives the reference parameter; each call
    // answers the same moment.
    history.now = [stagedAt] {
        return stagedAt;
    };
    Library library;
    library.historyManager = std::make_unique<TranscriptionHistoryManager>(std::move(history));
    MeetingCaptureStore::Dependencies meetings{.clock = clock};
    meetings.store = store;
    library.meetingStore = std::make_unique<MeetingCaptureStore>(std::move(meetings));
    library.meetingStore->addMeeting(meetingRecord(stagedAt));
    return library;
}

} // namespace velmora::ScreenshotStagingMeetings
