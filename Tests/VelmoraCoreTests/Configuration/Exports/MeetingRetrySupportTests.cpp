/*
 * Checks that preparing a failed meeting for another attempt drops what the earlier attempt
 * produced and keeps what the next one needs. The test fills a record with one entry of each kind,
 * copies it, and lets the retry change the original in place. It then compares the record with the
 * copy and reads it once more through the presentation snapshot.
 */
#include "VelmoraCore/Configuration/Exports/MeetingPresentationSupport.h"
#include "VelmoraCore/Configuration/Exports/MeetingRetrySupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QDateTime created(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

TEST(MeetingRetrySupportTest, PrepareForRetryClearsResultsAndKeepsTheSourceAudio) {
    MeetingCaptureRecord record = MeetingCaptureRecord::make(
        QStringLiteral("Import"), created, created, created.addSecs(60),
        MeetingCaptureStatus::failed, QStringLiteral("Transcription failed"),
        QStringLiteral("importedFile"), std::nullopt);
    const QList<MeetingAsset> assets{{QUuid::createUuid(), MeetingAssetKind::importedFile,
                                      QStringLiteral("/tmp/call.m4a"), std::nullopt, created}};
    // Every list is filled before the retry, since a list that was empty from the start would pass
    // the later checks even if nothing were cleared.
    record.setAssets(assets);
    MeetingTranscriptArtifact transcript;
    transcript.text = QStringLiteral("partial text");
    record.setTranscriptArtifacts({transcript});
    record.setSummaryArtifacts(
        {{QUuid::createUuid(), QStringLiteral("s"), {}, {}, {}, {}, created}});
    record.setParticipants({MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Ana"),
                                                     std::nullopt, false)});
    record.setActionItems({{QUuid::createUuid(), QStringLiteral("do"), std::nullopt, std::nullopt,
                            ActionItemStatus::open, record.id, created}});
    record.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("t"))});
    const QList<QUuid> linkedRecords{QUuid::createUuid()};
    record.setTranscriptRecordIDs(linkedRecords);
    record.rebuildSearchableText();
    // Taken after the searchable text is rebuilt and before the retry, so it holds the values that
    // must survive.
    const MeetingCaptureRecord before = record;

    MeetingRetrySupport::prepareForRetry(record);

    EXPECT_EQ(record.status(), MeetingCaptureStatus::captured);
    EXPECT_EQ(record.failureReason, std::nullopt);
    for (const QByteArray& list :
         {record.transcriptArtifactsStorage, record.summaryArtifactsStorage,
          record.participantsStorage, record.actionItemsStorage, record.topicsStorage}) {
        // A cleared list is stored as an empty JSON array, not as empty bytes.
        EXPECT_EQ(list, QByteArray("[]"));
    }
    EXPECT_EQ(record.assets(), assets);
    EXPECT_EQ(record.transcriptRecordIDs(), linkedRecords);
    // The retry leaves the searchable text as it was built while the old results were still
    // present.
    EXPECT_EQ(record.searchableText, before.searchableText);
    EXPECT_EQ(record.title, before.title);
    EXPECT_EQ(record.startedAt, before.startedAt);
    EXPECT_EQ(record.sourceConfiguration, before.sourceConfiguration);

    // The snapshot shows that the cleared storage also reads back as empty lists, and that the
    // kept source still gives its label.
    const MeetingPresentationSnapshot snapshot =
        MeetingPresentationSupport::snapshot(record, created);
    EXPECT_TRUE(snapshot.transcriptArtifacts.isEmpty());
    EXPECT_FALSE(snapshot.hasSummary);
    EXPECT_TRUE(snapshot.participants.isEmpty() && snapshot.structuredActionItems.isEmpty() &&
                snapshot.topics.isEmpty());
    EXPECT_EQ(snapshot.sourceLabel, QStringLiteral("Imported file"));
    EXPECT_EQ(snapshot.statusLabel, QStringLiteral("Captured"));
}

} // namespace
} // namespace velmora
