/*
 * Runs the live meeting post-processor against a real store and library and checks what ends up
 * saved, logged and handed on to the summary stage. A test scripts what the engine returns for a
 * track, adds a meeting whose assets point at those files, runs the processor to completion, then
 * reads the record back from the library. Store change signals feed a status history, so the order
 * of states is checked as well as the last one. The log capture has to start after the meeting is
 * added and before processing, and engine replies are cleared wherever a later case reuses a track
 * length with a different answer.
 */
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCore/Presentation/MeetingFailureMessage.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"
#include "VelmoraCoreTests/Meetings/ScriptedTrackEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::runTask;

// Passed to LogCapture so that a test sees the processor's own lines; several tests compare the
// whole list, so an extra line in this category would fail them.
const QString logCategory = QStringLiteral("com.dantrel.MeetingLivePostProcessor");
const QString reviewReason =
    QStringLiteral("Transcript quality needs review before summary or action extraction.");
const QString noTranscriptReason =
    QStringLiteral("Dantrel couldn't transcribe either live meeting track.");
// Issue texts name the side that gave nothing, yet they are stored on the transcript of the other
// side, since that is the one that survives.
const QString remoteSilent =
    QStringLiteral("Remote/System audio did not produce a meaningful transcript.");
const QString microphoneSilent =
    QStringLiteral("Microphone audio did not produce a meaningful transcript.");

// Holds a request with a deadline and a decision, so heuristic extraction has something to find:
// tests using it expect a non-empty list of action items.
const QString microphoneText =
    QStringLiteral("Please send the budget by Friday. We decided to ship on Monday.");
// The word "contract" occurs in no title, topic or microphone text here, which lets a search-text
// check prove that this transcript was indexed.
const QString systemText = QStringLiteral("I need to review the contract before the call.");

using Reply = test::ScriptedTrackEngine::Reply;

// Drops the severity; tests that care about it read the message pairs directly.
QStringList logged(const LogCapture& log) {
    QStringList result;
    for (const auto& [type, text] : log.messages()) {
        result.append(text);
    }
    return result;
}

// Captured meetings in a real library whose tracks are real WAV files,
// transcribed by the real coordinator around a scripted engine. Summaries come from the heuristic
// drafting behind a stage that records the configuration it was given (or
// fails when told to); the entity pipeline talks to a loopback provider that
// must never be asked.
class MeetingLivePostProcessorTest : public test::MeetingLibraryFixture {
protected:
    void SetUp() override {
        MeetingLibraryFixture::SetUp();
        openStore();
        // Each change signal rescans the store's list and appends the watched meeting's status
        // only when it differs from the last one noted. A save that leaves the status alone
        // therefore adds no entry, and captured, captured, transcribing is kept as captured,
        // transcribing.
        QObject::connect(store_.get(), &MeetingCaptureStore::meetingsChanged, [this] {
            for (const MeetingCaptureRecord& meeting : store_->meetings()) {
                if (meeting.id == watched_ &&
                    (statuses_.isEmpty() || statuses_.last() != meeting.statusRawValue)) {
                    statuses_.append(meeting.statusRawValue);
                }
            }
        });
        // Consent is given up front, so a test that finds no provider requests shows that none
        // were made even with permission in place.
        provider_.acknowledge(AIProvider::openAI);
    }

