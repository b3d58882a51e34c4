/*
 * Drives live meeting capture from played sound to a stored, summarised record, and checks that a
 * capture cut off by a kill can still be recovered. Sound goes into two test devices, the session
 * writes one track per side, and a post-processor turns the tracks into transcripts and a summary.
 * Where a second process is needed, the fixture runs this same test program again with a filter
 * for one child test, passing it paths and ids through environment variables. The child answers
 * with one prefixed line on standard output, which the parent waits for. The parent closes its
 * library before it starts a child on the same path, and takes the meeting id from the child or
 * from the running session before going on.
 */
#include "Platform/LiveMeetingSounds.h"
#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/PulseTestDevices.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Capture/DefaultMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetrySupport.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Summaries/MeetingAISummarizationExtractor.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::PulseTestDevices;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;

// What each side says: the system audio plays a 440 Hz tone and the remote
// sentence, the microphone an 880 Hz tone and the user's sentence.
const QString remoteSentence = QStringLiteral("I need to review the contract before the call?");
// The canned summary repeats this sentence as its action item, so the assignee "Maria" and the
// deadline "By Friday" checked in the first test agree with the transcript. Changing the wording
// here means changing it there too.
const QString userSentence = QStringLiteral("Maria will send the budget by Friday.");

// The environment variables that turn the child tests below on.
constexpr const char* libraryVariable = "DANTREL_TEST_MEETING_LIBRARY";
// Given to the capturing child but not to the reading one, so the capturing child checks for this
// variable as well as for the library.
constexpr const char* assetsVariable = "DANTREL_TEST_MEETING_ASSETS";
constexpr const char* microphoneVariable = "DANTREL_TEST_MEETING_MICROPHONE";
constexpr const char* meetingVariable = "DANTREL_TEST_MEETING_ID";

// A file transcription coordinator whose engine answers each track by the
// tone it holds: the low tone is the remote side, the high one the user.
AudioFileTranscriptionCoordinator toneCoordinator() {
    // Replaces speech recognition with a comparison of two tone strengths, so the transcripts are
    // exact and depend on which sound reached which track, not on how well an engine hears.
    return AudioFileTranscriptionCoordinator({
        .transcribeAudio = [](std::filesystem::path prepared, std::optional<QString>,
                              std::stop_token) -> QCoro::Task<TranscriptionResult> {
            const test::Recording recording = test::readRecording(prepared);
            // Both tones are measured and the stronger one decides, so a little of the other
            // side's sound does not change the answer. With equal strengths, as in a silent track,
            // the comparison is false and the user's sentence is returned.
            const double low = test::tonePower(recording.samples, recording.channelCount,
                                               recording.sampleRate, 440);
            const double high = test::tonePower(recording.samples, recording.channelCount,
                                                recording.sampleRate, 880);
            // The sample count covers all channels, so it is divided by channels times rate:
            // 192000 samples in two channels at 48000 Hz are 192000 / 96000 = 2 seconds.
            const double seconds = double(recording.samples.size()) /
                                   double(recording.channelCount * recording.sampleRate);
            co_return TranscriptionResult(low > high ? remoteSentence : userSentence,
                                          QStringLiteral("en"), seconds, std::nullopt, std::nullopt,
                                          {.state = TranscriptQualityState::good, .issues = {}});
        },
        .retainAudio = [](const std::filesystem::path&) -> std::optional<QString> {
            return std::nullopt;
        },
        .cleanupAudio =
            [](const std::filesystem::path& prepared) {
                std::error_code ignored;
                // The overload with an error code does not throw, so a prepared file that is
                // already gone does not turn a finished transcription into a failure.
                std::filesystem::remove(prepared, ignored);
            },
    });
}

