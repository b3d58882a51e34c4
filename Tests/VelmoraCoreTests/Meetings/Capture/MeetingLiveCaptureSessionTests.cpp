/*
 * Checks how a live capture session moves from idle through starting, capturing and stopping back
 * to idle, and what each path leaves in the meeting store. A scripted backend takes the place of
 * real audio: it records its calls, fails on request, and can be held in the middle of a start or
 * stop. Time comes from a clock the tests advance by hand and a date they set, so intervals and
 * end times are exact. The session is built on its first use, so settings it copies have to be
 * changed before that. Stop notices are posted from another thread and take effect once the main
 * thread's events are processed. A second fixture adds a real post-processor to show that
 * processing follows a normal stop but not one made at quit.
 */
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackendNotification.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureError.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"
#include "VelmoraCoreTests/Meetings/ScriptedLiveCaptureBackend.h"
#include "VelmoraCoreTests/Meetings/ScriptedTrackEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace velmora {
namespace {
namespace meetingLiveCaptureSessionTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using test::ScriptedLiveCaptureBackend;

AudioSourceIdentity namedSource(const QString& displayName) {
    AudioSourceIdentity identity;
    identity.displayName = displayName;
    return identity;
}

const MeetingPermissionSummary allGranted{PermissionStatus::granted, PermissionStatus::granted};

// Keeps the state that the session's dependencies read, so a test scripts its surroundings by
// assigning to a member. Permissions, build support, audio sources and the date are read anew
// through callbacks, while the storage cap and the base folder are copied when the session is
// built.
class MeetingLiveCaptureSessionTests : public test::MeetingLibraryFixture {
protected:
    void SetUp() override {
        MeetingLibraryFixture::SetUp();
        openStore();
        ASSERT_TRUE(assets_.isValid());
        // A named source makes the microphone's configuration differ from the default, so the
        // later comparisons notice if the session stores or passes on the wrong one.
        microphone_.source = namedSource(QStringLiteral("Desk USB mic"));
    }

    // Builds the session on the first call and returns the same one afterwards. SetUp must have
    // opened the store by then, and a test that wants another storage cap has to set it before its
    // first call.
    MeetingLiveCaptureSession& session() {
        if (!session_) {
            session_ =
                std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
                    .meetingStore = *store_,
                    .meetingAssetStore = MeetingAssetStore({
                        .fileOperations = FileOperations::standard(),
                        .baseDirectory = assetBase_,
                        .maxTotalSizeBytes = cap_,
                        .storageLimitBytesProvider = {},
                    }),
                    .backend = backend_,
                    .permissionSummaryProvider = [this] { return permissions_; },
                    .liveCaptureSupportedProvider = [this] { return supported_; },
                    .audioSourceConfigurationProvider =
                        [this](AudioCaptureIntent intent) {
                            // Read through this when asked, so a changed member reaches the next
                            // start without building a new session.
                            return intent == AudioCaptureIntent::meetingMicrophone ? microphone_
                                                                                   : systemAudio_;
                        },
                    .now = [this] { return now_; },
                    .clock = clock_,
                    .stopNotifier = notifier_,
                    .dateFormatter = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QTimeZone::utc()},
                });
            // Notes which meetings were handed over for processing and returns an empty pointer,
            // so the hand-over can be counted while nothing is processed.
            session_->setPostProcessorFactory([this](const QUuid& id) {
                postProcessRequests_.append(id);
                return std::shared_ptr<MeetingLivePostProcessor>();
            });
        }
        return *session_;
    }

    // A missing record makes value() throw, which fails the test at that point instead of
    // comparing against an empty record.
    MeetingCaptureRecord stored(const QUuid& id) const { return store_->meeting(id).value(); }

    // The text of what the task threw, or none.
    static std::optional<QString> failureOf(QCoro::Task<> task) {
        // The session's own error type is caught first because its text is in message(); the
        // failures scripted into the backend arrive as other exceptions and are read through
        // what().
        try {
            runTask(std::move(task));
        } catch (const MeetingLiveCaptureError& error) {
            return error.message();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        // No text means that the task ended without throwing. That includes calls the session
        // ignores quietly, so a test has to check the phase to tell these from success.
        return std::nullopt;
    }

    // The phase is checked without ending the test, and a null id is returned if no meeting is
    // active, so the caller's own checks still run and report.
    QUuid startMeeting(const QString& title = QStringLiteral("Weekly sync")) {
        runTask(session().start(title, std::nullopt));
        EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
        return session().activeMeetingID().value_or(QUuid());
    }

    // Posts from a thread of its own, as a backend's writer would, and lets
    // the main thread deliver it.
    void postFromWorker(const QVariantMap& userInfo) {
        // The thread is joined before events are processed, so the notice has been posted by then
        // and no further waiting is needed. The second pass picks up work that handling the notice
        // may have queued.
        std::thread worker([this, userInfo] { notifier_.post(userInfo); });
        worker.join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static QVariantMap stopNotice(const QVariant& meetingID, const QVariant& message = {}) {
        QVariantMap userInfo{
            {QString(MeetingLiveCaptureBackendNotification::meetingID), meetingID}};
        // An invalid variant leaves the key out altogether, which is how the case without a
        // message is made. The meeting id is inserted even when it is invalid.
        if (message.isValid()) {
            userInfo.insert(QString(MeetingLiveCaptureBackendNotification::errorMessage), message);
        }
        return userInfo;
    }

    QTemporaryDir assets_;
    // One level below the temporary folder, so it does not exist at first. Tests use this to see
    // whether a refused start created anything.
    fs::path assetBase_ = fs::path(assets_.path().toStdString()) / "Meetings";
    std::optional<qint64> cap_ = MeetingAssetStore::defaultMaxTotalSizeBytes;
    std::shared_ptr<ScriptedLiveCaptureBackend> backend_ =
        std::make_shared<ScriptedLiveCaptureBackend>();
    MeetingPermissionSummary permissions_ = allGranted;
    bool supported_ = true;
    AudioSourceConfiguration microphone_ =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone);
    AudioSourceConfiguration systemAudio_ =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingSystemAudio);
    // A fixed date makes the title and the times exact. It is apart from the clock that drives the
    // auto-stop: advancing one does not move the other.
    QDateTime now_{QDate(2026, 12, 17), QTime(13, 21), QTimeZone::utc()};
    MeetingLiveCaptureStopNotifier notifier_;
    QList<QUuid> postProcessRequests_;
    // Declared last so that it is destroyed first among these members, while the notifier and the
    // state its callbacks read still exist.
    std::unique_ptr<MeetingLiveCaptureSession> session_;
};