    // The engine reports its calls in tenths of a second of audio, 1.0 s as 10 and 1.5 s as 15, so
    // tracks of one meeting need different lengths to be told apart. A reply is filled in order:
    // text, quality state, error description, then a callback that runs during transcription.
    fs::path track(const QString& name, double seconds, Reply reply) {
        return engine_.track(tracks_.filePath(name).toStdString(), seconds, std::move(reply));
    }
    // What a capture killed mid-write leaves: a tone cut to its first bytes.
    fs::path killedCapture(const QString& name, std::uintmax_t bytes) const {
        const fs::path file = tracks_.filePath(name).toStdString();
        test::ScriptedTrackEngine::writeTone(file, 2.0);
        // The cut happens after the whole two-second tone is written, so whatever the header says
        // about length no longer matches the file. 44 bytes keep just the header, while 1000 keep
        // the header and a sliver of samples.
        fs::resize_file(file, bytes);
        return file;
    }
    // The file need not exist; one case points an asset at a path that was never written.
    static MeetingAsset asset(MeetingAssetKind kind, const fs::path& file) {
        return {QUuid::createUuid(), kind, QString::fromStdString(file.string()), std::nullopt,
                QDateTime::currentDateTimeUtc()};
    }
    // Stores a meeting in the wanted state and makes it the one whose statuses are recorded.
    // Adding a second meeting moves the watch to that one, so a status history covers the latest
    // meeting added.
    MeetingCaptureRecord addMeeting(const QList<MeetingAsset>& assets,
                                    MeetingCaptureStatus status = MeetingCaptureStatus::captured,
                                    std::optional<QUuid> templateId = std::nullopt) {
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The sentence about stopping early is a stale failure reason. Because it starts out set,
        // a later check for no reason proves that processing cleared it.
        MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
            QStringLiteral("Weekly sync"), start, start, start.addSecs(60), status,
            QStringLiteral("Dantrel stopped before this meeting finished."),
            QStringLiteral("microphone+systemAudio"), templateId);
        meeting.setAssets(assets);
        // Left over from an earlier run; every end state replaces it.
        meeting.setTopics({MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Old topic"))});
        // The search text is derived from the other fields, so it is rebuilt once assets and
        // topics are in place.
        meeting.rebuildSearchableText();
        // Must come before the meeting is added: the store signals during the add, and the history
        // is expected to begin with the status the meeting was stored with.
        watched_ = meeting.id;
        return store_->addMeeting(meeting);
    }
    // Reads from the library and not from the store's list, so assertions see what was persisted.
    // An unknown id throws from value(), which fails the test; deletion is checked on the library
    // directly instead.
    MeetingCaptureRecord saved(const QUuid& id) const { return library_->meeting(id).value(); }

    // Wires the real processor to the fixture's store, engine and provider. The lambdas capture
    // the fixture itself, so counters and the failure switch can change between runs, and the
    // returned processor must not outlive the test.
    MeetingLivePostProcessor processor() {
        MeetingSummarizationPipeline summarization(
            &MeetingTranscriptAssembler::merge,
            [this](QString transcript,
                   std::optional<MeetingSummarizationConfiguration> configuration)
                -> QCoro::Task<MeetingSummaryDraft> {
                // Recorded before the failure switch is looked at, so a run that fails in drafting
                // still counts as an attempt.
                summaryConfigurations_.append(configuration);
                if (summaryFails_) {
                    // The co_return below makes this lambda a coroutine, so the exception is held
                    // in the task and surfaces where the pipeline awaits it, as a real drafting
                    // error would.
                    throw std::runtime_error("drafting failed");
                }
                co_return MeetingSummarizationPipeline::heuristicStructuredExtraction(transcript);
            },
            MeetingSummarizationPipeline::defaultBriefComposer());
        return MeetingLivePostProcessor(
            *store_,
            [this] {
                // The processor gets a factory and not a finished coordinator; the count shows how
                // often it asks for one, which is once per processed meeting.
                ++coordinatorsMade_;
                return engine_.coordinator();
            },
            std::move(summarization),
            MeetingEntityExtractionPipeline(provider_.consent, provider_.client()),
            {.language = QStringLiteral("en"),
             .backendDisplayName = QStringLiteral("Local (whisper.cpp)"),
             .modelName = QStringLiteral("ggml-base"),
             .processingOptions = {}});
    }
    // Builds a fresh processor for the run and keeps it alive in a local until the task has
    // finished, since the coroutine still uses it while suspended.
    void process(const QUuid& id) {
        const MeetingLivePostProcessor postProcessor = processor();
        runTask(postProcessor.process(id));
    }

    // Rebuilds the processor's closing log line word for word. A meeting held back for review logs
    // it too, with 0 action items.
    QString completionLine(const QUuid& id, int artifacts, int actionItems) const {
        return QStringLiteral(
                   "Post-processing complete for meeting %1 with %2 transcript artifacts, %3 "
                   "action items")
            .arg(UUIDStringSupport::canonicalString(id))
            .arg(artifacts)
            .arg(actionItems);
    }

    test::MeetingProviderFixture provider_;
    QTemporaryDir tracks_;
    test::ScriptedTrackEngine engine_;
    int coordinatorsMade_ = 0;
    // Set before processing to make the drafting stage throw.
    bool summaryFails_ = false;
    // One entry per drafting call. An empty list means the stage did not run, whereas an entry
    // holding nullopt means it ran without a configuration.
    QList<std::optional<MeetingSummarizationConfiguration>> summaryConfigurations_;
    QUuid watched_;
    // Consecutive distinct statuses of the watched meeting, oldest first; tests that loop over
    // cases and check it clear it before adding the next meeting.
    QStringList statuses_;
};

TEST_F(MeetingLivePostProcessorTest, BothTracksBecomeLabelledTranscriptsASummaryAndEntities) {
    // The third asset is a second microphone file with its own length, 2.0 s, so transcribing it
    // by mistake would show up as a 20 in the engine's calls.
    const MeetingCaptureRecord meeting =
        addMeeting({asset(MeetingAssetKind::microphone, track("mic.wav", 1.0, {microphoneText})),
                    asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, {systemText})),
                    asset(MeetingAssetKind::microphone, track("mic-2.wav", 2.0, {"Unused."}))},
                   MeetingCaptureStatus::captured, BuiltInMeetingTemplates::standup().id);
    // Started after the meeting is stored, so the list holds what processing logs and nothing from
    // the setup.
    const LogCapture log(logCategory);

    process(meeting.id);

    const MeetingCaptureRecord result = saved(meeting.id);
    EXPECT_EQ(statuses_, (QStringList{"captured", "transcribing", "summarizing", "ready"}));
    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_FALSE(result.needsReview());

    // Only the first microphone file, then the system audio, never at once,
    // through one coordinator that keeps managed copies.
    EXPECT_EQ(engine_.calls(), (QList<int>{10, 15}));
    // The highest number of transcriptions running at once; 1 means the second track waited for
    // the first.
    EXPECT_EQ(engine_.maxInFlight(), 1);
    EXPECT_EQ(coordinatorsMade_, 1);
    EXPECT_EQ(engine_.retainedCopies(), 2);
    EXPECT_EQ(engine_.languages(), (QList<std::optional<QString>>{"en", "en"}));

    const QList<MeetingTranscriptArtifact> transcripts = result.transcriptArtifacts();
    ASSERT_EQ(transcripts.size(), 2);
    EXPECT_EQ(transcripts[0].sourceLabel, "You");
    EXPECT_EQ(transcripts[0].sourceRole, MeetingTranscriptSourceRole::you);
    EXPECT_EQ(transcripts[0].rawText, microphoneText);
    EXPECT_EQ(transcripts[0].text, microphoneText);
    EXPECT_EQ(transcripts[1].sourceLabel, "Remote/System");
    EXPECT_EQ(transcripts[1].sourceRole, MeetingTranscriptSourceRole::remoteSystem);
    EXPECT_EQ(transcripts[1].text, systemText);
    for (const MeetingTranscriptArtifact& transcript : transcripts) {
        EXPECT_EQ(transcript.speakerLabel, std::nullopt);
        EXPECT_EQ(transcript.language, "en");
        EXPECT_EQ(transcript.transcriptRecordID, std::nullopt);
        EXPECT_EQ(transcript.qualityReport.state, TranscriptQualityState::good);
        // The scripted replies carry text without timing, so there are no segments to store.
        EXPECT_TRUE(transcript.segments.isEmpty());
        EXPECT_EQ(transcript.importDiagnostics, std::nullopt);
    }

    // The template's hints, and no language model.
    ASSERT_EQ(summaryConfigurations_.size(), 1);
    EXPECT_EQ(summaryConfigurations_[0],
              (MeetingSummarizationConfiguration{
                  .templateHints = BuiltInMeetingTemplates::standup().summaryPromptHints}));
    ASSERT_EQ(result.summaryArtifacts().size(), 1);
    EXPECT_FALSE(result.summaryArtifacts()[0].summaryText.isEmpty());
    EXPECT_FALSE(result.actionItems().isEmpty());
    // Which topics the heuristics find is left open; what matters is that the one seeded in the
    // meeting is gone.
    for (const MeetingTopic& topic : result.topics()) {
        EXPECT_NE(topic.name, "Old topic");
    }
    EXPECT_TRUE(provider_.server.requests().empty());
    // The transcripts live inside the meeting and create no separate library records, which agrees
    // with the missing record id on both artifacts.
    EXPECT_TRUE(library_->fetchRecords({}).isEmpty());
    EXPECT_TRUE(result.searchableText.contains(QStringLiteral("contract")));

    // Compares the complete list, so a clean run must log this one line and no warnings beside it.
    EXPECT_EQ(logged(log),
              (QStringList{completionLine(meeting.id, 2, int(result.actionItems().size()))}));
    EXPECT_EQ(log.messages().last().first, QtInfoMsg);
}

