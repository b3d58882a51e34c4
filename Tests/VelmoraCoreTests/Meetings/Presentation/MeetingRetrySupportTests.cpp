/*
 * Checks the two halves of retrying a failed meeting: deciding whether it is possible, and
 * resetting the record for another run. The decision depends on the status, on the kinds of the
 * assets and on whether their files exist, so those tests use real files in a temporary folder.
 * The reset changes the record in place, clearing earlier results while keeping the source audio.
 * It leaves the status at captured, for which the first half refuses a retry until the meeting
 * fails again.
 */
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetrySupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace meetingRetrySupportTests {

const QDateTime created(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

TEST(MeetingRetrySupportTest, PrepareForRetryClearsResultsAndKeepsTheSourceAudio) {
    MeetingCaptureRecord record = MeetingCaptureRecord::make(
        QStringLiteral("Import"), created, created, created.addSecs(60),
        MeetingCaptureStatus::failed, QStringLiteral("Transcription failed"),
        QStringLiteral("importedFile"), std::nullopt);
    const QList<MeetingAsset> assets{{QUuid::createUuid(), MeetingAssetKind::importedFile,
                                      QStringLiteral("/tmp/call.m4a"), std::nullopt, created}};
    // The same list is compared after the reset, so a retry that dropped or rebuilt the assets
    // would fail the test.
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
    // Links to other records are not results of this run, so they have to survive the reset.
    const QList<QUuid> linkedRecords{QUuid::createUuid()};
    record.setTranscriptRecordIDs(linkedRecords);
    record.rebuildSearchableText();
    // prepareForRetry() works on the record itself, so the fields that must not change are
    // compared with a copy taken first.
    const MeetingCaptureRecord before = record;

    MeetingRetrySupport::prepareForRetry(record);

    EXPECT_EQ(record.status(), MeetingCaptureStatus::captured);
    EXPECT_EQ(record.failureReason, std::nullopt);
    // The stored bytes are compared rather than the decoded lists, because unreadable data could
    // also decode to an empty list. Each cleared list has to be a valid empty JSON array.
    for (const QByteArray& list :
         {record.transcriptArtifactsStorage, record.summaryArtifactsStorage,
          record.participantsStorage, record.actionItemsStorage, record.topicsStorage}) {
        EXPECT_EQ(list, QByteArray("[]"));
    }
    EXPECT_EQ(record.assets(), assets);
    EXPECT_EQ(record.transcriptRecordIDs(), linkedRecords);
    // The search text is left as it was, not rebuilt from the lists that have just been cleared.
    EXPECT_EQ(record.searchableText, before.searchableText);
    EXPECT_EQ(record.title, before.title);
    EXPECT_EQ(record.startedAt, before.startedAt);
    EXPECT_EQ(record.sourceConfiguration, before.sourceConfiguration);

    // The cleared record is also read back through the presentation code. The source label still
    // says "Imported file" because the asset was kept.
    const MeetingPresentationSnapshot snapshot =
        MeetingPresentationSupport::snapshot(record, created);
    EXPECT_TRUE(snapshot.transcriptArtifacts.isEmpty());
    EXPECT_FALSE(snapshot.hasSummary);
    EXPECT_TRUE(snapshot.participants.isEmpty() && snapshot.structuredActionItems.isEmpty() &&
                snapshot.topics.isEmpty());
    EXPECT_EQ(snapshot.sourceLabel, QStringLiteral("Imported file"));
    EXPECT_EQ(snapshot.statusLabel, QStringLiteral("Captured"));
}

// A failed meeting whose assets point at files in a temporary folder; only
// the files asked for exist.
class MeetingRetryAvailabilityTest : public testing::Test {
protected:
    // The path is returned whether or not the file is created, which lets a test describe audio
    // that has since disappeared. Four bytes are enough, since the tests depend on the file
    // existing and not on its being playable.
    MeetingAsset asset(MeetingAssetKind kind, const QString& name, bool present) const {
        const QString path = folder_.filePath(name);
        if (present) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        return {QUuid::createUuid(), kind, path, std::nullopt, created};
    }
    // Goes through the standard file operations, so the answer reflects what is really on disk.
    MeetingRetryAvailability
    availability(const QList<MeetingAsset>& assets,
                 MeetingCaptureStatus status = MeetingCaptureStatus::failed) const {
        MeetingCaptureRecord record = MeetingCaptureRecord::make(
            QStringLiteral("Call"), created, created, std::nullopt, status, std::nullopt,
            QStringLiteral("microphone+systemAudio"), std::nullopt);
        record.setAssets(assets);
        return MeetingRetrySupport::retryAvailability(record, *FileOperations::standard());
    }

    // The folder is created with the fixture and removed with it, so mic.wav can be missing in one
    // test and present in another.
    QTemporaryDir folder_;
};

const QString noSourceAudio = QStringLiteral("This meeting has no source audio to retry from.");

TEST_F(MeetingRetryAvailabilityTest, OnlyAFailedMeetingWithSourceAudioOnDiskCanRetry) {
    const MeetingAsset missingMicrophone =
        asset(MeetingAssetKind::microphone, QStringLiteral("mic.wav"), false);
    const MeetingAsset presentSystemAudio =
        asset(MeetingAssetKind::systemAudio, QStringLiteral("system.wav"), true);
    // One source that still exists is enough, even if another track is gone.
    EXPECT_EQ(availability({missingMicrophone, presentSystemAudio}),
              MeetingRetryAvailability::available());
    // Assets that are listed but missing on disk get their own message, different from a meeting
    // that never had a source.
    EXPECT_EQ(availability({missingMicrophone}),
              MeetingRetryAvailability::unavailable(
                  QStringLiteral("Dantrel can't find the source audio for this meeting anymore.")));
    EXPECT_EQ(
        availability({asset(MeetingAssetKind::importedFile, QStringLiteral("call.m4a"), true)}),
        MeetingRetryAvailability::available());

    // The file exists in each of these cases, so the status alone blocks the retry.
    for (const MeetingCaptureStatus status :
         {MeetingCaptureStatus::ready, MeetingCaptureStatus::transcribing,
          MeetingCaptureStatus::captured, MeetingCaptureStatus::draft}) {
        EXPECT_EQ(availability({presentSystemAudio}, status),
                  MeetingRetryAvailability::unavailable(
                      QStringLiteral("Retry is available after a failed capture or import.")))
            << toRawValue(status).toStdString();
    }
}

TEST_F(MeetingRetryAvailabilityTest, AMixedOutputIsNeverARetrySource) {
    // The mixed file is present on disk, yet the answer is the same as for a meeting with no
    // assets, so its kind rules it out and not a missing file.
    const MeetingAsset mixed =
        asset(MeetingAssetKind::mixedOutput, QStringLiteral("mixed.wav"), true);
    EXPECT_EQ(availability({mixed}), MeetingRetryAvailability::unavailable(noSourceAudio));
    EXPECT_EQ(availability({}), MeetingRetryAvailability::unavailable(noSourceAudio));
}

TEST_F(MeetingRetryAvailabilityTest, UnreadableAssetsAndUnknownStatusesCountAsNothing) {
    MeetingCaptureRecord record = MeetingCaptureRecord::make(
        QStringLiteral("Call"), created, created, std::nullopt, MeetingCaptureStatus::failed,
        std::nullopt, QStringLiteral("microphone+systemAudio"), std::nullopt);
    // Storage that cannot be parsed is treated as an empty list, so the user sees the ordinary
    // message for missing source audio.
    record.assetsStorage = QByteArray("{not json");
    EXPECT_EQ(MeetingRetrySupport::retryAvailability(record, *FileOperations::standard()),
              MeetingRetryAvailability::unavailable(noSourceAudio));

    // With readable assets and a file on disk again, only the status can still prevent the retry.
    // "Failed" with a capital is not the stored spelling and so does not count as failed.
    record.setAssets({asset(MeetingAssetKind::microphone, QStringLiteral("mic.wav"), true)});
    record.statusRawValue = QStringLiteral("Failed");
    EXPECT_FALSE(
        MeetingRetrySupport::retryAvailability(record, *FileOperations::standard()).isAvailable());
}

} // namespace meetingRetrySupportTests
} // namespace
} // namespace velmora