// The order is build support, then permissions, then the backend. The first case fails all three
// and gets the message about the build; the second fails the last two and gets the one about
// permissions.
TEST_F(MeetingLiveCaptureSessionTests, RefusesAStartByTheFirstCheckThatFails) {
    const QString bothMissing =
        QStringLiteral("Live meetings need Microphone and System Audio before capture can start.");
    const struct {
        bool supported;
        MeetingPermissionSummary permissions;
        bool backendAvailable;
        QString expected;
    } cases[] = {
        {false,
         {PermissionStatus::denied, PermissionStatus::denied},
         false,
         QStringLiteral("Live meetings are not part of this build.")},
        {true, {PermissionStatus::denied, PermissionStatus::notDetermined}, false, bothMissing},
        {true,
         {PermissionStatus::restricted, PermissionStatus::granted},
         true,
         QStringLiteral("Live meetings need Microphone before capture can start.")},
        {true,
         {PermissionStatus::granted, PermissionStatus::denied},
         true,
         QStringLiteral("Live meetings need System Audio before capture can start.")},
        {true, allGranted, false, QStringLiteral("No audio server is running.")},
    };
    // One session serves all the cases, so each round also shows that the checks are made afresh
    // and that an earlier refusal does not shape the next.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected.toStdString());
        supported_ = testCase.supported;
        permissions_ = testCase.permissions;
        backend_->availabilityValue = testCase.backendAvailable
                                          ? MeetingLiveCaptureBackendAvailability::available()
                                          : MeetingLiveCaptureBackendAvailability::unavailable(
                                                QStringLiteral("No audio server is running."));

        // The same text has to come out of the readiness message, the thrown error and the last
        // error. An interface can therefore show the reason beforehand or after the attempt
        // without the two differing.
        EXPECT_EQ(session().startReadinessMessage(), testCase.expected);
        EXPECT_FALSE(session().canStart());
        EXPECT_EQ(failureOf(session().start(QStringLiteral("Sync"), std::nullopt)),
                  testCase.expected);
        EXPECT_EQ(session().lastErrorMessage(), testCase.expected);
        EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
        EXPECT_FALSE(session().activeCapturePurpose());
    }
    // A refused start must leave nothing behind: no call to the backend, no record, and not even
    // the meetings folder.
    EXPECT_TRUE(backend_->starts.isEmpty());
    EXPECT_TRUE(store_->meetings().isEmpty());
    EXPECT_FALSE(fs::exists(assetBase_));

    permissions_ = allGranted;
    backend_->availabilityValue = MeetingLiveCaptureBackendAvailability::available();
    // The last refusal left its error message, but readiness depends on the present state alone,
    // so the session can start again.
    EXPECT_EQ(session().startReadinessMessage(), std::nullopt);
    EXPECT_TRUE(session().canStart());
}