// A track that exists but yields nothing is treated as an incomplete capture: the other side's
// text is kept and marked, and neither the summary nor the entity lists are filled. Blank text, an
// engine error and a cut-off file all lead to the same result.
TEST_F(MeetingLivePostProcessorTest, OneSilentSideLeavesTheOtherForReviewWithoutSummary) {
    struct Case {
        const char* name;
        Reply microphone;
        Reply systemAudio;
        // When set, the microphone reply is ignored, because the file is made directly and no
        // answer is scripted for it.
        bool killedMicrophone;
        QString kept;
        QString issue;
    };
    const QList<Case> cases = {
        {"system audio only blanks",
         {microphoneText},
         {" \n\t "},
         false,
         microphoneText,
         remoteSilent},
        {"system audio fails",
         {microphoneText},
         {{}, {}, QStringLiteral("engine down")},
         false,
         microphoneText,
         remoteSilent},
        {"microphone capture was killed", {}, {systemText}, true, systemText, microphoneSilent},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // Cases reuse the same lengths with different answers, so the earlier replies have to go
        // first.
        engine_.clear();
        statuses_.clear();
        const fs::path microphone = example.killedMicrophone
                                        ? killedCapture("killed.wav", 44)
                                        : track("mic.wav", 1.0, example.microphone);
        const MeetingCaptureRecord meeting = addMeeting(
            {asset(MeetingAssetKind::microphone, microphone),
             asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, example.systemAudio))});
        const LogCapture log(logCategory);

        process(meeting.id);

        const MeetingCaptureRecord result = saved(meeting.id);
        // There is no summarizing step in between: the decision to hold back is made before that
        // status is written.
        EXPECT_EQ(statuses_, (QStringList{"captured", "transcribing", "ready"}));
        EXPECT_EQ(result.failureReason, reviewReason);
        EXPECT_TRUE(result.needsReview());
        const QList<MeetingTranscriptArtifact> transcripts = result.transcriptArtifacts();
        ASSERT_EQ(transcripts.size(), 1);
        EXPECT_EQ(transcripts[0].text, example.kept);
        // Compares the whole report. When system audio is blank, the microphone transcript, good
        // in itself, carries incompleteCapture and the remote-side sentence as its single issue.
        EXPECT_EQ(
            transcripts[0].qualityReport,
            (TranscriptionQualityReport{
                .state = TranscriptQualityState::incompleteCapture,
                .issues = {{TranscriptionQualityIssueKind::incompleteCapture, example.issue}}}));
        EXPECT_TRUE(result.summaryArtifacts().isEmpty());
        EXPECT_TRUE(result.participants().isEmpty());
        EXPECT_TRUE(result.actionItems().isEmpty());
        EXPECT_TRUE(result.topics().isEmpty());
        // Not cleared between cases, so it stays empty only if none of them reached the drafting
        // stage.
        EXPECT_TRUE(summaryConfigurations_.isEmpty());
        EXPECT_TRUE(logged(log).contains(completionLine(meeting.id, 1, 0)));
        // Empties the folder but keeps its path, since the next case writes files under the same
        // names.
        fs::remove_all(tracks_.path().toStdString());
        fs::create_directories(tracks_.path().toStdString());
    }
}