// Every stored field of a meeting, in one text: equal texts, equal records.
QByteArray fingerprint(const MeetingCaptureRecord& meeting) {
    // QDataStream writes a length before each string, so neighbouring fields cannot run together:
    // "ab" and "c" give other bytes than "a" and "bc". The order of the fields is part of the
    // result, and both processes must use this same function.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    const auto date = [](const std::optional<QDateTime>& value) {
        // Milliseconds are kept so that a date which lost precision on its way through the library
        // shows up as a difference. A missing date becomes a fixed word instead of an empty text.
        return value ? value->toString(Qt::ISODateWithMs) : QStringLiteral("none");
    };
    stream << meeting.id << meeting.title << date(meeting.createdAt) << date(meeting.startedAt)
           << date(meeting.endedAt) << meeting.statusRawValue
           << meeting.failureReason.value_or(QStringLiteral("none")) << meeting.sourceConfiguration
           << meeting.assetsStorage << meeting.transcriptArtifactsStorage
           << meeting.summaryArtifactsStorage << meeting.transcriptRecordIDsStorage
           << meeting.templateIdString.value_or(QStringLiteral("none"))
           << meeting.participantsStorage << meeting.actionItemsStorage << meeting.topicsStorage
           << meeting.searchableText;
    // Base64 leaves no line breaks or zero bytes in the text, which lets the child print it with
    // printf as one line and the parent find its end at the first newline.
    return bytes.toBase64();
}

// The session as the application builds it, over a given store and meetings
// folder: the default backend (PulseAudio), every check passing, the meeting
// microphone remembered by its source name.
std::unique_ptr<MeetingLiveCaptureSession>
liveSession(MeetingCaptureStore& store, const fs::path& meetingsFolder,
            const QString& microphoneName, ContinuousClock& clock,
            MeetingLiveCaptureStopNotifier& stopNotifier) {
    // The session looks the microphone up by the identity stored here. The unique id carries the
    // source name of the test device, while the display name is just text.
    AudioSourceConfiguration microphone =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone);
    AudioSourceIdentity identity;
    identity.avCaptureUniqueID = microphoneName;
    identity.displayName = QStringLiteral("Dantrel_Test_Microphone");
    microphone.source = identity;
    // The backend factory below keeps a reference to stopNotifier, so the notifier has to outlive
    // the returned session. Both callers declare it before the session, and locals are destroyed
    // in reverse order.
    return std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
        .meetingStore = store,
        .meetingAssetStore = MeetingAssetStore({.fileOperations = FileOperations::standard(),
                                                .baseDirectory = meetingsFolder,
                                                .maxTotalSizeBytes = std::nullopt,
                                                .storageLimitBytesProvider = {}}),
        .backend = std::make_shared<DefaultMeetingLiveCaptureBackend>(
            [&stopNotifier] { return PulseMeetingLiveCaptureBackend::make(stopNotifier); }),
        .permissionSummaryProvider =
            [] {
                // Both permissions are reported as granted, so a start that fails here fails in
                // the backend, the library or the files and not in the readiness checks.
                return MeetingPermissionSummary{PermissionStatus::granted,
                                                PermissionStatus::granted};
            },
        .liveCaptureSupportedProvider = [] { return true; },
        .audioSourceConfigurationProvider =
            [microphone](AudioCaptureIntent intent) {
                // The named source is handed out for the meeting microphone alone. System audio
                // keeps its default configuration, which is why the fixture has to make its own
                // sink the server's default output before a capture starts.
                return intent == AudioCaptureIntent::meetingMicrophone
                           ? microphone
                           : AudioSourceConfiguration::defaultFor(intent);
            },
        .clock = clock,
        .stopNotifier = stopNotifier,
    });
}

// Returns the path of the first asset of the given kind. When there is none, the failure is
// recorded without ending the test, and the caller goes on with an empty path.
fs::path assetPath(const MeetingCaptureRecord& meeting, MeetingAssetKind kind) {
    for (const MeetingAsset& asset : meeting.assets()) {
        if (asset.kind == kind) {
            return asset.identifier.toStdString();
        }
    }
    ADD_FAILURE() << "no asset of that kind";
    return {};
}