TEST_F(MeetingLiveCaptureSessionTests, StartsAndStopsAMeetingWithItsRecordAndTwoTracks) {
    const QUuid templateId = QUuid::createUuid();
    // A title of nothing but white space counts as no title, and the session makes one from the
    // date.
    runTask(session().start(QStringLiteral(" \n "), templateId));

    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    ASSERT_TRUE(session().activeMeetingID());
    EXPECT_TRUE(session().canStop());
    EXPECT_FALSE(session().canStart());
    EXPECT_EQ(session().activeCapturePurpose(), MeetingLiveCapturePurpose::meeting);
    const QUuid id = *session().activeMeetingID();

    const MeetingCaptureRecord recording = stored(id);
    // The time is formatted in US English and UTC, so 13:21 becomes 1:21 PM. The character before
    // PM is U+202F, a narrow no-break space; an ordinary space would fail the comparison.
    const QString title = QStringLiteral("Live meeting Dec 17, 2026, 1:21\u202FPM");
    EXPECT_EQ(recording.title, title);
    EXPECT_EQ(recording.status(), MeetingCaptureStatus::recording);
    EXPECT_EQ(recording.createdAt, now_);
    EXPECT_EQ(recording.startedAt, now_);
    EXPECT_EQ(recording.endedAt, std::nullopt);
    EXPECT_EQ(recording.templateId(), templateId);
    // The stored text is compared byte for byte. QJsonObject keeps its keys sorted and the compact
    // form adds no spaces, so the expected text can be built the same way.
    EXPECT_EQ(recording.sourceConfiguration,
              QString::fromUtf8(QJsonDocument(QJsonObject{
                                                  {"microphone", microphone_.toJson()},
                                                  {"systemAudio", systemAudio_.toJson()},
                                              })
                                    .toJson(QJsonDocument::Compact)));
    const QList<MeetingAsset> assets = recording.assets();
    ASSERT_EQ(assets.size(), 2);
    EXPECT_EQ(assets[0].kind, MeetingAssetKind::microphone);
    EXPECT_EQ(assets[0].displayName, QStringLiteral("Microphone"));
    EXPECT_EQ(assets[1].kind, MeetingAssetKind::systemAudio);
    EXPECT_EQ(assets[1].displayName, QStringLiteral("Remote/System"));
    // The folder is named by the id in upper case without braces, with one folder per kind of
    // track inside it. Other tests derive paths from the assets, so the layout itself is pinned
    // down here.
    const fs::path meetingFolder =
        assetBase_ / id.toString(QUuid::WithoutBraces).toUpper().toStdString();
    for (const MeetingAsset& asset : assets) {
        const fs::path file = asset.identifier.toStdString();
        EXPECT_EQ(file.parent_path(), meetingFolder / toRawValue(asset.kind).toStdString());
        EXPECT_EQ(file.extension(), ".wav");
    }

    ASSERT_EQ(backend_->starts.size(), 1);
    // The backend must receive the very paths and title that were stored. If they differed, it
    // would record into files that the record does not know.
    EXPECT_EQ(backend_->starts[0], (MeetingLiveCaptureRequest{
                                       .meetingID = id,
                                       .title = title,
                                       .microphoneAssetURL = assets[0].identifier.toStdString(),
                                       .systemAudioAssetURL = assets[1].identifier.toStdString(),
                                       .startedAt = now_,
                                       .microphoneConfiguration = microphone_,
                                       .systemAudioConfiguration = systemAudio_,
                                   }));

    // Moving the date by 95 seconds keeps the end apart from the start, so a session that reused
    // the start time would be noticed.
    now_ = now_.addSecs(95);
    runTask(session().stop());

    EXPECT_EQ(backend_->stops, 1);
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(session().activeMeetingID(), std::nullopt);
    EXPECT_EQ(session().activeCapturePurpose(), std::nullopt);
    EXPECT_EQ(session().lastCompletedMeetingID(), id);
    EXPECT_EQ(session().lastCompletedCapturePurpose(), MeetingLiveCapturePurpose::meeting);
    EXPECT_EQ(session().lastErrorMessage(), std::nullopt);
    const MeetingCaptureRecord captured = stored(id);
    EXPECT_EQ(captured.status(), MeetingCaptureStatus::captured);
    EXPECT_EQ(captured.endedAt, now_);
    EXPECT_EQ(captured.failureReason, std::nullopt);
    EXPECT_EQ(captured.assets(), assets);
    // Comparing the whole list shows that the meeting was handed over exactly once.
    EXPECT_EQ(postProcessRequests_, QList<QUuid>{id});
}