// Engine errors can quote paths or spoken words, so the log names the track and puts a placeholder
// where the description would be. The other track is still transcribed and saved.
TEST_F(MeetingLivePostProcessorTest, AFailedTrackIsLoggedWithoutItsDescription) {
    const MeetingCaptureRecord meeting = addMeeting(
        {asset(MeetingAssetKind::microphone,
               track("mic.wav", 1.0, {{}, {}, QStringLiteral("secret words in /home/ana")})),
         asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, {systemText}))});
    const LogCapture log(logCategory);

    process(meeting.id);

    const QStringList lines = logged(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("Transcription of You track failed: <private>")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("secret")));
    EXPECT_EQ(saved(meeting.id).transcriptArtifacts().size(), 1);
}

TEST_F(MeetingLivePostProcessorTest, NoTextFromEitherTrackFailsTheMeetingWithEmptyLists) {
    struct Case {
        const char* name;
        // A function, so that a case's files are written and its replies scripted when its turn
        // comes and not while the table is built.
        std::function<QList<MeetingAsset>()> assets;
    };
    const QList<Case> cases = {
        {"no assets",
         [] {
             return QList<MeetingAsset>();
         }},
        {"header-only and truncated captures",
         [this] {
             return QList<MeetingAsset>{
                 asset(MeetingAssetKind::microphone, killedCapture("header.wav", 44)),
                 asset(MeetingAssetKind::systemAudio, killedCapture("cut.wav", 1000))};
         }},
        {"both silent",
         [this] {
             return QList<MeetingAsset>{
                 asset(MeetingAssetKind::microphone, track("mic.wav", 1.0, {""})),
                 asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, {"  "}))};
         }},
        {"missing files",
         [this] {
             return QList<MeetingAsset>{
                 asset(MeetingAssetKind::microphone, tracks_.filePath("gone.wav").toStdString())};
         }},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        statuses_.clear();
        const MeetingCaptureRecord meeting = addMeeting(example.assets());
        const LogCapture log(logCategory);

        process(meeting.id);

        const MeetingCaptureRecord result = saved(meeting.id);
        // The meeting goes from transcribing straight to failed, even with no assets at all.
        EXPECT_EQ(statuses_, (QStringList{"captured", "transcribing", "failed"}));
        EXPECT_EQ(result.failureReason, noTranscriptReason);
        // Checks the raw stored bytes: each list must be written as an empty JSON array. Empty
        // bytes would not match, and the topic seeded in the meeting must be gone as well.
        for (const QByteArray& list :
             {result.transcriptArtifactsStorage, result.summaryArtifactsStorage,
              result.participantsStorage, result.actionItemsStorage, result.topicsStorage}) {
            EXPECT_EQ(list, QByteArray("[]"));
        }
        EXPECT_TRUE(
            logged(log).contains(QStringLiteral("Both tracks produced no transcript for meeting %1")
                                     .arg(UUIDStringSupport::canonicalString(meeting.id))));
    }
}

