/*
 * Drives an AppState through pausing, resuming and cancelling, then checks the state, sounds, log,
 * microphone and files that result. The fixture's startRecording starts a capture on the harness's
 * scripted hardware and sets the state by hand, without a start-up task. A cancel works in two
 * steps: the call itself resets the state, while the audio file goes later, in a cleanup task that
 * waits for the capture's teardown. File checks therefore come after that task has run. The last
 * test repeats the cancel with a PulseAudio microphone and its own capture setup.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/PulseTestDevices.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Contracts/Audio/PulseSource.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace velmora {
namespace {
namespace appStateRecordingControlTests {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Case = RecordingState::Case;

const QString logCategory = QStringLiteral("com.dantrel.AppState");

// Compares the whole message and ignores its type, so a text with anything added before or after
// it does not count.
bool logged(const LogCapture& log, const QString& text) {
    for (const auto& [type, message] : log.messages()) {
        if (message == text) {
            return true;
        }
    }
    return false;
}

// Builds a fresh state for a bare case, so that a test can set it and later compare against an
// equal one. The error case needs a failure, and using the same one each time keeps two error
// states equal.
RecordingState stateOf(Case stateCase) {
    switch (stateCase) {
    case Case::idle:
        return RecordingState::idle();
    case Case::starting:
        return RecordingState::starting();
    case Case::recording:
        return RecordingState::recording();
    case Case::paused:
        return RecordingState::paused();
    case Case::processing:
        return RecordingState::processing();
    case Case::complete:
        return RecordingState::complete();
    case Case::error:
        return RecordingState::error(RecordingFailure::noSpeechDetected());
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return {};
}

// Listed by hand: a case added to the enumeration is not tried by the loop below until it is added
// here too. The order matters as well, because recording has to come before paused.
constexpr std::array allCases{Case::idle,       Case::starting, Case::recording, Case::paused,
                              Case::processing, Case::complete, Case::error};

// Work that runs until it is told to stop, as a start-up or a transcription
// waiting on something slow would.
WorkflowTask workUntilStopped(ContinuousClock& clock, bool& stopped) {
    // The task keeps references to the clock and the flag, so both must outlive it.
    return WorkflowTask::run([&clock, &stopped](std::stop_token stop) -> QCoro::Task<> {
        QCoro::Task<bool> sleep = sleepFor(clock, std::chrono::hours(1), stop);
        const bool elapsed = co_await std::move(sleep);
        // An hour that really passes leaves the flag false; only a sleep cut short by the stop
        // sets it. The flag changes when the coroutine resumes, not at the moment the stop is
        // requested, so a test must let the event loop run before reading it.
        stopped = !elapsed;
    });
}

// Holds the capture's teardown queue until the hold ends, so that a stopped
// capture cannot close its file before the test has looked.
class TeardownHold {
public:
    explicit TeardownHold(SerialDispatchQueue& queue) {
        // Occupies the serial queue with a block that waits on the promise, so anything queued
        // later stays behind it. The future is shared because a plain one cannot be copied along
        // with the closure.
        queue.async([held = release_.get_future().share()] { held.wait(); });
    }
    TeardownHold(const TeardownHold&) = delete;
    TeardownHold& operator=(const TeardownHold&) = delete;
    // Releases the queue even when a failed assertion leaves the test early; otherwise the queue
    // would stay blocked for good.
    ~TeardownHold() { end(); }

    void end() {
        // A test may call end itself and the destructor then calls it again. Setting a promise
        // twice throws, and a throw from the destructor would terminate the program.
        if (!ended_) {
            ended_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> release_;
    bool ended_ = false;
};

class AppStateRecordingControlTest : public testing::Test {
protected:
    // Valid only once the harness holds a state, so each test makes one before its first call.
    AppState& state() { return *harness_.state; }

    // A capture on the scripted microphone, running as a recording's would.
    std::filesystem::path startRecording() {
        const quint64 generation = state().recording().audioCapture()->startCapture(
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation));
        // The gate must hold the generation the capture returned, as it would for a running
        // recording; a cancel is expected to empty it again.
        state().recording().captureSessionGate().activeGeneration = generation;
        // Taken from the harness's clock, so a test sets the length of the recording by advancing
        // that clock instead of waiting.
        state().recordingStartDate() = harness_.wallClock();
        state().setRecordingState(RecordingState::recording());
        return *state().recording().audioCapture()->lastRecordingURL();
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateRecordingControlTest, PauseAndResumeActOnlyFromTheirOwnState) {
    harness_.makeState();
    startRecording();
    // The capture carries over between passes while the state is overwritten. The recording pass
    // really pauses the microphone, and the paused pass, which comes next, really resumes it.
    for (const Case from : allCases) {
        SCOPED_TRACE(static_cast<int>(from));
        harness_.sounds.clear();
        state().setRecordingState(stateOf(from));
        // Made anew in each pass, so a message from an earlier pass cannot satisfy this one.
        const LogCapture log(logCategory);

        state().pauseRecording();
        if (from == Case::recording) {
            EXPECT_EQ(state().recordingState(), RecordingState::paused());
            EXPECT_EQ(harness_.sounds, std::vector{SoundEffect::recordPause});
            EXPECT_TRUE(logged(log, QStringLiteral("Recording paused")));
            EXPECT_FALSE(harness_.hardware->isRunning());
        } else {
            EXPECT_EQ(state().recordingState(), stateOf(from));
            EXPECT_TRUE(harness_.sounds.empty());
        }

        // In the recording pass the pause has just moved the state to paused. Without this reset
        // the resume would act there, and the check that it does nothing from recording would
        // fail.
        state().setRecordingState(stateOf(from));
        harness_.sounds.clear();
        state().resumeRecording();
        if (from == Case::paused) {
            EXPECT_EQ(state().recordingState(), RecordingState::recording());
            EXPECT_EQ(harness_.sounds, std::vector{SoundEffect::recordResume});
            EXPECT_TRUE(logged(log, QStringLiteral("Recording resumed")));
            EXPECT_TRUE(harness_.hardware->isRunning());
        } else {
            EXPECT_EQ(state().recordingState(), stateOf(from));
            EXPECT_TRUE(harness_.sounds.empty());
        }
    }
}

TEST_F(AppStateRecordingControlTest, AResumeTheMicrophoneRefusesShowsItsMessage) {
    harness_.makeState();
    startRecording();
    state().pauseRecording();
    // Set only after the capture has started and been paused, so that the resume is the one start
    // that fails.
    harness_.hardware->failStart = [](std::optional<quint32>) {
        throw PlatformError(QStringLiteral("com.dantrel.test"), 5,
                            QStringLiteral("The device is busy"));
    };
    harness_.sounds.clear();
    const LogCapture log(logCategory);

    state().resumeRecording();

    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    EXPECT_EQ(state().recordingState().failure()->kind(), RecordingFailure::Kind::resumeFailed);
    // Looks for the device's own text inside the message, leaving the words around it free to
    // change.
    EXPECT_TRUE(state().recordingState().failure()->message().contains(
        QStringLiteral("The device is busy")));
    EXPECT_TRUE(harness_.sounds.empty());
    // An empty log also rules out "Recording resumed", which a successful resume writes.
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(AppStateRecordingControlTest, ALongRecordingAsksBeforeItIsCancelledPausedTimeIncluded) {
    struct Scenario {
        const char* name;
        std::chrono::milliseconds recorded;
        std::chrono::milliseconds paused;
        bool force;
        bool asks;
    };
    // The limit is 30 s and is itself included: 29 s cancels at once, 30 s asks. In the third row
    // 20 s of recording plus 10 s of pause reach 30 s, so the pause counts. Force skips the
    // question at any length.
    const std::vector<Scenario> scenarios{
        {"29 s", 29s, 0s, false, false},
        {"30 s", 30s, 0s, false, true},
        {"20 s and 10 s paused", 20s, 10s, false, true},
        {"45 s with force", 45s, 0s, true, false},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        harness_.makeState();
        startRecording();
        harness_.clock.advance(scenario.recorded);
        if (scenario.paused > 0s) {
            state().pauseRecording();
            harness_.clock.advance(scenario.paused);
        }
        // Recording or paused, depending on the row; a cancel that only asks must leave exactly
        // this state in place.
        const RecordingState before = state().recordingState();

        state().cancelRecording(scenario.force);

        EXPECT_EQ(state().showCancelConfirmation(), scenario.asks);
        EXPECT_EQ(state().recordingState(), scenario.asks ? before : RecordingState::idle());
        if (scenario.asks) {
            // The pill's confirmation cancels with force.
            state().cancelRecording(true);
            EXPECT_FALSE(state().showCancelConfirmation());
            EXPECT_EQ(state().recordingState(), RecordingState::idle());
        }
        // Lets this pass's teardown finish before the next pass makes a new state on the same
        // harness.
        harness_.drainCapture();
    }
}

TEST_F(AppStateRecordingControlTest, CancellingClearsEverythingAndNoRunningWorkCanPublish) {
    harness_.makeState();
    const std::filesystem::path recording = startRecording();
    harness_.clock.advance(3s);
    bool startupStopped = false;
    bool transcriptionStopped = false;
    bool fileJobStopped = false;
    // Fills the three places where work can be running, so that the cancel has something to stop
    // in each of them.
    state().recording().recordingStartupTask() = workUntilStopped(harness_.clock, startupStopped);
    state().recording().transcriptionTask() =
        workUntilStopped(harness_.clock, transcriptionStopped);
    state().fileTranscriptionJobs().fileTranscriptionTask() =
        workUntilStopped(harness_.clock, fileJobStopped);
    // Session numbers are kept from before the cancel, since a result that arrives late would be
    // checked against the gate with such a number.
    const quint64 liveSession = state().recording().liveTranscriptionSessionGate().beginSession();
    const quint64 fileSession =
        state().fileTranscriptionJobs().fileTranscriptionSessionGate().beginSession();
    const qint64 startup = state().recording().recordingStartupGeneration();
    state().outputTargetMemory().recordingOutputTarget() =
        TextInsertionTargetSnapshot{1, QStringLiteral("a"), {}};
    state().outputTargetMemory().lastTranscriptionOutputTarget() =
        TextInsertionTargetSnapshot{1, QStringLiteral("a"), {}};
    // Gives each visible value something other than its resting value, so that the checks below
    // can tell a reset from a value that was never set.
    state().setAudioLevel(0.4F);
    state().setAudioLevels(std::vector<float>(48, 0.4F));
    state().setRawTranscription(QStringLiteral("so far"));
    state().setIsEnhancing(true);
    state().setProcessingStage(AppState::transcribingStage);
    state().setCompletionTitle(QStringLiteral("Copied · 2 words"));
    state().setCompletionDetail(QStringLiteral("detail"));
    const LogCapture log(logCategory);

    // Only 3 s have passed, below the 30 s limit, so the cancel goes ahead without force.
    state().cancelRecording(false);

    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_EQ(state().recording().captureSessionGate().activeGeneration, std::nullopt);
    EXPECT_FALSE(state().recording().liveTranscriptionSessionGate().isCurrent(liveSession));
    EXPECT_FALSE(
        state().fileTranscriptionJobs().fileTranscriptionSessionGate().isCurrent(fileSession));
    // Rises by exactly one, so a number noted before the cancel no longer matches.
    EXPECT_EQ(state().recording().recordingStartupGeneration(), startup + 1);
    // The three task slots are empty as soon as the call returns, although the work itself has not
    // yet noticed the stop.
    EXPECT_EQ(state().recording().recordingStartupTask(), std::nullopt);
    EXPECT_EQ(state().recording().transcriptionTask(), std::nullopt);
    EXPECT_EQ(state().fileTranscriptionJobs().fileTranscriptionTask(), std::nullopt);
    EXPECT_EQ(state().recordingStartDate(), std::nullopt);
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), std::nullopt);
    EXPECT_EQ(state().audioLevel(), 0.0F);
    // The levels fall to zero but keep their count of 48; the list is not emptied.
    EXPECT_EQ(state().audioLevels(), std::vector<float>(48, 0.0F));
    EXPECT_EQ(state().rawTranscription(), QString());
    EXPECT_FALSE(state().isEnhancing());
    EXPECT_EQ(state().processingStage(), std::nullopt);
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Done"));
    EXPECT_EQ(state().completionDetail(), std::nullopt);
    EXPECT_EQ(harness_.sounds, std::vector{SoundEffect::cancel});
    EXPECT_TRUE(logged(log, QStringLiteral("Recording cancelled")));

    // The stopped work ends; the input stops and the file goes once the
    // capture has closed it.
    test::AppStateHarness::settle();
    EXPECT_TRUE(startupStopped);
    EXPECT_TRUE(transcriptionStopped);
    EXPECT_TRUE(fileJobStopped);
    ASSERT_TRUE(state().recording().recordingCleanupTask().has_value());
    harness_.drainCapture();
    EXPECT_FALSE(harness_.hardware->isRunning());
    runTask(state().recording().recordingCleanupTask()->completion());
    EXPECT_FALSE(std::filesystem::exists(recording));
    // A cancelled dictation leaves no record in the history.
    EXPECT_EQ(harness_.storedRecords().size(), 0);
}

TEST_F(AppStateRecordingControlTest, NothingHappensWhenNoRecordingIsUnderWay) {
    harness_.makeState();
    for (const Case from : {Case::idle, Case::complete, Case::error}) {
        state().setRecordingState(stateOf(from));
        // A title left by an earlier dictation shows whether the cancel returned early: a cancel
        // that acted would reset it to "Done".
        state().setCompletionTitle(QStringLiteral("Saved · 2 words"));
        state().cancelRecording(true);
        EXPECT_EQ(state().recordingState(), stateOf(from));
        EXPECT_EQ(state().completionTitle(), QStringLiteral("Saved · 2 words"));
        EXPECT_EQ(state().recording().recordingCleanupTask(), std::nullopt);
    }
    EXPECT_TRUE(harness_.sounds.empty());
}

TEST_F(AppStateRecordingControlTest, ACancelDuringAnEarlierCleanupLeavesEachItsOwnFile) {
    harness_.makeState();
    const std::filesystem::path first = startRecording();
    state().cancelRecording(true);
    // Copied out of the slot, because the second cancel puts its own cleanup task there.
    const WorkflowTask firstCleanup = *state().recording().recordingCleanupTask();

    // The next recording starts (a start waits for the earlier capture's
    // teardown) while the first deletion may still wait for its turn.
    const std::filesystem::path second = startRecording();
    // With equal paths the two checks at the end would look at one file twice and prove nothing
    // about separate deletions.
    ASSERT_NE(first, second);
    state().cancelRecording(true);
    const WorkflowTask secondCleanup = *state().recording().recordingCleanupTask();

    harness_.drainCapture();
    runTask(firstCleanup.completion());
    runTask(secondCleanup.completion());
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(AppStateRecordingControlTest, AFailedDeletionIsOnlyLogged) {
    const std::filesystem::path folder =
        harness_.folder.filePath(QStringLiteral("a folder that is not empty")).toStdString();
    std::filesystem::create_directories(folder / "inside");
    const LogCapture log(logCategory);

    AppState::cleanupAudioFile(folder);

    // Only the start of the message is compared, as the rest comes from the system's error.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(
        log.messages().front().second.startsWith(QStringLiteral("Failed to cleanup audio file:")));
    EXPECT_TRUE(std::filesystem::exists(folder));
}

// The same cancel on the sound server: a microphone that really records.
TEST_F(AppStateRecordingControlTest, ARealRecordingIsDeletedOnlyAfterItsCaptureStopped) {
    const dantrel::test::PulseTestDevices devices;
    std::optional<quint32> microphone;
    // The configuration needs the server's index for the microphone, which is known only at run
    // time, so it is looked up by name.
    for (const PulseSource& source : PulseConnection().listSources()) {
        if (source.name == devices.microphoneName()) {
            microphone = source.index;
        }
    }
    ASSERT_TRUE(microphone.has_value());
    AppState::Environment environment = harness_.environment();
    // Replaces the scripted engine with the PulseAudio one but keeps the harness's write and
    // teardown queues, which the test has to wait on and hold up.
    environment.makeAudioCapture = [this](AudioCaptureManager::LevelCallback onLevel) {
        return std::make_unique<AudioCaptureManager>(
            std::move(onLevel), AudioCaptureManager::StreamingCallback{}, harness_.teardownQueue,
            std::function<void()>(), harness_.writeQueue,
            AudioCaptureManager::Environment{
                .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
                .listInputSources =
                    [] { return AudioSourceInventory::availableInputSources(PulseDeviceServer()); },
                .readDefaultInputDeviceID =
                    [] { return AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer()); },
                .defaults = harness_.defaults,
                .clock = &harness_.machineClock,
                .sleepWatcher = nullptr,
                .notificationCenter = &harness_.notificationCenter,
                .watchHardware = {},
            });
    };
    harness_.state = std::make_unique<AppState>(harness_.preferences, harness_.retained,
                                                *harness_.history, std::move(environment));
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    configuration.source = AudioSourceIdentity{*microphone, devices.microphoneName(),
                                               devices.microphoneName(), devices.microphoneName()};
    state().recording().captureSessionGate().activeGeneration =
        state().recording().audioCapture()->startCapture(configuration);
    state().setRecordingState(RecordingState::recording());
    const std::filesystem::path recording = *state().recording().audioCapture()->lastRecordingURL();
    ASSERT_TRUE(runEventLoopUntil([&] {
        // An empty block run synchronously returns only after the writes queued before it, so the
        // size read next includes them.
        harness_.writeQueue->sync([] {});
        return std::filesystem::exists(recording) && std::filesystem::file_size(recording) > 4096;
    })) << "the microphone recorded nothing";

    // Must be queued before the cancel: the queue is serial, so the teardown then lands behind the
    // hold.
    TeardownHold hold(*harness_.teardownQueue);
    state().cancelRecording(true);

    // The capture closes its file on its own queue; only then is it deleted.
    ASSERT_TRUE(state().recording().recordingCleanupTask().has_value());
    // Gives the cleanup task a chance to run too early; without this turn of the loop a deletion
    // that did not wait would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state().recording().recordingCleanupTask()->isFinished());
    EXPECT_TRUE(std::filesystem::exists(recording));
    // Has to come before waiting for the cleanup, which cannot finish while the queue is held.
    hold.end();
    runTask(state().recording().recordingCleanupTask()->completion());
    EXPECT_FALSE(std::filesystem::exists(recording));
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
}

} // namespace appStateRecordingControlTests
} // namespace
} // namespace velmora