TEST_F(MeetingLiveCaptureSessionTests, ABackendStartFailureFailsTheRecordAndDeletesItsFolder) {
    // A first meeting is completed so that there is a last completed one. Without it, the later
    // check that a failed start clears that value would hold by itself.
    const QUuid earlier = startMeeting();
    runTask(session().stop());
    ASSERT_EQ(session().lastCompletedMeetingID(), earlier);

    backend_->startFailure = "The microphone is busy.";
    // The date does not move during the failed start, so the record's end has to equal this value.
    const QDateTime startedAt = now_;
    EXPECT_EQ(failureOf(session().start(QStringLiteral("Retro"), std::nullopt)),
              QStringLiteral("The microphone is busy."));

    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(session().lastErrorMessage(), QStringLiteral("The microphone is busy."));
    EXPECT_EQ(session().lastCompletedMeetingID(), std::nullopt);
    EXPECT_EQ(session().lastCompletedCapturePurpose(), std::nullopt);
    EXPECT_EQ(session().activeCapturePurpose(), std::nullopt);
    EXPECT_EQ(session().activeMeetingID(), std::nullopt);
    // The backend notes a request even when it then fails, which is how the id of the failed
    // meeting is found although the session no longer has it.
    ASSERT_EQ(backend_->starts.size(), 2);
    const MeetingCaptureRecord failed = stored(backend_->starts[1].meetingID);
    EXPECT_EQ(failed.status(), MeetingCaptureStatus::failed);
    EXPECT_EQ(failed.failureReason, QStringLiteral("The microphone is busy."));
    EXPECT_EQ(failed.endedAt, startedAt);
    ASSERT_EQ(failed.assets().size(), 2);
    // The record keeps its two assets as a trace of what was planned, while the folders they point
    // into are gone.
    for (const MeetingAsset& asset : failed.assets()) {
        EXPECT_FALSE(fs::exists(fs::path(asset.identifier.toStdString()).parent_path()));
    }
    EXPECT_TRUE(session().canStart());
}