// Both tracks fail in the engine (a model file that will not load): the
// meeting fails with the sentence and keeps the engine's words once, and its
// notice reads them as the recording pill does, with the action that fixes
// them; the path stays in the technical detail.
TEST_F(MeetingLivePostProcessorTest, TracksFailingInTheEngineKeepTheEnginesReason) {
    // No such file is created; the path matters because its name has to turn up in the engine's
    // words and the model's size in the notice.
    const QString modelFile = tracks_.filePath(QStringLiteral("Models/ggml-small.bin"));
    const auto brokenModel = [modelFile] {
        throw WhisperError::modelLoadFailed(modelFile);
    };
    // Both replies also carry usable text, so the meeting can fail here only because the callbacks
    // throw.
    const MeetingCaptureRecord meeting =
        addMeeting({asset(MeetingAssetKind::microphone,
                          track("mic.wav", 1.0, {.text = microphoneText, .during = brokenModel})),
                    asset(MeetingAssetKind::systemAudio,
                          track("system.wav", 1.5, {.text = systemText, .during = brokenModel}))});

    process(meeting.id);

    const MeetingCaptureRecord result = saved(meeting.id);
    EXPECT_EQ(result.statusRawValue, "failed");
    const QString engineWords = QStringLiteral("Failed to load whisper model at: ") + modelFile;
    // The stored reason has two lines, the general sentence and then the engine's words, and both
    // tracks failing alike must not repeat the second line.
    EXPECT_EQ(result.failureReason, noTranscriptReason + u'\n' + engineWords);
    EXPECT_EQ(result.transcriptArtifactsStorage, QByteArray("[]"));

    // The notice splits that reason at its lines. The first is shown as it stands, the second
    // becomes "The Small model could not be loaded." for the reader, and its full wording with the
    // path moves to the technical detail.
    const std::optional<RecordingFailure> failure = MeetingFailureMessage::failure(result);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), noTranscriptReason + " The Small model could not be loaded.");
    ASSERT_TRUE(failure->recoveryAction());
    EXPECT_EQ(failure->recoveryAction()->title, "Open Dictation Settings");
    EXPECT_EQ(failure->recoveryAction()->settingsTab, SettingsWindowTab::voiceSetup);
    EXPECT_EQ(failure->technicalDetail(), engineWords);
    // The transcript's placeholder keeps to the sentence, without the path.
    EXPECT_EQ(MeetingPresentationSupport::snapshot(result, QDateTime::currentDateTimeUtc())
                  .transcriptPlaceholder,
              noTranscriptReason);
}