// Seconds of audio that ffmpeg decodes from a file.
double decodedSeconds(const fs::path& file, const QString& folder) {
    // Each call writes to the same name, and the -y option lets ffmpeg overwrite the result of the
    // call before, so the size must be read before the next call.
    const QString raw = folder + QStringLiteral("/decoded.raw");
    const dantrel::test::CommandResult decoded = dantrel::test::runCommand(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
         QString::fromStdString(file.string()), QStringLiteral("-f"), QStringLiteral("f32le"),
         QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"),
         raw});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.standardError.toStdString();
    // The output is forced to one channel of 4-byte floats at 16000 Hz, so its length follows from
    // its size: 128000 bytes / 4 / 16000 = 2 seconds.
    return double(QFileInfo(raw).size()) / 4.0 / 16000.0;
}

// The bytes of the WAV files in one kind folder of a meeting, header
// included: what a running capture has written so far.
std::uintmax_t writtenBytes(const fs::path& meetingFolder, const char* kind) {
    // Safe to poll before the capture has made its folder: with an error code, the iterator of a
    // missing folder is an end iterator, so the loop does not run and the sum stays 0.
    std::uintmax_t bytes = 0;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(meetingFolder / kind, ignored)) {
        bytes += entry.file_size(ignored);
    }
    return bytes;
}

// Played sound on two private devices, through the real session and
// backend, into a real library, post-processed by the real post-processor
// whose summary comes from the local model server on the loopback address.
// Runs alone: it makes its system device the server's default output.
class MeetingLiveCaptureEndToEndTest : public test::MeetingLibraryFixture {
protected:
    // The base set-up runs first, and the library is opened last, once the temporary folder is
    // known to exist. The tests and processor() dereference store_, so they need this to have
    // succeeded.
    void SetUp() override {
        MeetingLibraryFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        openStore();
    }

    // Builds a post-processor on the store that is open at the time of the call. After a close,
    // openStore has to run again before this is called, as the test of the killed capture does.
    MeetingLivePostProcessor processor() {
        const MeetingSummarizationPipeline::StructuredExtractor extraction =
            MeetingSummarizationPipeline::defaultStructuredExtractor(
                std::make_shared<const MeetingAISummarizationExtractor>(provider_.client()),
                provider_.consent);
        // The product names no provider; this stage asks the local server.
        MeetingSummarizationPipeline::StructuredExtractor local =
            [extraction](QString transcript,
                         std::optional<MeetingSummarizationConfiguration> configuration)
            -> QCoro::Task<MeetingSummaryDraft> {
            // The configuration is copied before it is changed, and an absent one starts from the
            // defaults. The meeting's own settings, such as the hints of its template, therefore
            // still reach the extractor.
            MeetingSummarizationConfiguration bound =
                configuration.value_or(MeetingSummarizationConfiguration{});
            // Has to be the provider that answerSummary registers its answer for, or the request
            // would not meet that answer.
            bound.provider = AIProvider::ollama;
            bound.apiKey = QStringLiteral("local");
            QCoro::Task<MeetingSummaryDraft> drafting = extraction(std::move(transcript), bound);
            co_return co_await std::move(drafting);
        };
        return MeetingLivePostProcessor(
            *store_, [] { return toneCoordinator(); },
            MeetingSummarizationPipeline(&MeetingTranscriptAssembler::merge, std::move(local),
                                         MeetingSummarizationPipeline::defaultBriefComposer()),
            MeetingEntityExtractionPipeline(provider_.consent, provider_.client()),
            {.language = QStringLiteral("en"),
             .backendDisplayName = QStringLiteral("Local (whisper.cpp)"),
             .modelName = std::nullopt,
             .processingOptions = {}});
    }

    // Registers the model's reply and must run before the processing that asks for it. Both tests
    // call it ahead of each processing run.
    void answerSummary() {
        provider_.answer(
            AIProvider::ollama,
            QStringLiteral("```json\n{\"summary\": \"Budget and contract review.\", "
                           "\"actionItems\": [\"Maria will send the budget by Friday.\"], "
                           "\"decisions\": [\"Ship on Monday\"], \"risks\": [\"Contract delay\"], "
                           "\"openQuestions\": [\"Who signs the contract?\"]}\n```"));
    }