TEST_F(MeetingLiveCaptureSessionTests, AFailedReservationStoresNoRecord) {
    // The meetings folder cannot be made: a file stands where it belongs.
    fs::create_directories(assetBase_.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the session tries to make a folder in its place.
    std::ofstream(assetBase_) << "not a folder";

    const std::optional<QString> failure =
        failureOf(session().start(QStringLiteral("Sync"), std::nullopt));

    // The text comes from the file system and can vary, so it is just required to be present and
    // to equal the session's last error.
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(session().lastErrorMessage(), failure);
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_TRUE(backend_->starts.isEmpty());
    EXPECT_TRUE(store_->meetings().isEmpty());
    // Cleaning up after the failure must not remove what stood there before.
    EXPECT_TRUE(fs::is_regular_file(assetBase_));
}

TEST_F(MeetingLiveCaptureSessionTests, ABackendStopFailureFailsTheRecordAndKeepsTheTracks) {
    // Both files are written when the backend starts, so there is something on disk that a wrong
    // clean-up after the failed stop would delete.
    backend_->onStart = [](const MeetingLiveCaptureRequest& request) {
        std::ofstream(request.microphoneAssetURL) << "mic";
        std::ofstream(request.systemAudioAssetURL) << "sys";
    };
    const QUuid id = startMeeting();
    backend_->stopFailure = "The recording could not be closed.";
    now_ = now_.addSecs(30);

    EXPECT_EQ(failureOf(session().stop()), QStringLiteral("The recording could not be closed."));

    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(session().activeMeetingID(), std::nullopt);
    EXPECT_EQ(session().lastCompletedCapturePurpose(), std::nullopt);
    EXPECT_EQ(session().lastErrorMessage(), QStringLiteral("The recording could not be closed."));
    const MeetingCaptureRecord failed = stored(id);
    EXPECT_EQ(failed.status(), MeetingCaptureStatus::failed);
    EXPECT_EQ(failed.endedAt, now_);
    EXPECT_EQ(failed.failureReason, QStringLiteral("The recording could not be closed."));
    // Unlike after a failed start, the files stay: sound has been recorded by now, and it may
    // still be of use even though the meeting is marked as failed.
    for (const MeetingAsset& asset : failed.assets()) {
        EXPECT_TRUE(fs::exists(asset.identifier.toStdString()));
    }
    // A meeting whose stop failed is not handed over for processing.
    EXPECT_TRUE(postProcessRequests_.isEmpty());
}

TEST_F(MeetingLiveCaptureSessionTests, AStopWithNothingCapturedIsRefused) {
    EXPECT_EQ(failureOf(session().stop()),
              QStringLiteral("There is no active live meeting to stop."));
    EXPECT_EQ(session().lastErrorMessage(),
              QStringLiteral("There is no active live meeting to stop."));
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    // The refusal comes from the session itself, before the backend is asked.
    EXPECT_EQ(backend_->stops, 0);
}

TEST_F(MeetingLiveCaptureSessionTests, CallsArrivingWhileTheBackendStartsChangeNothing) {
    // The gate holds the backend inside its start. Calling start() runs the task up to that point,
    // so the session is seen while it is starting.
    backend_->startGate.emplace();
    QCoro::Task<> starting = session().start(QStringLiteral("Planning"), std::nullopt);
    ASSERT_TRUE(backend_->startGate->isHolding());
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::starting);
    EXPECT_EQ(session().activeCapturePurpose(), MeetingLiveCapturePurpose::meeting);
    EXPECT_FALSE(session().canStart());
    EXPECT_FALSE(session().canStop());

    // A second start and a test capture end without an error and without effect: runTask would
    // pass on an exception. A stop in the same phase is refused with one.
    runTask(session().start(QStringLiteral("Second"), std::nullopt));
    runTask(session().startTestCapture(std::nullopt, 30.0));
    EXPECT_EQ(failureOf(session().stop()),
              QStringLiteral("There is no active live meeting to stop."));
    // The session is still starting, so the id is taken from the request the backend received.
    const QUuid pending = backend_->starts[0].meetingID;
    postFromWorker(stopNotice(QVariant::fromValue(pending), QStringLiteral("Lost")));

    EXPECT_EQ(backend_->starts.size(), 1);
    EXPECT_EQ(backend_->stops, 0);
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::starting);
    EXPECT_EQ(store_->meetings().size(), 1);

    backend_->startGate->open();
    // The held task has to be run to its end, both to finish the start and to show that the calls
    // in between did not disturb it.
    runTask(std::move(starting));
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    EXPECT_EQ(session().activeMeetingID(), pending);
    EXPECT_EQ(stored(pending).title, QStringLiteral("Planning"));
    EXPECT_EQ(stored(pending).status(), MeetingCaptureStatus::recording);
    // The refused test capture left no auto-stop behind.
    clock_.advance(60s);
    // The ignored test capture asked for 30 seconds. Had it set a timer, 60 seconds would have
    // stopped the meeting.
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
}

TEST_F(MeetingLiveCaptureSessionTests, ASecondStopWhileStoppingNeverStopsTheBackendAgain) {
    const QUuid id = startMeeting();
    // Holds the backend's stop, so the following calls meet a session that is neither capturing
    // nor idle.
    backend_->stopGate.emplace();
    QCoro::Task<> stopping = session().stop();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::stopping);
    EXPECT_FALSE(session().canStop());

    // A stop during a stop ends quietly, in contrast to a stop with nothing captured, which
    // throws. Finishing at quit and a new start are ignored in the same way.
    runTask(session().stop());
    runTask(session().finishForTermination());
    runTask(session().start(QStringLiteral("Next"), std::nullopt));
    EXPECT_EQ(backend_->stops, 1);
    EXPECT_EQ(backend_->starts.size(), 1);

    backend_->stopGate->open();
    runTask(std::move(stopping));
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(stored(id).status(), MeetingCaptureStatus::captured);
    // The repeated calls must not hand the meeting over a second time.
    EXPECT_EQ(postProcessRequests_, QList<QUuid>{id});
}

