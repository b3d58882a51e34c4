/*
 * Drives AppState's file import from end to end: manual imports, jobs from a watched folder,
 * refusals, failures and cancellation. The tests use a real speech model and real audio files,
 * made by the tests or encoded with ffmpeg, while notifications, sounds and the pasteboard are
 * read back through the harness. Two kinds of time are in play: work is awaited by turning the
 * event loop in real time, but delays such as the return to idle pass when a test advances the
 * harness clock. A typical test prepares the state, starts an import, waits for a recording state
 * or for the job to finish, then checks what was published and what the library stored.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/FileTranscription/WatchFolderStoredFiles.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QFile>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace appStateFileWorkflowTests {

namespace fs = std::filesystem;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Backend = TranscriptionBackend;
using Case = RecordingState::Case;
using namespace std::chrono_literals;

const QString base = QStringLiteral("ggml-base");

// GoogleTest builds a new fixture for each test, so counts of stored records and of notifications
// start afresh and a test can expect exact numbers.
class AppStateFileWorkflowTest : public testing::Test {
protected:
    // Dereferences the harness's pointer at the time of the call, so a test calls makeState() or
    // useLocalWhisper() before it.
    AppState& state() { return *harness_.state; }

    // The generated Whisper model, active and chosen; it hears " hello".
    void useLocalWhisper() {
        // The order matters: the model file has to be on disk before the rescan can find it, and
        // both come before the state is made, which then settles on the local backend without a
        // test selecting it.
        harness_.placeModel(base);
        harness_.rescan();
        harness_.makeState();
        test::AppStateHarness::settle();
        ASSERT_EQ(state().selectedBackend(), Backend::whisperLocal);
    }

    // A file of exactly size bytes that takes no room on disk.
    fs::path sparseFile(const QString& name, qint64 size) const {
        const fs::path file = fs::path(harness_.folder.path().toStdString()) / name.toStdString();
        // Opening with WriteOnly truncates a file that is already there, so a name can be used
        // again with another size, as the size limit test does with big.m4a.
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(out.resize(size));
        return file;
    }

    // Converts a tone into a container with ffmpeg; without the tone when
    // audio is false (a video-only file).
    fs::path encoded(const QString& name, bool audio) const {
        const fs::path out = fs::path(harness_.folder.path().toStdString()) / name.toStdString();
        // The -y option overwrites an existing output instead of asking, since nobody could
        // answer; the error log level keeps stderr down to what is worth printing when the exit
        // code check fails.
        QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                              QStringLiteral("error"), QStringLiteral("-y")};
        if (audio) {
            const fs::path tone = harness_.toneFile(QStringLiteral("source.wav"), 2.0);
            arguments << QStringLiteral("-i") << QString::fromStdString(tone.string());
        } else {
            // The input is generated by ffmpeg's lavfi device: one second of black, 32 by 32
            // pixels. With no second input, the output has no audio stream at all, which differs
            // from a silent one.
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                      << QStringLiteral("color=c=black:s=32x32:d=1");
        }
        // The output path comes last, and ffmpeg picks the container from its extension, so the
        // caller chooses between .m4a and .mp4 through the name.
        arguments << QString::fromStdString(out.string());
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return out;
    }

    // Joins both parts of a notification as "summary|body", so that one string serves two kinds of
    // match: startsWith tests the summary, while contains finds a text in either part.
    std::vector<QString> notificationBodies() const {
        std::vector<QString> bodies;
        for (const auto& call : harness_.notificationService.notifyCalls()) {
            bodies.push_back(call.summary + QStringLiteral("|") + call.body);
        }
        return bodies;
    }

    // The 60 s are real time and leave room for an actual transcription. The harness clock stands
    // still meanwhile, so a completed state does not lapse to idle while a test is waiting for it.
    // A timeout gives false, which callers assert on.
    bool waitForState(Case wanted) {
        return runEventLoopUntil([&] { return state().recordingState().stateCase() == wanted; },
                                 60s);
    }

    test::AppStateHarness harness_;
};

// A manual import during a dictation is turned down, not queued: the recording state stays as it
// was, no job is made, and the user gets a notification and the log a line.
TEST_F(AppStateFileWorkflowTest, ImportsAreRefusedWhileTheApplicationIsBusy) {
    harness_.makeState();
    struct Row {
        RecordingState busy;
        QString message;
    };
    // Starting, recording and paused share one message; processing has its own.
    const std::vector<Row> rows{
        {RecordingState::starting(),
         FileTranscriptionRun::importBlockedWhileRecordingMessage.toString()},
        {RecordingState::recording(),
         FileTranscriptionRun::importBlockedWhileRecordingMessage.toString()},
        {RecordingState::paused(),
         FileTranscriptionRun::importBlockedWhileRecordingMessage.toString()},
        {RecordingState::processing(),
         FileTranscriptionRun::importBlockedWhileProcessingMessage.toString()},
    };
    const fs::path file = harness_.toneFile(QStringLiteral("busy.wav"), 1.0);
    for (const Row& row : rows) {
        // Made anew for each row, so that the log line checked at the end of the row was written
        // by that row's refusal.
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppState"));
        state().setRecordingState(row.busy);
        // Read after the busy state is set, so that a difference later could come from the refused
        // import alone. An unchanged generation shows that the refusal did not begin a new
        // session.
        const quint64 gate =
            state().fileTranscriptionJobs().fileTranscriptionSessionGate().generation;
        EXPECT_FALSE(state().transcribeFile(file));
        EXPECT_EQ(state().recordingState(), row.busy);
        EXPECT_EQ(state().fileTranscriptionJobs().fileTranscriptionSessionGate().generation, gate);
        EXPECT_FALSE(state().fileTranscriptionJobs().fileTranscriptionTask());
        // The notification may arrive after transcribeFile has returned, so the event loop is
        // turned until it does. Calls pile up over the rows, hence the look at the newest; the
        // empty check keeps back() valid.
        ASSERT_TRUE(runEventLoopUntil([&] {
            const auto& calls = harness_.notificationService.notifyCalls();
            return !calls.empty() && calls.back().body.contains(row.message);
        })) << row.message.toStdString();
        EXPECT_TRUE(log.messages().contains(
            std::pair{QtInfoMsg, QStringLiteral("File transcription blocked: ") + row.message}));
    }
}

TEST_F(AppStateFileWorkflowTest, TheSizeLimitFollowsTheSelectedBackend) {
    harness_.makeState();
    struct Row {
        Backend backend;
        qint64 size;
        std::optional<QString> message;
    };
    // A megabyte is 1,048,576 bytes here and the shown size is rounded down: 30,000,000 bytes are
    // 28.6 MB and read "28 MB". The limit itself is still accepted: 25 MB is 26,214,400 bytes,
    // which passes for Deepgram, while one byte more fails for Groq and is still shown as 25 MB.
    // The local limit works the same way at 524,288,000 bytes.
    const std::vector<Row> rows{
        {Backend::cloudOpenAI, 30'000'000,
         QStringLiteral("File too large (28 MB). Maximum is 25 MB for OpenAI.")},
        {Backend::cloudGroq, 26'214'401,
         QStringLiteral("File too large (25 MB). Maximum is 25 MB for Groq.")},
        {Backend::cloudDeepgram, 26'214'400, std::nullopt},
        {Backend::whisperLocal, 30'000'000, std::nullopt},
        {Backend::whisperLocal, 524'288'000, std::nullopt},
        {Backend::parakeet, 524'288'001,
         QStringLiteral("File too large (500 MB). Maximum is 500 MB for Parakeet.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const fs::path file = sparseFile(QStringLiteral("big.m4a"), row.size);
        // An accepted row leaves a job behind. It is cancelled and the state put back to idle
        // before the next import, which would otherwise be refused for being busy and not judged
        // by its size.
        if (state().fileTranscriptionJobs().fileTranscriptionTask()) {
            state().cancelRecording(true);
        }
        state().setRecordingState(RecordingState::idle());
        state().setSelectedBackend(row.backend);
        const bool started = state().transcribeFile(file);
        // A row without a message is one that has to start, so the optional doubles as the
        // expected result.
        EXPECT_EQ(started, !row.message);
        if (row.message) {
            ASSERT_EQ(state().recordingState().stateCase(), Case::error);
            // The failure is there to dereference because the assertion above has established the
            // error state.
            const RecordingFailure failure = *state().recordingState().failure();
            EXPECT_EQ(failure.message(), *row.message);
            ASSERT_TRUE(failure.recoveryAction());
            EXPECT_EQ(failure.recoveryAction()->title, QStringLiteral("Open Dictation Settings"));
            EXPECT_EQ(failure.recoveryAction()->settingsTab, SettingsWindowTab::voiceSetup);
            EXPECT_EQ(failure.recoveryAction()->sectionTarget, std::nullopt);
            EXPECT_EQ(failure.recoveryAction()->mainWindowTab, std::nullopt);
        }
    }
    if (state().fileTranscriptionJobs().fileTranscriptionTask()) {
        state().cancelRecording(true);
    }
}

// Follows a successful manual import through everything it touches: progress stages, pasteboard,
// completion title, sounds, the library record and the timed return to idle.
TEST_F(AppStateFileWorkflowTest, AManualImportOfAnM4aEndsCopiedAndInTheLibrary) {
    useLocalWhisper();
    const fs::path file = encoded(QStringLiteral("meeting.m4a"), true);
    std::vector<QString> stages;
    // Notes a stage when it differs from the last one noted, so repeated progress within a stage
    // counts once. The cleared progress at the end is skipped here and checked separately.
    QObject::connect(&state(), &AppState::transcriptImportProgressChanged, [&] {
        if (const auto& progress = state().transcriptImportProgress();
            progress && (stages.empty() || stages.back() != progress->stage)) {
            EXPECT_EQ(progress->fileName, QStringLiteral("meeting.m4a"));
            stages.push_back(progress->stage);
        }
    });

    // The call returns once the job is started, with the state already at processing; the
    // transcription itself goes on while the event loop turns.
    ASSERT_TRUE(state().transcribeFile(file));
    EXPECT_EQ(state().recordingState().stateCase(), Case::processing);
    ASSERT_TRUE(waitForState(Case::complete));
    EXPECT_EQ(stages, (std::vector<QString>{QStringLiteral("Preparing file…"),
                                            QStringLiteral("Transcribing file…")}));
    EXPECT_EQ(state().transcriptImportProgress(), std::nullopt);
    EXPECT_EQ(state().processingStage(), std::nullopt);
    // The model's raw " hello" has been cleaned to "Hello." by now, and the same text must reach
    // the pasteboard, the last transcription and the record.
    EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("Hello."));
    EXPECT_EQ(state().lastTranscription(), QStringLiteral("Hello."));
    EXPECT_EQ(state().lastTranscriptionSource(),
              OnboardingCompletionSource::manualFileTranscription);
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied · 1 word"));
    EXPECT_EQ(harness_.sounds.front(), SoundEffect::recordStop);
    EXPECT_EQ(harness_.sounds.back(), SoundEffect::processingComplete);

    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].text, QStringLiteral("Hello."));
    EXPECT_EQ(records[0].qualityState(), TranscriptQualityState::good);
    EXPECT_EQ(records[0].backend, QStringLiteral("Whisper"));
    EXPECT_EQ(records[0].modelName, QStringLiteral("Base"));
    EXPECT_EQ(records[0].modeName, harness_.modes->activeMode().name);
    EXPECT_FALSE(records[0].isAIEnhanced);
    EXPECT_TRUE(records[0].audioFileIdentifier);

    // Idle two seconds later.
    harness_.clock.advance(1900ms);
    test::AppStateHarness::settle();
    EXPECT_EQ(state().recordingState().stateCase(), Case::complete);
    // 1900 ms leave the completion showing; 200 ms more make 2100, past the two seconds. The job
    // lasts through this delay, so its finish is what to wait for before expecting idle.
    harness_.clock.advance(200ms);
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return state().fileTranscriptionJobs().fileTranscriptionTask()->isFinished(); }));
    EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
}

// The engine's timed segments reach the library with the record, so the
// file's subtitles are timed by them, with the record's cleaned text.
TEST_F(AppStateFileWorkflowTest, ATranscribedFileKeepsItsTimedSegmentsForItsSubtitles) {
    useLocalWhisper();
    ASSERT_TRUE(state().transcribeFile(harness_.toneFile(QStringLiteral("tone.wav"), 3.0)));
    ASSERT_TRUE(waitForState(Case::complete));

    // Read back from the library file.
    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    const std::optional<QList<TranscriptExportItem>> items = harness_.history->exportItems(records);
    ASSERT_TRUE(items);
    // The generated model hears " hello" from half a second on, and times
    // its segment to the end of its 30 s window: the cue keeps to the file.
    ASSERT_EQ(items->front().segments.size(), 1);
    EXPECT_EQ(items->front().segments[0].start, 0.5);
    // The start of 0.5 s becomes 00:00:00,500, and the end is the tone's length of 3 s, not the
    // window's 30. The comparison is byte for byte, including the blank line that closes the cue.
    EXPECT_EQ(TranscriptExportSupport::data(TranscriptExportFormat::srt, *items,
                                            QStringLiteral("Dantrel")),
              QByteArray("1\n00:00:00,500 --> 00:00:03,000\nHello.\n\n"));
    // Carries the clock past the two second completion delay, so that the job ends before the
    // fixture is taken down.
    harness_.clock.advance(2100ms);
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return state().fileTranscriptionJobs().fileTranscriptionTask()->isFinished(); }));
}

TEST_F(AppStateFileWorkflowTest, AFailedManualImportKeepsARetryableRecordWhileTheFileExists) {
    useLocalWhisper();
    struct Row {
        QString name;
        bool videoOnly;
        bool deleteFirst;
    };
    for (const Row& row : {Row{QStringLiteral("video.mp4"), true, false},
                           Row{QStringLiteral("gone.mp4"), true, true}}) {
        SCOPED_TRACE(row.name.toStdString());
        // Both rows are video without sound. The first import fails because there is nothing to
        // hear, the second because the file is gone.
        const fs::path file = encoded(row.name, !row.videoOnly);
        // The file is gone by the job's conversion. (The entry does not look
        // for it; removing it only after the entry would race the job.)
        if (row.deleteFirst) {
            fs::remove(file);
        }
        // Even the missing file is accepted at the entry; the failure shows up later, as an error
        // state reached by the job.
        ASSERT_TRUE(state().transcribeFile(file));
        ASSERT_TRUE(waitForState(Case::error));
        EXPECT_EQ(state().transcriptImportProgress(), std::nullopt);
        EXPECT_EQ(state().processingStage(), std::nullopt);
        EXPECT_EQ(harness_.sounds.back(), SoundEffect::error);
        // Dismissed after its delay.
        harness_.clock.advance(5s);
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().fileTranscriptionJobs().fileTranscriptionTask()->isFinished(); }));
        EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
    }
    // Only the import whose file still existed left a failed record.
    const QList<TranscriptionRecord> records = harness_.storedRecords();
    // Two failed imports, one record: video.mp4 was still there to keep audio from, gone.mp4 was
    // not. The audio identifier is what a later retry needs.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].qualityState(), TranscriptQualityState::processingFailed);
    EXPECT_TRUE(records[0].audioFileIdentifier);
}

// Unlike a manual import, a watched folder's job is not refused while a recording runs. It holds
// back without touching the state, then runs once the state is idle.
TEST_F(AppStateFileWorkflowTest, AWatchedFolderJobWaitsWhileBusyThenEndsIdleWithANotice) {
    useLocalWhisper();
    const fs::path file = encoded(QStringLiteral("clip.mp4"), true);
    state().setRecordingState(RecordingState::recording());
    std::optional<QString> text;
    // The coroutine uses file and text by reference, so the test has to see the job finish before
    // these locals go out of scope.
    WorkflowTask job = WorkflowTask::run([&](std::stop_token stop) -> QCoro::Task<> {
        QCoro::Task<QString> running =
            state().transcribeFile(file, FileTranscriptionSource::watchFolder, stop);
        text = co_await std::move(running);
    });
    harness_.clock.advance(2s);
    test::AppStateHarness::settle();
    EXPECT_EQ(state().recordingState().stateCase(), Case::recording);
    EXPECT_TRUE(harness_.storedRecords().isEmpty());

    state().setRecordingState(RecordingState::idle());
    // The clock moves by hand, so the waiting job needs this half second to notice that the state
    // is idle again.
    harness_.clock.advance(500ms);
    ASSERT_TRUE(runEventLoopUntil([&] { return job.isFinished(); }, 60s));
    EXPECT_EQ(text, QStringLiteral("Hello."));
    // Idle as soon as the job is done, with no further advance of the clock: a watched folder's
    // job does not hold a completed state for two seconds as a manual import does.
    EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
    EXPECT_EQ(state().lastTranscriptionSource(),
              OnboardingCompletionSource::watchFolderTranscription);
    EXPECT_EQ(state().transcriptImportProgress(), std::nullopt);
    EXPECT_EQ(harness_.storedRecords().size(), 1);
    ASSERT_TRUE(runEventLoopUntil([&] {
        const auto bodies = notificationBodies();
        return std::any_of(bodies.begin(), bodies.end(), [](const QString& body) {
            return body.startsWith(QStringLiteral("Transcription Complete"));
        });
    }));
}

TEST_F(AppStateFileWorkflowTest, AFailedWatchedFolderJobReturnsToIdleAndRethrows) {
    useLocalWhisper();
    // 4096 zero bytes under an audio name: far below the size limit, so the import gets past that
    // check and fails at reading the audio.
    const fs::path file = sparseFile(QStringLiteral("corrupt.m4a"), 4096);
    bool threw = false;
    WorkflowTask job = WorkflowTask::run([&](std::stop_token stop) -> QCoro::Task<> {
        // A cancellation is swallowed without setting the flag, so the test passes only if the
        // job's real error reaches the caller.
        try {
            QCoro::Task<QString> running =
                state().transcribeFile(file, FileTranscriptionSource::watchFolder, stop);
            const QString unused = co_await std::move(running);
        } catch (const CancellationError&) {
        } catch (...) {
            threw = true;
        }
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return job.isFinished(); }, 60s));
    EXPECT_TRUE(threw);
    EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
    // In contrast to a failed manual import, no failed record is kept, although the file still
    // exists; the notification tells of the failure instead.
    EXPECT_TRUE(harness_.storedRecords().isEmpty());
    ASSERT_TRUE(runEventLoopUntil([&] {
        const auto bodies = notificationBodies();
        return std::any_of(bodies.begin(), bodies.end(), [](const QString& body) {
            return body.contains(QStringLiteral("Watch Folder: "));
        });
    }));
}

TEST_F(AppStateFileWorkflowTest, ASecondImportDuringTheFirstCompletionMakesTheFirstStale) {
    useLocalWhisper();
    ASSERT_TRUE(state().transcribeFile(harness_.toneFile(QStringLiteral("one.wav"), 2.0)));
    ASSERT_TRUE(waitForState(Case::complete));
    // Copies the handle, because the second import puts its own job in this place. The copy still
    // refers to the first job, so its cancellation can be observed.
    const WorkflowTask first = *state().fileTranscriptionJobs().fileTranscriptionTask();

    // The clock has not moved, so the first job is still in its completion delay. A completed
    // state does not count as busy, and the new import is accepted.
    ASSERT_TRUE(state().transcribeFile(harness_.toneFile(QStringLiteral("two.wav"), 2.0)));
    EXPECT_TRUE(first.isCancelled());
    EXPECT_EQ(state().recordingState().stateCase(), Case::processing);
    // The progress must be the second file's: the first job, now stale, may not clear or overwrite
    // it while it winds down.
    ASSERT_TRUE(state().transcriptImportProgress());
    EXPECT_EQ(state().transcriptImportProgress()->fileName, QStringLiteral("two.wav"));
    ASSERT_TRUE(waitForState(Case::complete));
    // The first record was stored before its job was cancelled, so both imports are in the
    // library.
    EXPECT_EQ(harness_.storedRecords().size(), 2);
}

TEST_F(AppStateFileWorkflowTest, ACancelledJobPublishesAndSavesNothing) {
    useLocalWhisper();
    ASSERT_TRUE(state().transcribeFile(harness_.toneFile(QStringLiteral("long.wav"), 2.0)));
    const WorkflowTask job = *state().fileTranscriptionJobs().fileTranscriptionTask();
    state().cancelRecording(true);
    // Waits for the job's real end, not just the cancel request, so that anything it still
    // published or saved on its way out would be caught below.
    ASSERT_TRUE(runEventLoopUntil([&] { return job.isFinished(); }, 60s));
    EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
    EXPECT_EQ(state().transcriptImportProgress(), std::nullopt);
    EXPECT_EQ(state().lastTranscription(), QString());
    EXPECT_TRUE(harness_.storedRecords().isEmpty());
}

TEST_F(AppStateFileWorkflowTest, AWavRenamedIntoTheWatchedFolderBecomesALibraryRecord) {
    useLocalWhisper();
    const fs::path root(harness_.folder.path().toStdString());
    const fs::path watched = root / "Watched";
    fs::create_directory(watched);
    // Files written an hour ago have settled.
    WatchFolderManager manager(
        harness_.defaults, harness_.clock, [] { return WatchFolderManager::systemNow() + 1h; },
        FileOperations::standard());
    // Becomes null when the state is destroyed, so a file detected after that ends the handler
    // quietly instead of reaching a dead object.
    QPointer<AppState> target(&state());
    manager.setOnFileDetected([target](fs::path file, std::stop_token stop) -> QCoro::Task<void> {
        if (!target) {
            co_return;
        }
        QCoro::Task<QString> job =
            target->transcribeFile(std::move(file), FileTranscriptionSource::watchFolder, stop);
        // Awaiting the job keeps the handler running until the transcription is over, and passes
        // its errors on to the manager. The text itself is dropped, since the record holds it.
        const QString unused = co_await std::move(job);
    });
    manager.startWatching(QString::fromStdString(watched.string()));
    ASSERT_TRUE(manager.isWatching());

    const fs::path staged = harness_.toneFile(QStringLiteral("memo.wav"), 2.0);
    // A rename makes the finished file appear in one step, so the manager does not meet it half
    // written. The watch is already running, which makes this an arrival and not a file found at
    // the start.
    ASSERT_EQ(std::rename(staged.c_str(), (watched / "memo.wav").c_str()), 0);
    ASSERT_TRUE(runEventLoopUntil([&] { return manager.processedCount() == 1; }, 60s));

    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].text, QStringLiteral("Hello."));
    EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
    // Loaded through reopened settings instead of asked of the manager, which shows that the
    // completed list was really stored, under the watched folder's path.
    const QList<WatchFolderQueuedFile> completed = WatchFolderStoredFiles::load(
        *harness_.reopenedSettings(),
        ServiceInitialValues::WatchFolderManager::completedKey.toString(), *manager.currentPath());
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed[0].path.endsWith(QStringLiteral("/memo.wav")));
    ASSERT_TRUE(runEventLoopUntil([&] {
        const auto bodies = notificationBodies();
        return std::any_of(bodies.begin(), bodies.end(), [](const QString& body) {
            return body.startsWith(QStringLiteral("Transcription Complete"));
        });
    }));
    manager.stopWatching();
}

} // namespace appStateFileWorkflowTests
} // namespace
} // namespace velmora