    // Runs the event loop, because processing goes on after the stop has returned. A failed
    // meeting ends the wait as well, so the caller's status check reports it at once instead of
    // after 30 seconds. On a timeout the record is returned as it stands.
    MeetingCaptureRecord waitUntilProcessed(const QUuid& id) {
        EXPECT_TRUE(runEventLoopUntil(
            [&] {
                const MeetingCaptureStatus status = store_->meeting(id)->status();
                return status == MeetingCaptureStatus::ready ||
                       status == MeetingCaptureStatus::failed;
            },
            30s));
        return *store_->meeting(id);
    }

    // Starts this test program again, limited to one child test. The child inherits the
    // surrounding environment, so it reaches the same audio server, and the added variables are
    // set for it alone. There is one process object, so a child must have ended before the next is
    // started.
    QProcess& startChild(const char* testName, const QMap<QString, QString>& variables) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto variable = variables.begin(); variable != variables.end(); ++variable) {
            environment.insert(variable.key(), variable.value());
        }
        child_.setProcessEnvironment(environment);
        child_.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=MeetingLiveCaptureChild.") + QLatin1String(testName)});
        EXPECT_TRUE(child_.waitForStarted());
        return child_;
    }
    // The child's next output line that starts with prefix, less the prefix.
    QByteArray childLine(const QByteArray& prefix) {
        // Holds text without a newline so far, so a line that arrives in two reads is still
        // compared as a whole. Whatever was read beyond the matching line is dropped on return,
        // which suits children that are asked for a single line.
        QByteArray pending;
        // The second condition covers a child that exits quickly, as the reading one does: its
        // output may still be waiting in the buffer after the process has ended.
        while (child_.state() == QProcess::Running || child_.bytesAvailable() > 0) {
            child_.waitForReadyRead(1000);
            pending += child_.readAllStandardOutput();
            qsizetype lineEnd = 0;
            while ((lineEnd = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(lineEnd);
                pending.remove(0, lineEnd + 1);
                // The child is a test program too, so its own progress lines arrive on the same
                // stream. The prefix separates the answer from them.
                if (line.startsWith(prefix)) {
                    return line.mid(prefix.size()).trimmed();
                }
            }
        }
        ADD_FAILURE() << "the child ended without \"" << prefix.toStdString()
                      << "\": " << child_.readAllStandardError().toStdString();
        return {};
    }

    QTemporaryDir folder_;
    // Members are built in the order of their declaration, and this one reads folder_. In the same
    // way defaultSink_ below needs the sink name of systemDevices_, so it has to follow it, and it
    // is destroyed before the device is.
    fs::path meetings_ = fs::path(folder_.path().toStdString()) / "Meetings";
    PulseTestDevices systemDevices_;
    PulseTestDevices microphoneDevices_;
    test::ScopedDefaultSink defaultSink_{systemDevices_.sinkName()};
    test::MeetingProviderFixture provider_;
    // QProcess kills a process that is still running when it is destroyed, so a test that ends
    // early does not leave a capturing child behind.
    QProcess child_;
    MeetingLiveCaptureStopNotifier stopNotifier_;
};