TEST_F(MeetingLiveCaptureSessionTests, AnUnexpectedStopForTheActiveMeetingFailsIt) {
    const struct {
        const char* name;
        QVariant message;
        QString expected;
    } cases[] = {
        {"with the backend's message", QStringLiteral("The audio server went away."),
         QStringLiteral("The audio server went away.")},
        {"without a message", QVariant(),
         QStringLiteral("Live meeting capture stopped unexpectedly.")},
        {"with a message that is not text", QVariant(42),
         QStringLiteral("Live meeting capture stopped unexpectedly.")},
    };
    // Test captures are used instead of meetings because they set a timer, which lets the end of
    // each round check that the failure removed it.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        runTask(session().startTestCapture(std::nullopt, 30.0));
        const QUuid id = session().activeMeetingID().value();
        // Twelve seconds pass on the date but not on the clock, so the end time changes while the
        // 30-second timer stays pending.
        now_ = now_.addSecs(12);

        postFromWorker(stopNotice(QVariant::fromValue(id), testCase.message));

        EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
        EXPECT_EQ(session().activeMeetingID(), std::nullopt);
        EXPECT_EQ(session().activeCapturePurpose(), std::nullopt);
        EXPECT_EQ(session().lastCompletedMeetingID(), std::nullopt);
        // A number is not taken as a message: 42 gives the same general text as no message at all.
        EXPECT_EQ(session().lastErrorMessage(), testCase.expected);
        const MeetingCaptureRecord failed = stored(id);
        EXPECT_EQ(failed.status(), MeetingCaptureStatus::failed);
        EXPECT_EQ(failed.failureReason, testCase.expected);
        EXPECT_EQ(failed.endedAt, now_);
        // The test capture's auto-stop went with it.
        clock_.advance(60s);
        // The timer would have been due after 30 seconds. It must not stop a backend that has
        // already stopped by itself.
        EXPECT_EQ(backend_->stops, 0);
    }
}

TEST_F(MeetingLiveCaptureSessionTests, AnUnexpectedStopNamingNoActiveMeetingIsIgnored) {
    postFromWorker(stopNotice(QVariant::fromValue(QUuid::createUuid()), QStringLiteral("x")));
    EXPECT_EQ(session().lastErrorMessage(), std::nullopt);

    const QUuid id = startMeeting();
    // The id has to arrive as a QUuid. The first two notices name the active meeting, but as text
    // with and without braces, and are still ignored, as are an unknown id and an invalid value.
    const QVariantMap notices[] = {
        stopNotice(id.toString(QUuid::WithoutBraces), QStringLiteral("Lost")),
        stopNotice(id.toString(), QStringLiteral("Lost")),
        stopNotice(QVariant::fromValue(QUuid::createUuid()), QStringLiteral("Lost")),
        stopNotice(QVariant(), QStringLiteral("Lost")),
    };
    for (const QVariantMap& notice : notices) {
        postFromWorker(notice);
    }
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    EXPECT_EQ(session().activeMeetingID(), id);
    EXPECT_EQ(session().lastErrorMessage(), std::nullopt);
    EXPECT_EQ(stored(id).status(), MeetingCaptureStatus::recording);
}

TEST_F(MeetingLiveCaptureSessionTests, AnUnexpectedStopWhileStoppingLeavesTheMeetingFailed) {
    const QUuid id = startMeeting();
    backend_->stopGate.emplace();
    // The stop is held in the backend, so the notice arrives between the request to stop and its
    // completion.
    QCoro::Task<> stopping = session().stop();
    postFromWorker(stopNotice(QVariant::fromValue(id), QStringLiteral("The stream broke.")));
    // The notice ends the capture at once, although the backend's stop has not returned.
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);

    backend_->stopGate->open();
    // The backend's stop now succeeds, but the session must not turn the failed meeting into a
    // captured one or hand it over for processing.
    runTask(std::move(stopping));
    EXPECT_EQ(stored(id).status(), MeetingCaptureStatus::failed);
    EXPECT_EQ(stored(id).failureReason, QStringLiteral("The stream broke."));
    EXPECT_EQ(session().lastCompletedMeetingID(), std::nullopt);
    EXPECT_EQ(session().lastErrorMessage(), QStringLiteral("The stream broke."));
    EXPECT_TRUE(postProcessRequests_.isEmpty());
}