// A side that was not recorded differs from one that stayed silent: with a single asset nothing is
// missing, so the transcript stays good and the summary runs.
TEST_F(MeetingLivePostProcessorTest, OneGoodMicrophoneTrackAloneIsSummarized) {
    const MeetingCaptureRecord meeting =
        addMeeting({asset(MeetingAssetKind::microphone, track("mic.wav", 1.0, {microphoneText}))});

    process(meeting.id);

    const MeetingCaptureRecord result = saved(meeting.id);
    EXPECT_EQ(result.statusRawValue, "ready");
    EXPECT_EQ(result.failureReason, std::nullopt);
    ASSERT_EQ(result.transcriptArtifacts().size(), 1);
    EXPECT_EQ(result.transcriptArtifacts()[0].qualityReport.state, TranscriptQualityState::good);
    EXPECT_EQ(result.summaryArtifacts().size(), 1);
}

// One poor track is enough to hold back the summary for the whole meeting, though both transcripts
// are saved. A review recommendation is milder and does not stop it, as the last part shows.
TEST_F(MeetingLivePostProcessorTest, PoorQualityHoldsTheSummaryBack) {
    for (const TranscriptQualityState state :
         {TranscriptQualityState::lowConfidence, TranscriptQualityState::likelyBroken,
          TranscriptQualityState::partial}) {
        SCOPED_TRACE(toRawValue(state).toStdString());
        engine_.clear();
        const MeetingCaptureRecord meeting = addMeeting(
            {asset(MeetingAssetKind::microphone, track("mic.wav", 1.0, {microphoneText, state})),
             asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, {systemText}))});
        const LogCapture log(logCategory);

        process(meeting.id);

        const MeetingCaptureRecord result = saved(meeting.id);
        EXPECT_EQ(result.statusRawValue, "ready");
        EXPECT_EQ(result.failureReason, reviewReason);
        EXPECT_EQ(result.transcriptArtifacts().size(), 2);
        EXPECT_TRUE(result.summaryArtifacts().isEmpty());
        EXPECT_TRUE(result.topics().isEmpty());
        EXPECT_TRUE(summaryConfigurations_.isEmpty());
        EXPECT_TRUE(logged(log).contains(completionLine(meeting.id, 2, 0)));
        fs::remove_all(tracks_.path().toStdString());
        fs::create_directories(tracks_.path().toStdString());
    }

    // The 1.0 s track gets a new quality state, so the reply left from the loop is dropped first.
    engine_.clear();
    const MeetingCaptureRecord reviewed = addMeeting({asset(
        MeetingAssetKind::microphone,
        track("mic.wav", 1.0, {microphoneText, TranscriptQualityState::reviewRecommended}))});
    process(reviewed.id);
    EXPECT_EQ(saved(reviewed.id).failureReason, std::nullopt);
    EXPECT_EQ(saved(reviewed.id).summaryArtifacts().size(), 1);
}