TEST_F(MeetingLiveCaptureEndToEndTest, PlayedSoundBecomesASummarisedMeetingAnotherProcessReads) {
    const QString remoteTone = test::writeToneFile(folder_.path(), 440, 1.0);
    const QString userTone = test::writeToneFile(folder_.path(), 880, 1.0);
    const QString remoteSpeech =
        test::writeSpeechFile(folder_.path(), QStringLiteral("remote.wav"), remoteSentence);
    const QString userSpeech =
        test::writeSpeechFile(folder_.path(), QStringLiteral("user.wav"), userSentence);
    // Registered before the capture starts, because processing begins by itself once the session
    // has stopped.
    answerSummary();

    BootTimeClock sessionClock;
    MeetingLiveCaptureStopNotifier stopNotifier;
    const std::unique_ptr<MeetingLiveCaptureSession> session = liveSession(
        *store_, meetings_, microphoneDevices_.microphoneName(), sessionClock, stopNotifier);
    // The factory runs when the session wants a processor, not here. It calls processor() at that
    // moment and hands the result over in shared ownership.
    session->setPostProcessorFactory(
        [this](const QUuid&) { return std::make_shared<MeetingLivePostProcessor>(processor()); });
    runTask(session->start(QStringLiteral("Weekly sync"), BuiltInMeetingTemplates::standup().id));
    ASSERT_EQ(session->phase(), MeetingLiveCapturePhase::capturing)
        << session->lastErrorMessage().value_or(QString()).toStdString();
    // Copied while the capture is running, since the session gives up its active meeting when it
    // stops. The assertion on the phase above makes it sound to dereference the id.
    const QUuid id = *session->activeMeetingID();
    systemDevices_.play(remoteTone);
    systemDevices_.play(remoteSpeech);
    microphoneDevices_.play(userTone);
    microphoneDevices_.play(userSpeech);
    runTask(session->stop());
    ASSERT_EQ(session->lastErrorMessage(), std::nullopt);

    // Each file holds its own side.
    const MeetingCaptureRecord captured = *store_->meeting(id);
    const test::Recording systemAudio =
        test::readRecording(assetPath(captured, MeetingAssetKind::systemAudio));
    EXPECT_EQ(systemAudio.sampleRate, 48000);
    EXPECT_EQ(systemAudio.channelCount, 2);
    // The files are compared by strength and not just checked for sound: a track that mixed both
    // sides would hold its own tone too, but not at ten times the other.
    EXPECT_GT(test::tonePower(systemAudio.samples, 2, 48000, 440),
              10 * test::tonePower(systemAudio.samples, 2, 48000, 880));
    const test::Recording microphone =
        test::readRecording(assetPath(captured, MeetingAssetKind::microphone));
    EXPECT_GT(
        test::tonePower(microphone.samples, microphone.channelCount, microphone.sampleRate, 880),
        10 * test::tonePower(microphone.samples, microphone.channelCount, microphone.sampleRate,
                             440));

    const MeetingCaptureRecord meeting = waitUntilProcessed(id);
    EXPECT_EQ(meeting.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(meeting.failureReason, std::nullopt);
    const QList<MeetingTranscriptArtifact> transcripts = meeting.transcriptArtifacts();
    // Stops the test before the list is indexed. The order is fixed as well: the microphone's
    // transcript comes first, then the system audio.
    ASSERT_EQ(transcripts.size(), 2);
    EXPECT_EQ(transcripts[0].sourceLabel, "You");
    EXPECT_EQ(transcripts[0].text, userSentence);
    EXPECT_EQ(transcripts[1].sourceLabel, "Remote/System");
    EXPECT_EQ(transcripts[1].text, remoteSentence);
    const QList<SpeakerRatio> talkTime =
        MeetingPresentationSupport::computeSpeakerRatios(transcripts);
    ASSERT_EQ(talkTime.size(), 2);
    EXPECT_NEAR(talkTime[0].ratio + talkTime[1].ratio, 1.0, 1e-9);
    // The count is of characters, not words or seconds. The user's sentence has 37 of them, and
    // the first entry belongs to the user as in the transcript list.
    EXPECT_EQ(talkTime[0].characterCount, userSentence.size());

    // The standup's hints went to the local server; its fenced answer is the
    // summary.
    ASSERT_EQ(provider_.server.requests().size(), 1U);
    // The entity extraction is given the same client, so the single request counted above also
    // shows that it asked the server nothing of its own.
    const QJsonObject body = test::MeetingProviderFixture::bodyOf(provider_.server.requests()[0]);
    EXPECT_TRUE(body.value("messages")
                    .toArray()[0]
                    .toObject()
                    .value("content")
                    .toString()
                    .contains("Meeting type context: This is a daily standup."));
    ASSERT_EQ(meeting.summaryArtifacts().size(), 1);
    const MeetingSummaryArtifact summary = meeting.summaryArtifacts()[0];
    EXPECT_EQ(summary.summaryText, "Budget and contract review.");
    EXPECT_EQ(summary.actionItems, QStringList{"Maria will send the budget by Friday."});
    EXPECT_EQ(summary.decisions, QStringList{"Ship on Monday"});
    EXPECT_EQ(summary.risks, QStringList{"Contract delay"});
    EXPECT_EQ(summary.openQuestions, QStringList{"Who signs the contract?"});
    ASSERT_FALSE(meeting.actionItems().isEmpty());
    // The canned answer has no field for a person or a date. Both are derived from the text of the
    // action item, where "by Friday" turns into "By Friday".
    EXPECT_EQ(meeting.actionItems()[0].assigneeName, "Maria");
    EXPECT_EQ(meeting.actionItems()[0].deadline, "By Friday");

    // Another process opens the library and reads the same record.
    close();
    // The library is closed just before, so the child does not share it with an open one here. The
    // record in meeting is a copy and can still be compared afterwards.
    startChild("ReadsTheMeeting",
               {{libraryVariable, QString::fromStdString(locations_.historyStoreURL.string())},
                {meetingVariable, id.toString()}});
    EXPECT_EQ(childLine("meeting "), fingerprint(meeting));
    EXPECT_TRUE(child_.waitForFinished());
    // A test program returns a non-zero code when an assertion fails, so this also covers the
    // checks made inside the child.
    EXPECT_EQ(child_.exitCode(), 0);
}

TEST_F(MeetingLiveCaptureEndToEndTest, KilledCaptureLeavesReadableTracksAndARetryableMeeting) {
    // Four seconds of tone leave room beyond the two seconds that must reach the files before the
    // kill.
    const QString remoteTone = test::writeToneFile(folder_.path(), 440, 4.0);
    const QString userTone = test::writeToneFile(folder_.path(), 880, 4.0);
    close();
    startChild("CapturesUntilKilled",
               {{libraryVariable, QString::fromStdString(locations_.historyStoreURL.string())},
                {assetsVariable, QString::fromStdString(meetings_.string())},
                {microphoneVariable, microphoneDevices_.microphoneName()}});
    // The child prints this line after its capture has started, so reading it also makes sure that
    // the tones are not played too early.
    const QUuid id = QUuid::fromString(QString::fromUtf8(childLine("capturing ")));
    ASSERT_FALSE(id.isNull());

    // Two separate players run side by side, so both tracks fill at the same time while this
    // process goes on to watch the files.
    QProcess remote;
    QProcess user;
    remote.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + systemDevices_.sinkName(), remoteTone});
    user.start(QStringLiteral("paplay"),
               {QStringLiteral("--device=") + microphoneDevices_.sinkName(), userTone});
    // Two seconds of capture on both tracks (by what reached the files, so a
    // busy machine cannot shorten it), then the process is gone without a
    // word.
    const fs::path meetingFolder = meetings_ / UUIDStringSupport::canonicalString(id).toStdString();
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            // The limits are seconds times rate times channels times bytes per sample: 2 * 48000 *
            // 2 * 4 = 768000 bytes for system audio and 2 * 16000 * 1 * 4 = 128000 for the
            // microphone.
            return writtenBytes(meetingFolder, "systemAudio") >= 2 * 48000 * 2 * 4 &&
                   writtenBytes(meetingFolder, "microphone") >= 2 * 16000 * 1 * 4;
        },
        30s));
    ::kill(pid_t(child_.processId()), SIGKILL);
    ASSERT_TRUE(child_.waitForFinished());
    // Tells the kill apart from a child that ended on its own, for example because one of its
    // assertions failed.
    EXPECT_EQ(child_.exitStatus(), QProcess::CrashExit);
    remote.waitForFinished();
    user.waitForFinished();

    // The next launch finds the meeting interrupted, its tracks readable.
    openStore();
    const MeetingCaptureRecord interrupted = store_->meeting(id).value();
    EXPECT_EQ(interrupted.status(), MeetingCaptureStatus::failed);
    EXPECT_EQ(interrupted.failureReason, MeetingCaptureStore::interruptedProcessingFailureReason());
    for (const MeetingAssetKind kind :
         {MeetingAssetKind::microphone, MeetingAssetKind::systemAudio}) {
        // At least two seconds were written, and half a second is allowed for what the cut-off end
        // may lose. The files were not closed by their writer, so decoding them shows that their
        // headers can be read regardless.
        EXPECT_GE(decodedSeconds(assetPath(interrupted, kind), folder_.path()), 1.5);
    }

    // A retry processes what was saved.
    ASSERT_EQ(MeetingRetrySupport::retryAvailability(interrupted, *FileOperations::standard()),
              MeetingRetryAvailability::available());
    answerSummary();
    // The failed record is reset before it is processed again, and the change goes through the
    // store so that the processor, which is given just the id, finds it there.
    std::optional<MeetingCaptureRecord> reset = store_->modify(
        id, [](MeetingCaptureRecord& meeting) { MeetingRetrySupport::prepareForRetry(meeting); });
    ASSERT_TRUE(reset.has_value());
    const MeetingLivePostProcessor postProcessor = processor();
    // Called directly and run to its end, so no waiting for the event loop's own processing is
    // needed here, unlike after a session's stop.
    runTask(postProcessor.process(id));
    const MeetingCaptureRecord retried = *store_->meeting(id);
    EXPECT_EQ(retried.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(retried.transcriptArtifacts().size(), 2);
}