TEST_F(MeetingLiveCaptureSessionTests, ATestCaptureStopsItselfAfterItsInterval) {
    runTask(session().startTestCapture(std::nullopt, 30.0));
    const QUuid id = session().activeMeetingID().value();
    EXPECT_EQ(stored(id).title, QStringLiteral("Test capture"));
    EXPECT_EQ(session().activeCapturePurpose(), MeetingLiveCapturePurpose::testCapture);

    // One second before the end nothing may happen; the next second makes exactly 30 and sets off
    // the stop. The phase is idle right after the clock has been advanced, with no wait for
    // events.
    clock_.advance(29s);
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    clock_.advance(1s);

    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(backend_->stops, 1);
    EXPECT_EQ(stored(id).status(), MeetingCaptureStatus::captured);
    EXPECT_EQ(session().lastCompletedMeetingID(), id);
    EXPECT_EQ(session().lastCompletedCapturePurpose(), MeetingLiveCapturePurpose::testCapture);
    EXPECT_EQ(postProcessRequests_, QList<QUuid>{id});
}

TEST_F(MeetingLiveCaptureSessionTests, ATestCaptureWithoutAPositiveIntervalNeverStopsItself) {
    // Zero, a negative number and no value all mean that the capture runs until it is stopped.
    const std::optional<double> intervals[] = {0.0, -5.0, std::nullopt};
    for (const std::optional<double> interval : intervals) {
        SCOPED_TRACE(interval.value_or(999));
        runTask(session().startTestCapture(std::nullopt, interval));
        clock_.advance(24h);
        EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
        EXPECT_EQ(backend_->stops, 0);
        // Ends the capture so that the next round can start one. This stop reaches the backend
        // too, so the count is set back to 0 for the next check.
        runTask(session().finishForTermination());
        backend_->stops = 0;
    }
}

TEST_F(MeetingLiveCaptureSessionTests, AStopDuringTheWaitCancelsTheAutoStop) {
    runTask(session().startTestCapture(std::nullopt, 30.0));
    clock_.advance(10s);
    runTask(session().stop());
    const QUuid next = startMeeting(QStringLiteral("Real meeting"));

    // In total 35 seconds have passed since the test capture began. A timer left from it would
    // have been due at 30 and would have stopped the meeting that is running now.
    clock_.advance(25s);

    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    EXPECT_EQ(session().activeMeetingID(), next);
    EXPECT_EQ(backend_->stops, 1);
}

TEST_F(MeetingLiveCaptureSessionTests, TheStorageCapSparesTheMeetingJustCaptured) {
    // Set before the first use of the session, which copies the cap. The two files of one meeting
    // hold 18 and 14 bytes, so a single meeting already exceeds it.
    cap_ = 10;
    backend_->onStart = [](const MeetingLiveCaptureRequest& request) {
        std::ofstream(request.microphoneAssetURL) << "microphone samples";
        std::ofstream(request.systemAudioAssetURL) << "system samples";
    };
    const QUuid older = startMeeting(QStringLiteral("Older"));
    runTask(session().stop());
    // The older meeting is over the cap as well, yet it keeps its tracks here because it is the
    // one just captured.
    ASSERT_EQ(stored(older).assets().size(), 2);

    const QUuid newer = startMeeting(QStringLiteral("Newer"));
    runTask(session().stop());

    // With the newer meeting stored, the older one loses its assets. The newer one keeps its 32
    // bytes although that is still more than the cap allows.
    EXPECT_TRUE(stored(older).assets().isEmpty());
    const QList<MeetingAsset> kept = stored(newer).assets();
    ASSERT_EQ(kept.size(), 2);
    for (const MeetingAsset& asset : kept) {
        EXPECT_TRUE(fs::exists(asset.identifier.toStdString()));
    }
}

TEST_F(MeetingLiveCaptureSessionTests, FinishingForTerminationStopsWithoutPostProcessing) {
    // With no capture running, finishing does nothing and does not throw, so it can be called at
    // quit without checking first.
    runTask(session().finishForTermination());
    EXPECT_EQ(backend_->stops, 0);

    const QUuid id = startMeeting();
    backend_->stopFailure = "ignored at quit";
    // The backend's error does not come out of this call: runTask would pass it on and end the
    // test. It shows in the failed record instead.
    runTask(session().finishForTermination());
    EXPECT_EQ(backend_->stops, 1);
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(stored(id).status(), MeetingCaptureStatus::failed);

    backend_->stopFailure.reset();
    const QUuid second = startMeeting();
    runTask(session().finishForTermination());
    EXPECT_EQ(stored(second).status(), MeetingCaptureStatus::captured);
    // Neither the failed nor the captured meeting was handed over; this is what sets finishing at
    // quit apart from an ordinary stop.
    EXPECT_TRUE(postProcessRequests_.isEmpty());
}