// Anything but the exact captured status leaves the record untouched, which keeps a finished,
// failed or running meeting from being processed again.
TEST_F(MeetingLivePostProcessorTest, OnlyCapturedMeetingsAreProcessed) {
    const fs::path microphone = track("mic.wav", 1.0, {microphoneText});
    for (const MeetingCaptureStatus status :
         {MeetingCaptureStatus::ready, MeetingCaptureStatus::failed,
          MeetingCaptureStatus::recording, MeetingCaptureStatus::transcribing}) {
        SCOPED_TRACE(toRawValue(status).toStdString());
        const MeetingCaptureRecord meeting =
            addMeeting({asset(MeetingAssetKind::microphone, microphone)}, status);
        // Taken from the library after the add, so the comparison covers every field as persisted.
        const MeetingCaptureRecord before = saved(meeting.id);
        const LogCapture log(logCategory);

        process(meeting.id);

        EXPECT_EQ(saved(meeting.id), before);
        EXPECT_EQ(logged(log),
                  (QStringList{QStringLiteral(
                                   "Meeting %1 is not in captured status, skipping post-processing")
                                   .arg(UUIDStringSupport::canonicalString(meeting.id))}));
        EXPECT_EQ(log.messages().first().first, QtCriticalMsg);
    }

    MeetingCaptureRecord misspelt = addMeeting({asset(MeetingAssetKind::microphone, microphone)});
    // The raw value is written directly because the enum cannot express the spelling. With a
    // capital C it does not count as captured, so the match is case-sensitive.
    misspelt = *store_->modify(misspelt.id, [](MeetingCaptureRecord& record) {
        record.statusRawValue = QStringLiteral("Captured");
    });
    process(misspelt.id);
    EXPECT_EQ(saved(misspelt.id), misspelt);

    const QUuid unknown = QUuid::createUuid();
    const LogCapture log(logCategory);
    process(unknown);
    EXPECT_EQ(logged(log), (QStringList{QStringLiteral("Post-processor could not find meeting %1")
                                            .arg(UUIDStringSupport::canonicalString(unknown))}));
    // Nothing in this test clears the engine, so this covers the rejected statuses, the misspelt
    // one and the unknown id together.
    EXPECT_TRUE(engine_.calls().isEmpty());
}

// Summary and entities are separate steps: when drafting throws, the meeting still becomes ready,
// gets its action items and loses its old failure reason. The error shows up in the log alone,
// with its text withheld.
TEST_F(MeetingLivePostProcessorTest, ASummaryFailureStillGivesEntitiesAndAClearedReason) {
    summaryFails_ = true;
    const MeetingCaptureRecord meeting =
        addMeeting({asset(MeetingAssetKind::microphone, track("mic.wav", 1.0, {microphoneText})),
                    asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, {systemText}))});
    const LogCapture log(logCategory);

    process(meeting.id);

    const MeetingCaptureRecord result = saved(meeting.id);
    EXPECT_EQ(result.statusRawValue, "ready");
    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_TRUE(result.summaryArtifacts().isEmpty());
    EXPECT_FALSE(result.actionItems().isEmpty());
    const QStringList lines = logged(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("Summary generation failed for meeting %1: <private>")
                                   .arg(UUIDStringSupport::canonicalString(meeting.id))))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), completionLine(meeting.id, 2, int(result.actionItems().size())));
}

