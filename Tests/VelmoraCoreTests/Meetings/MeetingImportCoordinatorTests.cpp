/*
 * Runs whole imports, and one retry, through the coordinator and then compares what the library,
 * the disk, the scripted engine and the published status list each show. A test makes a media
 * file, queues an engine reply, calls the fixture's importFile, and inspects both the returned
 * record and the stored one. The reply has to be queued before the import starts, and changes to
 * the clock, the storage cap or the summary failure flag must also come first. Between them the
 * tests cover success, the quality gate, a failed summary, unusable input, cancellation with
 * retry, eviction and the preflight warning.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCoreTests/Meetings/MeetingImportFixture.h"

#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stop_token>

namespace velmora {
namespace {
namespace meetingImportCoordinatorTests {

namespace fs = std::filesystem;
using Engine = test::ScriptedImportEngine;
using Reply = Engine::Reply;
using dantrel::test::LogCapture;
using test::cancelledReason;
using test::contents;
using test::retriedText;
using test::reviewReason;
using test::spokenText;

// Imports of real media files into a real library and meeting store.
using MeetingImportCoordinatorTest = test::MeetingImportFixture;

// Follows one successful import from end to end, so a change to any stage is likely to show here
// first. The padded title, the template and the profile are set to non-default values so that
// their arrival in the saved meeting can be told from a default.
TEST_F(MeetingImportCoordinatorTest, SpokenFileBecomesAReadyMeetingFromItsOwnCopy) {
    const fs::path picked = spokenM4a("Weekly sync.m4a");
    // The bytes are taken before the import so that both the copy and the picked file can be
    // compared with them afterwards.
    const QByteArray original = contents(picked);
    engine_.push({spokenText});
    const TranscriptionReprocessProfile initialProfile = speechAware().profile;
    MeetingImportCoordinator::ImportRequest importRequest = request(picked, "  Weekly sync\n");
    importRequest.templateId = BuiltInMeetingTemplates::standup().id;
    importRequest.initialReprocessProfile = initialProfile;
    std::optional<MeetingCaptureRecord> seen;
    // Starts as true so the later expectation can only pass if the callback really ran and found
    // no meetings folder.
    bool folderExistedWhenCreated = true;
    // The callback captures locals by reference, which holds because importFile does not return
    // until the import has ended.
    importRequest.onMeetingCreated = [&](const MeetingCaptureRecord& meeting) {
        seen = meeting;
        folderExistedWhenCreated = fs::exists(meetingsFolder());
    };

    const MeetingCaptureRecord result = importFile(std::move(importRequest));

    // Announced before any file work, already saved.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->id, result.id);
    EXPECT_EQ(seen->status(), MeetingCaptureStatus::processing);
    EXPECT_TRUE(seen->assets().isEmpty());
    EXPECT_FALSE(folderExistedWhenCreated);
    // The fixture records a status only when it differs from the last one seen, so this list is
    // the order of transitions, not the number of saves.
    EXPECT_EQ(statuses_.value(result.id), (QStringList{"processing", "summarizing", "ready"}));

    // The caller gets the same record that was persisted, so nothing may be changed on it after
    // the last save.
    EXPECT_EQ(result, saved(result.id));
    EXPECT_EQ(result.title, "Weekly sync");
    EXPECT_EQ(result.sourceConfiguration, "importedFile");
    EXPECT_EQ(result.templateId(), BuiltInMeetingTemplates::standup().id);
    // The clock stands still during this test, so creation and start can be compared exactly
    // instead of within a tolerance.
    EXPECT_EQ(result.createdAt, now_);
    EXPECT_EQ(result.startedAt, now_);
    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(result.failureReason, std::nullopt);

    // The picked file is copied, untouched, and the copy is what was heard.
    const QList<MeetingAsset> assets = result.assets();
    ASSERT_EQ(assets.size(), 1);
    const fs::path copy = assets[0].identifier.toStdString();
    EXPECT_EQ(assets[0].kind, MeetingAssetKind::importedFile);
    EXPECT_EQ(assets[0].displayName, "Weekly sync.m4a");
    // The layout is the meetings folder, then the meeting id in upper case without braces, then
    // the asset kind, then the file. Code that looks for a meeting's folder depends on this exact
    // spelling on a case-sensitive file system.
    EXPECT_EQ(copy.parent_path(),
              meetingsFolder() / result.id.toString(QUuid::WithoutBraces).toUpper().toStdString() /
                  "importedFile");
    EXPECT_EQ(copy.extension(), ".m4a");
    // The parse gives a null id for text that is not a UUID, so this shows the copy has a
    // generated name. The user's own file name survives only as the display name checked above.
    EXPECT_FALSE(QUuid::fromString(QString::fromStdString(copy.stem().string())).isNull());
    EXPECT_EQ(contents(copy), original);
    EXPECT_EQ(contents(picked), original);
    EXPECT_EQ(engine_.inputs(), (QList<fs::path>{copy}));
    // The profile passed with the request must reach the engine unchanged, and it is checked again
    // below on the transcript artifact.
    EXPECT_EQ(engine_.profiles(),
              (QList<std::optional<TranscriptionReprocessProfile>>{initialProfile}));
    EXPECT_EQ(engine_.retainedCopies(), 0);

    // One library record pointing at the copy, one transcript linked to it.
    const QList<TranscriptionRecord> records = libraryRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].modeName, "Meeting Import");
    // The library stores a fully encoded file URL while the meeting asset stores a plain path, so
    // the two identifiers cannot be compared without this conversion.
    EXPECT_EQ(records[0].audioFileIdentifier,
              QUrl::fromLocalFile(Engine::text(copy)).toString(QUrl::FullyEncoded));
    EXPECT_EQ(records[0].text, spokenText);
    EXPECT_EQ(records[0].backend, "Local (whisper.cpp)");
    EXPECT_EQ(records[0].qualityStateRawValue, "good");
    EXPECT_FALSE(records[0].isAIEnhanced);
    // The link runs both ways: the meeting lists the record's id, and the transcript artifact
    // below names the same id.
    EXPECT_EQ(result.transcriptRecordIDs(), (QList<QUuid>{records[0].id}));
    const QList<MeetingTranscriptArtifact> transcripts = result.transcriptArtifacts();
    ASSERT_EQ(transcripts.size(), 1);
    EXPECT_EQ(transcripts[0].sourceLabel, "Imported file");
    EXPECT_EQ(transcripts[0].sourceRole, MeetingTranscriptSourceRole::importedFile);
    EXPECT_EQ(transcripts[0].speakerLabel, std::nullopt);
    EXPECT_EQ(transcripts[0].text, spokenText);
    EXPECT_EQ(transcripts[0].transcriptRecordID, records[0].id);
    EXPECT_EQ(transcripts[0].appliedReprocessProfile, initialProfile);
    ASSERT_TRUE(transcripts[0].importDiagnostics);
    EXPECT_EQ(transcripts[0].createdAt, now_);

    // The meeting lasts as long as its audio.
    ASSERT_GT(records[0].duration, 1.0);
    // Seconds become whole milliseconds by rounding, not truncation: a duration of 3.2506 gives
    // 3250.6 and so an end 3251 ms after the start.
    EXPECT_EQ(result.endedAt, now_.addMSecs(qint64(std::llround(records[0].duration * 1000.0))));

    // Summary with the template's hints only, then entities.
    ASSERT_EQ(summaryConfigurations_.size(), 1);
    // The expected value names only the hints and leaves the other fields at their defaults, so
    // equality also shows that the import set nothing else.
    EXPECT_EQ(summaryConfigurations_[0],
              (MeetingSummarizationConfiguration{
                  .templateHints = BuiltInMeetingTemplates::standup().summaryPromptHints}));
    EXPECT_EQ(result.summaryArtifacts().size(), 1);
    EXPECT_FALSE(result.actionItems().isEmpty());
    EXPECT_TRUE(provider_.server.requests().empty());
    EXPECT_TRUE(result.searchableText.contains("budget"));
}

// A title is trimmed first, and only if nothing is left does the file's name without its extension
// take its place. So \" \\n\\t\" with \"Weekly sync.m4a\" becomes \"Weekly sync\", while \" Budget
// review \\n\" wins over \"call\". The copy keeps the picked extension, including having none at
// all.
TEST_F(MeetingImportCoordinatorTest, TitleAndCopyNameComeFromThePickedFile) {
    struct Case {
        const char* name;
        QString fileName;
        QString title;
        QString expectedTitle;
        std::string expectedExtension;
    };
    const QList<Case> cases = {
        {"blank title", "Weekly sync.m4a", " \n\t", "Weekly sync", ".m4a"},
        {"no extension", "recording", "", "recording", ""},
        {"typed title", "call.mp4", " Budget review \n", "Budget review", ".mp4"},
    };
    // The imports pile up in one library, so the checks read the returned record and do not use
    // onlyMeeting, which expects a single meeting.
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        const fs::path picked = example.fileName.endsWith(".mp4") ? video(example.fileName, true)
                                                                  : spokenM4a(example.fileName);
        // Queued inside the loop because every import asks the engine once and needs its own
        // reply.
        engine_.push({spokenText});

        const MeetingCaptureRecord result = importFile(request(picked, example.title));

        EXPECT_EQ(result.title, example.expectedTitle);
        ASSERT_EQ(result.assets().size(), 1);
        const fs::path copy = result.assets()[0].identifier.toStdString();
        EXPECT_EQ(copy.extension().string(), example.expectedExtension);
        EXPECT_FALSE(QUuid::fromString(QString::fromStdString(copy.stem().string())).isNull());
        EXPECT_EQ(result.assets()[0].displayName, example.fileName);
        EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
    }
}

// The gate does not decide whether the import succeeds. Each state ends in a ready meeting with
// its transcript and library record kept; a blocked one merely skips the summarizing status,
// carries the review text as its failure reason and has no summary, participants, action items or
// topics.
TEST_F(MeetingImportCoordinatorTest, QualityGateDecidesWhetherSummaryAndEntitiesAreDrawn) {
    struct Case {
        TranscriptQualityState state;
        bool passes;
    };
    // A recommended review still passes the gate; of these states only the incomplete and the
    // likely broken ones are stopped.
    const QList<Case> cases = {
        {TranscriptQualityState::reviewRecommended, true},
        {TranscriptQualityState::incompleteCapture, false},
        {TranscriptQualityState::likelyBroken, false},
    };
    const fs::path picked = spokenM4a("call.m4a");
    for (const Case& example : cases) {
        SCOPED_TRACE(toRawValue(example.state).toStdString());
        engine_.push({spokenText, example.state});
        // The same file is imported once per state into one library, so the check is on growth by
        // one: the second case goes from one record to two.
        const qsizetype recordsBefore = libraryRecords().size();

        const MeetingCaptureRecord result = importFile(request(picked));

        EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
        EXPECT_EQ(result.transcriptArtifacts().size(), 1);
        EXPECT_EQ(result.transcriptRecordIDs().size(), 1);
        EXPECT_EQ(libraryRecords().size(), recordsBefore + 1);
        EXPECT_EQ(history_->record(result.transcriptRecordIDs().value(0))->qualityStateRawValue,
                  toRawValue(example.state));
        if (example.passes) {
            EXPECT_EQ(result.failureReason, std::nullopt);
            EXPECT_EQ(result.summaryArtifacts().size(), 1);
            EXPECT_FALSE(result.actionItems().isEmpty());
            EXPECT_EQ(statuses_.value(result.id),
                      (QStringList{"processing", "summarizing", "ready"}));
        } else {
            EXPECT_EQ(result.failureReason, reviewReason);
            EXPECT_TRUE(result.needsReview());
            EXPECT_TRUE(result.summaryArtifacts().isEmpty());
            EXPECT_TRUE(result.participants().isEmpty());
            EXPECT_TRUE(result.actionItems().isEmpty());
            EXPECT_TRUE(result.topics().isEmpty());
            // Summarizing must not appear even briefly, since the fixture would have noted it from
            // the published list.
            EXPECT_EQ(statuses_.value(result.id), (QStringList{"processing", "ready"}));
        }
    }
}

// A summary is optional to an import: when its stage throws, the error goes to the log and not to
// the caller, and entity extraction still runs on the transcript. The meeting therefore ends ready
// with action items and with no failure reason.
TEST_F(MeetingImportCoordinatorTest, FailedSummaryIsLoggedAndTheMeetingIsReadyWithEntities) {
    summaryFails_ = true;
    engine_.push({spokenText});
    // Has to exist before the import runs, or the message would be written with nobody collecting
    // it.
    const LogCapture log(QStringLiteral("com.dantrel.MeetingImport"));

    const MeetingCaptureRecord result = importFile(request(spokenM4a("call.m4a")));

    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_TRUE(result.summaryArtifacts().isEmpty());
    EXPECT_FALSE(result.actionItems().isEmpty());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].first, QtCriticalMsg);
    // The fixture's stage throws \"drafting failed\", and that text must not show up here. Error
    // details are masked because they could carry words from the meeting.
    EXPECT_EQ(log.messages()[0].second, "Meeting summary generation failed: <private>");
}

// A failed import throws, yet leaves a meeting behind that holds the same message, the source copy
// and an end time. Neither a transcript nor a library record may remain, so a failure cannot look
// like a partly finished import.
TEST_F(MeetingImportCoordinatorTest, UnusableFileOrFailingEngineLeavesAFailedMeetingWithItsCopy) {
    struct Case {
        const char* name;
        // A function and not a path, so that each file is made only when its case runs.
        std::function<fs::path()> file;
        // None: the file must fail before the engine is asked.
        std::optional<Reply> reply;
        // The text the failure carries; none: any non-empty description.
        std::optional<QString> reason;
    };
    const QList<Case> cases = {
        {"video without audio", [this] { return video("silent-film.mp4", false); }, std::nullopt,
         std::nullopt},
        {"zero-byte file",
         [this] {
             const fs::path empty = media("empty.m4a");
             std::ofstream{empty};
             return empty;
         },
         std::nullopt, std::nullopt},
        {"engine fails", [this] { return spokenM4a("call.m4a"); },
         Reply{{}, TranscriptQualityState::good, QStringLiteral("engine down")},
         QStringLiteral("Transcription failed: engine down")},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // Folder and library are both emptied before every case, because onlyMeeting below expects
        // exactly one meeting.
        std::filesystem::remove_all(meetingsFolder());
        for (const MeetingCaptureRecord& meeting : library_->fetchMeetings({})) {
            store_->deleteMeeting(meeting, nullptr, nullptr, false);
        }
        const fs::path picked = example.file();
        const QByteArray original = contents(picked);
        if (example.reply) {
            engine_.push(*example.reply);
        }
        // The engine's call list is never reset between cases, so the last check compares against
        // this starting count.
        const qsizetype engineCalls = engine_.profiles().size();
        // Ten minutes are added per case, giving 9:40, 9:50 and 10:00, so an end time equal to
        // now_ must belong to this case's import.
        now_ = now_.addSecs(600);

        QString thrown;
        try {
            importFile(request(picked));
            ADD_FAILURE() << "the import succeeded";
        } catch (const CancellationError&) {
            ADD_FAILURE() << "a failure came as a cancellation";
        } catch (const std::exception& error) {
            thrown = QString::fromUtf8(error.what());
        }

        const MeetingCaptureRecord meeting = onlyMeeting();
        EXPECT_EQ(meeting.status(), MeetingCaptureStatus::failed);
        // The thrown text and the stored reason must be identical, so the caller and the meeting
        // list tell the user the same thing.
        EXPECT_EQ(meeting.failureReason, thrown);
        EXPECT_FALSE(thrown.isEmpty());
        if (example.reason) {
            EXPECT_EQ(thrown, *example.reason);
        }
        // A failed import ends at the clock's time, not at the start plus the audio length as a
        // successful one does.
        EXPECT_EQ(meeting.endedAt, now_);
        ASSERT_EQ(meeting.assets().size(), 1);
        EXPECT_EQ(contents(meeting.assets()[0].identifier.toStdString()), original);
        EXPECT_TRUE(fs::exists(picked));
        EXPECT_TRUE(meeting.transcriptRecordIDs().isEmpty());
        EXPECT_TRUE(meeting.transcriptArtifacts().isEmpty());
        EXPECT_TRUE(libraryRecords().isEmpty());
        // With no scripted reply the count must stay as it was, which proves that the file was
        // turned down before transcription.
        EXPECT_EQ(engine_.profiles().size(), engineCalls + (example.reply ? 1 : 0));
    }
}

// Cancels in the middle of transcription and then reprocesses the same meeting. It shows that the
// copy is recorded on the meeting before the engine starts, that cancelling leaves that asset list
// alone, and that the retry completes the existing meeting instead of adding another.
TEST_F(MeetingImportCoordinatorTest, CancelledImportKeepsItsCopyAndARetryFinishesFromIt) {
    const fs::path picked = spokenM4a("call.m4a");
    std::stop_source stop;
    std::optional<MeetingCaptureRecord> duringTranscription;
    engine_.push({.text = spokenText, .waitsForStop = true, .during = [&] {
                      duringTranscription = onlyMeeting();
                      // The stop is posted to the event loop instead of requested here, so this
                      // callback returns first and the stop arrives while the engine's reply is
                      // pending.
                      QTimer::singleShot(0, [&stop] { stop.request_stop(); });
                  }});

    EXPECT_THROW(importFile(request(picked), stop.get_token()), CancellationError);

    ASSERT_TRUE(duringTranscription);
    EXPECT_EQ(duringTranscription->status(), MeetingCaptureStatus::processing);
    const MeetingCaptureRecord cancelled = onlyMeeting();
    EXPECT_EQ(cancelled.status(), MeetingCaptureStatus::failed);
    EXPECT_EQ(cancelled.failureReason, cancelledReason);
    ASSERT_EQ(cancelled.assets().size(), 1);
    // Cancelling may change the status and the reason but must keep the very same assets, since a
    // retry finds its audio through them.
    EXPECT_EQ(cancelled.assets(), duringTranscription->assets());
    const fs::path copy = cancelled.assets()[0].identifier.toStdString();
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(libraryRecords().isEmpty());

    // The retry hears the preserved copy even when the picked file is gone.
    fs::remove(picked);
    engine_.push({retriedText});
    // One hour later, at 10:30, so the end time checked below can come only from the retry and not
    // from the cancelled run.
    now_ = now_.addSecs(3600);
    const MeetingCaptureRecord retried = reprocess(cancelled, std::nullopt);

    EXPECT_EQ(engine_.inputs().last(), copy);
    // No recommendation was chosen for the retry, so the engine must be called without a profile.
    EXPECT_EQ(engine_.profiles().last(), std::nullopt);
    EXPECT_EQ(retried, saved(cancelled.id));
    EXPECT_EQ(retried.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(retried.failureReason, std::nullopt);
    // A retry ends the meeting at the clock's time, unlike a first import, which adds the audio
    // length to the start.
    EXPECT_EQ(retried.endedAt, now_);
    ASSERT_EQ(retried.transcriptArtifacts().size(), 1);
    EXPECT_EQ(retried.transcriptArtifacts()[0].sourceLabel, "Imported file");
    EXPECT_EQ(retried.transcriptArtifacts()[0].text, retriedText);
    const QList<TranscriptionRecord> records = libraryRecords();
    // The cancelled run left no record, so the retry's record must be the only one.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].modeName, "Meeting Import");
    EXPECT_EQ(records[0].audioFileIdentifier,
              QUrl::fromLocalFile(Engine::text(copy)).toString(QUrl::FullyEncoded));
    EXPECT_EQ(retried.transcriptRecordIDs(), (QList<QUuid>{records[0].id}));
    EXPECT_EQ(retried.transcriptArtifacts()[0].transcriptRecordID, records[0].id);
    EXPECT_EQ(retried.summaryArtifacts().size(), 1);
}

// The cap counts all meeting folders together. When a new copy pushes the total over it, the older
// meeting loses its files but keeps its library entry, and the meeting being imported is spared.
TEST_F(MeetingImportCoordinatorTest, ImportOverTheCapEvictsOlderMeetingsButNeverItself) {
    // An older meeting whose folder alone is under the cap.
    MeetingAssetStore assets({.fileOperations = FileOperations::standard(),
                              .baseDirectory = meetingsFolder(),
                              .storageLimitBytesProvider = {}});
    MeetingCaptureRecord older = MeetingCaptureRecord::make(
        "Older", now_.addDays(-3), now_.addDays(-3), now_.addDays(-3), MeetingCaptureStatus::ready,
        std::nullopt, "importedFile", std::nullopt);
    const fs::path olderFile =
        assets.reserveAssetURL(older.id, MeetingAssetKind::importedFile, "wav");
    // An output stream creates a file but no folders, so the reservation above must already have
    // made them. The temporary stream closes at the end of this statement, which puts all 50,000
    // bytes on disk before the import.
    std::ofstream(olderFile) << std::string(50'000, 'x');
    older.setAssets({{QUuid::createUuid(), MeetingAssetKind::importedFile, Engine::text(olderFile),
                      "old.wav", now_.addDays(-3)}});
    older = store_->addMeeting(older);

    const fs::path picked = spokenM4a("call.m4a");
    // Leaves room for the new copy plus 1,000 bytes. If the picked file has 60,000 bytes, the cap
    // is 61,000: the older 50,000 fit alone, but both together make 110,000 and force an eviction.
    capBytes_ = qint64(fs::file_size(picked)) + 1'000;
    engine_.push({spokenText});

    const MeetingCaptureRecord result = importFile(request(picked));

    // Two steps up from the file, past the asset kind, is the meeting's own folder, so the whole
    // folder must be gone and not just the file.
    EXPECT_FALSE(fs::exists(olderFile.parent_path().parent_path()));
    // The saved record must lose its asset entries too, or it would point at files that no longer
    // exist.
    EXPECT_TRUE(saved(older.id).assets().isEmpty());
    ASSERT_EQ(result.assets().size(), 1);
    EXPECT_TRUE(fs::exists(result.assets()[0].identifier.toStdString()));
    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
}

// The failure reason doubles as the place for a warning while a meeting is processing. It has to
// be cleared at the end, because a ready meeting that still carried it would read as one with a
// problem.
TEST_F(MeetingImportCoordinatorTest, PreflightWarningShowsWhileProcessingAndClearsWhenReady) {
    const fs::path picked = mostlySilentM4a("mostly silent.m4a");
    std::optional<MeetingCaptureRecord> duringTranscription;
    engine_.push({.text = spokenText, .during = [&] {
                      // Read from the library while the engine is working, since the warning is
                      // gone again by the time importFile returns.
                      duringTranscription = onlyMeeting();
                  }});

    const MeetingCaptureRecord result = importFile(request(picked));

    ASSERT_TRUE(duringTranscription);
    EXPECT_EQ(duringTranscription->status(), MeetingCaptureStatus::processing);
    ASSERT_TRUE(duringTranscription->failureReason);
    // Either wording is accepted, because whether the long silence or the low speech share is
    // reported depends on how the generated audio is measured.
    EXPECT_TRUE(duringTranscription->failureReason->contains("silence") ||
                duringTranscription->failureReason->contains("speech coverage"))
        << duringTranscription->failureReason->toStdString();
    EXPECT_EQ(result.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(result.failureReason, std::nullopt);
}

} // namespace meetingImportCoordinatorTests
} // namespace
} // namespace velmora