// A real post-processor over the same store, transcribing the two tracks the
// backend wrote with a scripted engine.
class MeetingLiveCaptureSessionProcessingTests : public MeetingLiveCaptureSessionTests {
protected:
    // The base set-up has to run first, since it opens the store that the processor and the
    // session are built on. The factory set here then replaces the one that just takes notes.
    void SetUp() override {
        MeetingLiveCaptureSessionTests::SetUp();
        // The paths of the tracks are chosen by the session at each start, so the engine learns
        // them from the request instead of being set up beforehand.
        backend_->onStart = [this](const MeetingLiveCaptureRequest& request) {
            engine_.track(request.microphoneAssetURL, 1.2,
                          {.text = QStringLiteral("Please send the budget by Friday.")});
            engine_.track(request.systemAudioAssetURL, 1.7,
                          {.text = QStringLiteral("I will review the contract tomorrow.")});
        };
        session().setPostProcessorFactory([this](const QUuid&) {
            // The summary is drawn from the transcript by the heuristic extraction, so this stage
            // needs no answer from a model.
            MeetingSummarizationPipeline summarization(
                &MeetingTranscriptAssembler::merge,
                [](QString transcript, std::optional<MeetingSummarizationConfiguration>)
                    -> QCoro::Task<MeetingSummaryDraft> {
                    co_return MeetingSummarizationPipeline::heuristicStructuredExtraction(
                        transcript);
                },
                MeetingSummarizationPipeline::defaultBriefComposer());
            return std::make_shared<MeetingLivePostProcessor>(
                *store_, [this] { return engine_.coordinator(); }, std::move(summarization),
                MeetingEntityExtractionPipeline(provider_.consent, provider_.client()),
                MeetingLivePostProcessor::TranscriptionSettings{
                    .language = QStringLiteral("en"),
                    .backendDisplayName = QStringLiteral("Local (whisper.cpp)"),
                    .modelName = std::nullopt,
                    .processingOptions = {}});
        });
    }

    test::MeetingProviderFixture provider_;
    test::ScriptedTrackEngine engine_;
};

TEST_F(MeetingLiveCaptureSessionProcessingTests, AStoppedMeetingIsProcessedAfterTheStopReturns) {
    const QUuid id = startMeeting();
    runTask(session().stop());
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    // The stop returns before processing is complete, so a caller does not have to wait for the
    // transcripts to see the session idle.
    EXPECT_NE(stored(id).status(), MeetingCaptureStatus::ready);

    ASSERT_TRUE(runEventLoopUntil([&] {
        const MeetingCaptureStatus status = stored(id).status();
        // Either end state finishes the wait, so a failed processing shows in the status check
        // below and not as a timeout.
        return status == MeetingCaptureStatus::ready || status == MeetingCaptureStatus::failed;
    }));
    const MeetingCaptureRecord processed = stored(id);
    EXPECT_EQ(processed.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(processed.transcriptArtifacts().size(), 2);
}

TEST_F(MeetingLiveCaptureSessionProcessingTests, AMeetingFinishedAtQuitIsNotProcessed) {
    const QUuid id = startMeeting();
    runTask(session().finishForTermination());
    // Gives processing that might have been queued by mistake a chance to run before the record is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(id).status(), MeetingCaptureStatus::captured);
    EXPECT_TRUE(stored(id).transcriptArtifacts().isEmpty());
}

TEST(MeetingLiveCaptureSessionSummaryTests, NamesTheSourcesWhenTheyCannotBeEncoded) {
    AudioSourceConfiguration microphone =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone);
    AudioSourceConfiguration systemAudio =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingSystemAudio);
    // With no source chosen, the microphone is named "System Default" and the system audio
    // "Remote/System". The function is static, so no session is needed.
    EXPECT_EQ(MeetingLiveCaptureSession::sourceNamesSummary(microphone, systemAudio),
              QStringLiteral("System Default + Remote/System"));
    microphone.source = namedSource(QStringLiteral("Headset"));
    systemAudio.source = namedSource(QStringLiteral("Speakers monitor"));
    // Once a source is set, its display name replaces the default one, and the microphone stays
    // first.
    EXPECT_EQ(MeetingLiveCaptureSession::sourceNamesSummary(microphone, systemAudio),
              QStringLiteral("Headset + Speakers monitor"));
}

} // namespace meetingLiveCaptureSessionTests
} // namespace
} // namespace velmora
