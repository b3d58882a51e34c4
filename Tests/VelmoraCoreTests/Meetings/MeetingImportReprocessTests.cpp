/*
 * Runs a second transcription on imported meetings and checks what it does to the saved record,
 * the transcription library and the store's change signal. The tests queue scripted engine replies
 * before the calls that use them, import a generated file, then call reprocess with or without a
 * recommendation. A good run replaces the transcript and summary and adds a library record, and a
 * run that ends in an error adds none. The fixture's store, clock and engine are shared by both
 * steps, so baselines are taken between the import and the second run.
 */
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCoreTests/Meetings/MeetingImportFixture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stop_token>

namespace velmora {
namespace {
namespace meetingImportReprocessTests {

namespace fs = std::filesystem;
using Engine = test::ScriptedImportEngine;
using Reply = Engine::Reply;
using test::cancelledReason;
using test::contents;
using test::retriedText;
using test::reviewReason;
using test::spokenText;

// Retries and reprocessing of meetings imported from real media files.
using MeetingImportReprocessTest = test::MeetingImportFixture;

TEST_F(MeetingImportReprocessTest, ReprocessWithARecommendationReplacesResultsInOneCommit) {
    engine_.push({spokenText});
    const MeetingCaptureRecord imported = importFile(request(spokenM4a("call.m4a")));
    // Taken after the import, so the later equality proves that the second run added no status of
    // its own: a ready meeting is not seen to leave that state while it is reprocessed.
    const QStringList statusesBefore = statuses_.value(imported.id);
    int listChanges = 0;
    // Connected only after the import, whose own changes would otherwise be counted. The single
    // signal expected below is what shows that the new results arrive in one commit.
    QObject::connect(store_.get(), &MeetingCaptureStore::meetingsChanged,
                     [&listChanges] { ++listChanges; });
    engine_.push({retriedText});
    // A whole day's step keeps the new end time apart from the import's, so the endedAt check
    // cannot pass on the old value, and a createdAt or startedAt that moved would show.
    now_ = now_.addDays(1);

    const MeetingCaptureRecord result = reprocess(imported, speechAware());

    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(statuses_.value(imported.id), statusesBefore);
    EXPECT_EQ(engine_.profiles().last(), speechAware().profile);
    EXPECT_EQ(result, saved(imported.id));
    // Kept as they were.
    EXPECT_EQ(result.title, imported.title);
    EXPECT_EQ(result.createdAt, imported.createdAt);
    EXPECT_EQ(result.startedAt, imported.startedAt);
    EXPECT_EQ(result.templateIdString, imported.templateIdString);
    EXPECT_EQ(result.sourceConfiguration, imported.sourceConfiguration);
    EXPECT_EQ(result.assets(), imported.assets());
    // Replaced.
    const QList<TranscriptionRecord> records = libraryRecords();
    ASSERT_EQ(records.size(), 2);
    // The meeting keeps the ids of both library records, oldest first, although it holds just one
    // transcript artifact. Index 0 is the import's record and index 1 the new one, which the
    // artifact must point to.
    const QList<QUuid> recordIDs = result.transcriptRecordIDs();
    ASSERT_EQ(recordIDs.size(), 2);
    EXPECT_EQ(recordIDs[0], imported.transcriptRecordIDs().value(0));
    EXPECT_EQ(history_->record(recordIDs[1])->modeName, "Meeting Reprocess");
    EXPECT_EQ(history_->record(recordIDs[0])->modeName, "Meeting Import");
    const QList<MeetingTranscriptArtifact> transcripts = result.transcriptArtifacts();
    ASSERT_EQ(transcripts.size(), 1);
    EXPECT_EQ(transcripts[0].sourceLabel, QStringLiteral("Imported file · Speech-aware pass"));
    EXPECT_EQ(transcripts[0].text, retriedText);
    EXPECT_EQ(transcripts[0].transcriptRecordID, recordIDs[1]);
    EXPECT_EQ(transcripts[0].appliedReprocessProfile, speechAware().profile);
    ASSERT_EQ(result.summaryArtifacts().size(), 1);
    // A new id shows that the summary was made afresh, not kept from the import.
    EXPECT_NE(result.summaryArtifacts()[0].id, imported.summaryArtifacts().value(0).id);
    // One word has to be present and another gone, so the search text must be rebuilt from the new
    // results; appending to the old text would fail the second check.
    EXPECT_TRUE(result.searchableText.contains("contract"));
    EXPECT_FALSE(result.searchableText.contains("budget"));
    EXPECT_EQ(result.endedAt, now_);
    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
}

TEST_F(MeetingImportReprocessTest, HeldBackImportIsRescuedByARecommendationItOffered) {
    // Its long silence makes the import offer a speech-aware pass.
    engine_.push({spokenText, TranscriptQualityState::likelyBroken});
    const MeetingCaptureRecord imported = importFile(request(mostlySilentM4a("call.m4a")));
    // The reason must be set here, or finding it cleared after the rescue would prove nothing.
    ASSERT_EQ(imported.failureReason, reviewReason);
    const QList<TranscriptionReprocessRecommendation> offered =
        imported.transcriptArtifacts().value(0).reprocessRecommendations;
    // Stops the test before offered[0] is read from an empty list.
    ASSERT_FALSE(offered.isEmpty());
    engine_.push({retriedText});

    const MeetingCaptureRecord result = reprocess(imported, offered[0]);

    EXPECT_EQ(engine_.profiles().last(), offered[0].profile);
    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_EQ(result.transcriptArtifacts().value(0).sourceLabel,
              QStringLiteral("Imported file · ") + offered[0].profile.displayName);
    EXPECT_EQ(result.summaryArtifacts().size(), 1);
    EXPECT_FALSE(result.actionItems().isEmpty());
}

TEST_F(MeetingImportReprocessTest, HeldBackReprocessEmptiesPreviousSummaryAndEntities) {
    engine_.push({spokenText});
    const MeetingCaptureRecord imported = importFile(request(spokenM4a("call.m4a")));
    // Makes sure there is a summary to lose, since the emptiness checks at the end would otherwise
    // pass without the run doing anything.
    ASSERT_FALSE(imported.summaryArtifacts().isEmpty());
    // The reply carries text but is rated likelyBroken. The text is therefore still stored as the
    // transcript, while everything derived from the earlier one is dropped.
    engine_.push({retriedText, TranscriptQualityState::likelyBroken});

    const MeetingCaptureRecord result = reprocess(imported, speechAware());

    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
    // A held-back meeting is ready and has a failure reason at the same time, so status alone does
    // not tell it from a fully processed one.
    EXPECT_EQ(result.failureReason, reviewReason);
    EXPECT_EQ(result.transcriptArtifacts().value(0).text, retriedText);
    EXPECT_EQ(result.transcriptRecordIDs().size(), 2);
    EXPECT_TRUE(result.summaryArtifacts().isEmpty());
    EXPECT_TRUE(result.participants().isEmpty());
    EXPECT_TRUE(result.actionItems().isEmpty());
    EXPECT_TRUE(result.topics().isEmpty());
}

TEST_F(MeetingImportReprocessTest, FailedRunKeepsAReadyMeetingAndFailsAnyOther) {
    engine_.push({spokenText});
    const MeetingCaptureRecord ready = importFile(request(spokenM4a("call.m4a")));
    struct Case {
        const char* name;
        MeetingCaptureStatus previous;
        Reply reply;
        bool summaryFails;
        // Empty in the ready rows, which end with a comparison of the whole record and never read
        // it.
        QString reason;
    };
    // The fourth value of a reply is waitsForStop. Such a reply ends in cancellation, so the flag
    // also serves below as the expected outcome.
    const QList<Case> cases = {
        {"ready, engine fails",
         MeetingCaptureStatus::ready,
         {{}, TranscriptQualityState::good, QStringLiteral("engine down")},
         false,
         {}},
        {"ready, summary fails", MeetingCaptureStatus::ready, {retriedText}, true, {}},
        {"ready, cancelled", MeetingCaptureStatus::ready, {retriedText, {}, {}, true}, false, {}},
        {"failed, engine fails",
         MeetingCaptureStatus::failed,
         {{}, TranscriptQualityState::good, QStringLiteral("engine down")},
         false,
         QStringLiteral("Transcription failed: engine down")},
        {"failed, summary fails",
         MeetingCaptureStatus::failed,
         {retriedText},
         true,
         QStringLiteral("drafting failed")},
        {"failed, cancelled",
         MeetingCaptureStatus::failed,
         {retriedText, {}, {}, true},
         false,
         cancelledReason},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // Every row starts from the same imported record, so whatever the previous row saved is
        // overwritten by persist.
        MeetingCaptureRecord meeting = ready;
        meeting.setStatus(example.previous);
        // A marker: ready rows must still carry it after the run, and failed rows must have it
        // replaced by the new reason.
        meeting.failureReason = QStringLiteral("Earlier reason");
        ASSERT_TRUE(store_->persist(meeting));
        meeting = saved(meeting.id);
        summaryFails_ = example.summaryFails;
        std::stop_source stop;
        Reply reply = example.reply;
        if (reply.waitsForStop) {
            reply.during = [&stop] {
                // A zero timer puts the stop request off until the event loop next runs, after
                // this callback has returned, so the stop does not arrive from inside the engine's
                // own call.
                QTimer::singleShot(0, [&stop] { stop.request_stop(); });
            };
        }
        engine_.push(reply);
        now_ = now_.addSecs(60);

        bool cancelled = false;
        QString thrown;
        try {
            reprocess(meeting, speechAware(), stop.get_token());
            ADD_FAILURE() << "the run succeeded";
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (const std::exception& error) {
            thrown = QString::fromUtf8(error.what());
        }

        EXPECT_EQ(cancelled, example.reply.waitsForStop);
        // Only the import's record is there, even in the rows where transcription gave text and
        // the summary failed afterwards.
        EXPECT_EQ(libraryRecords().size(), 1);
        const MeetingCaptureRecord after = saved(meeting.id);
        if (example.previous == MeetingCaptureStatus::ready) {
            // Covers endedAt too: the clock moved on by 60 seconds, yet a ready meeting keeps its
            // earlier end.
            EXPECT_EQ(after, meeting);
            continue;
        }
        EXPECT_EQ(after.status(), MeetingCaptureStatus::failed);
        EXPECT_EQ(after.failureReason, example.reason);
        if (!cancelled) {
            EXPECT_EQ(thrown, example.reason);
        }
        EXPECT_EQ(after.endedAt, now_);
        // Only the status, the reason and the end changed.
        MeetingCaptureRecord expected = meeting;
        expected.failureReason = after.failureReason;
        expected.endedAt = after.endedAt;
        EXPECT_EQ(after, expected);
    }
}

TEST_F(MeetingImportReprocessTest, MissingSourceStopsARunBeforeAnythingChanges) {
    engine_.push({spokenText});
    const MeetingCaptureRecord imported = importFile(request(spokenM4a("call.m4a")));
    MeetingCaptureRecord withoutCopy = imported;
    withoutCopy.setAssets({});
    withoutCopy.setStatus(MeetingCaptureStatus::failed);
    withoutCopy.failureReason = QStringLiteral("Could not create the meeting folder");
    ASSERT_TRUE(store_->persist(withoutCopy));
    withoutCopy = saved(imported.id);

    struct Case {
        const char* name;
        // A function, because fetching the second row's meeting also deletes its audio. That must
        // happen when the row runs, not while the table is built.
        std::function<MeetingCaptureRecord()> meeting;
        QString expected;
    };
    const QList<Case> cases = {
        {"no imported source", [&] { return withoutCopy; },
         "Transcription failed: No imported source audio is available for reprocessing."},
        {"source removed",
         [&] {
             fs::remove(imported.assets()[0].identifier.toStdString());
             return imported;
         },
         "Transcription failed: The imported source audio could not be found."},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        const MeetingCaptureRecord meeting = example.meeting();
        // Puts the stored meeting into the row's state. For the second row this brings back the
        // assets that the first row's version lacked.
        ASSERT_TRUE(store_->persist(meeting));
        const MeetingCaptureRecord before = saved(meeting.id);
        // The number of engine calls so far. It must not grow, which shows that the source is
        // checked before the engine is asked.
        const qsizetype calls = engine_.profiles().size();

        try {
            reprocess(meeting, std::nullopt);
            ADD_FAILURE() << "the run succeeded";
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error.errorCase(), TranscriptionError::Case::transcriptionFailed);
            EXPECT_EQ(error.message(), example.expected);
        }

        // Even the failed meeting of the first row keeps its old reason and end time, unlike a
        // failed meeting whose run reaches the engine and breaks there.
        EXPECT_EQ(saved(meeting.id), before);
        EXPECT_EQ(engine_.profiles().size(), calls);
        EXPECT_EQ(libraryRecords().size(), 1);
    }
}

} // namespace meetingImportReprocessTests
} // namespace
} // namespace velmora