// Not tests of their own: the child processes of the tests above.
TEST(MeetingLiveCaptureChild, ReadsTheMeeting) {
    // In an ordinary run of the whole program the variable is not set, and the test skips itself.
    const QByteArray library = qgetenv(libraryVariable);
    if (library.isEmpty()) {
        GTEST_SKIP() << "runs only as the reader of the end-to-end test";
    }
    const LibraryStore::Opening opening =
        LibraryStore::openPersistent(library.toStdString(), *FileOperations::standard());
    const std::optional<MeetingCaptureRecord> meeting =
        opening.store->meeting(QUuid::fromString(QString::fromUtf8(qgetenv(meetingVariable))));
    ASSERT_TRUE(meeting.has_value());
    // The word before the fingerprint is the prefix that the parent looks for; the two must be
    // changed together.
    std::printf("meeting %s\n", fingerprint(*meeting).constData());
    std::fflush(stdout);
}

TEST(MeetingLiveCaptureChild, CapturesUntilKilled) {
    const QByteArray library = qgetenv(libraryVariable);
    // Both variables are required, since the library alone is also what the reading child is
    // given.
    if (library.isEmpty() || qEnvironmentVariableIsEmpty(assetsVariable)) {
        GTEST_SKIP() << "runs only as the capture the end-to-end test kills";
    }
    BootTimeClock clock;
    MeetingCaptureStore store(
        {.store =
             LibraryStore::openPersistent(library.toStdString(), *FileOperations::standard()).store,
         .clock = clock,
         .recoverOrphanedAssets = {}});
    // Declared before the session, whose backend factory refers to it.
    MeetingLiveCaptureStopNotifier stopNotifier;
    const std::unique_ptr<MeetingLiveCaptureSession> session =
        liveSession(store, qEnvironmentVariable(assetsVariable).toStdString(),
                    qEnvironmentVariable(microphoneVariable), clock, stopNotifier);
    runTask(session->start(QStringLiteral("Weekly sync"), BuiltInMeetingTemplates::standup().id));
    ASSERT_EQ(session->phase(), MeetingLiveCapturePhase::capturing)
        << session->lastErrorMessage().value_or(QString()).toStdString();
    std::printf("capturing %s\n", session->activeMeetingID()->toString().toUtf8().constData());
    // Output to a pipe is buffered, and a killed process does not flush it. Without this call the
    // parent would not see the id.
    std::fflush(stdout);
    // The condition is false each time, so this simply keeps the event loop and with it the
    // capture running. Its 60 seconds exceed the 30 that the parent waits for the files, so
    // reaching the next line means that the kill did not come.
    runEventLoopUntil([] { return false; }, 60s);
    ADD_FAILURE() << "not killed";
}

} // namespace
} // namespace velmora