TEST_F(MeetingLivePostProcessorTest, OnlyABuiltInTemplateWithHintsConfiguresTheSummary) {
    // One file serves three meetings, so processing has to leave the source recording in place;
    // otherwise the later runs would have nothing to summarize.
    const fs::path microphone = track("mic.wav", 1.0, {microphoneText});
    // No template, a built-in one that supplies no hints, and an id that matches no built-in
    // template must all lead to the same call.
    for (const std::optional<QUuid>& templateId :
         {std::optional<QUuid>(), std::optional<QUuid>(BuiltInMeetingTemplates::general().id),
          std::optional<QUuid>(QUuid::createUuid())}) {
        summaryConfigurations_.clear();
        const MeetingCaptureRecord meeting =
            addMeeting({asset(MeetingAssetKind::microphone, microphone)},
                       MeetingCaptureStatus::captured, templateId);
        process(meeting.id);
        // The expected list has one element, nullopt: the summary ran exactly once and got no
        // configuration.
        EXPECT_EQ(summaryConfigurations_,
                  (QList<std::optional<MeetingSummarizationConfiguration>>{std::nullopt}));
    }
}

TEST_F(MeetingLivePostProcessorTest, ChangesMadeWhileTracksTranscribeAreKept) {
    // Declared ahead of the meeting because the callback refers to it, while the track must be
    // scripted before the meeting has an id. It is filled in before processing starts, which is
    // when the callback first runs.
    QUuid id;
    const MeetingCaptureRecord meeting = addMeeting(
        {asset(MeetingAssetKind::microphone,
               track("mic.wav", 1.0, {microphoneText, {}, {}, [&] {
                                          store_->modify(id, [](MeetingCaptureRecord& record) {
                                              record.title = QStringLiteral("Renamed");
                                          });
                                      }}))});
    id = meeting.id;

    process(meeting.id);

    const MeetingCaptureRecord result = saved(meeting.id);
    EXPECT_EQ(result.title, "Renamed");
    EXPECT_EQ(result.statusRawValue, "ready");
    // The search text has to begin with the new title, so it is rebuilt from the record as it is
    // at saving time and not from a copy taken at the start.
    EXPECT_TRUE(result.searchableText.startsWith(QStringLiteral("Renamed")));
}

TEST_F(MeetingLivePostProcessorTest, AMeetingDeletedWhileTranscribingStaysDeleted) {
    // Optional so that the callback can refer to the meeting before it exists; it is assigned
    // before the engine runs.
    std::optional<MeetingCaptureRecord> meeting;
    meeting = addMeeting(
        {asset(MeetingAssetKind::microphone, track("mic.wav", 1.0,
                                                   {microphoneText,
                                                    {},
                                                    {},
                                                    [&] {
                                                        // Runs during the first track, so the rest of the
                                                        // work goes on for a meeting that is already gone.
                                                        store_->deleteMeeting(*meeting, nullptr,
                                                                              nullptr, false);
                                                    }})),
         asset(MeetingAssetKind::systemAudio, track("system.wav", 1.5, {systemText}))});
    const LogCapture log(logCategory);

    process(meeting->id);

    // Saving results must update an existing record and not insert one, or the deleted meeting
    // would come back.
    EXPECT_EQ(library_->meeting(meeting->id), std::nullopt);
    EXPECT_TRUE(store_->meetings().isEmpty());
    EXPECT_TRUE(logged(log).filter(QStringLiteral("Post-processing complete")).isEmpty());
}

TEST_F(MeetingLivePostProcessorTest, OneProcessorServesMeetingsOneAfterAnother) {
    const MeetingCaptureRecord first = addMeeting(
        {asset(MeetingAssetKind::microphone, track("first.wav", 1.0, {microphoneText}))});
    const MeetingCaptureRecord second =
        addMeeting({asset(MeetingAssetKind::microphone, track("second.wav", 2.0, {systemText}))});
    // A single processor handles both runs, each with its own coordinator, and the two texts
    // differ so that a result carried over from the first meeting would be noticed in the second.
    const MeetingLivePostProcessor postProcessor = processor();

    runTask(postProcessor.process(first.id));
    runTask(postProcessor.process(second.id));

    EXPECT_EQ(coordinatorsMade_, 2);
    EXPECT_EQ(engine_.calls(), (QList<int>{10, 20}));
    EXPECT_EQ(saved(first.id).transcriptArtifacts()[0].text, microphoneText);
    EXPECT_EQ(saved(second.id).transcriptArtifacts()[0].text, systemText);
}

} // namespace
} // namespace velmora
