// A sound server that freezes (SIGSTOP) around a dictation, on a PulseAudio
// server of the test's own, with the microphone check and the capture the
// program uses: a start fails within two seconds in the missing server's
// words, a stop ends the take, and the main thread's event loop keeps turning
// all the while, since every wait on the server gives up after a second.

#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionPollingPolicy.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/System/SoundManager.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace velmora {
namespace {
namespace appStateFrozenSoundServerTests {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;
using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(frozenLog, "com.dantrel.tests.FrozenSoundServer")

// The longest the main thread may go without turning its event loop: one
// wait on the server, which gives up after a second of the clock on the wall
// however busy the machine is, and the work around it, which a busy machine
// stretches. Two waits in a row are past it even on a loaded machine.
std::chrono::milliseconds longestAllowedGap() {
    return 1000ms + loadScaled(400ms);
}

// Counts the main thread's event loop turning: a timer every 50 ms that
// notes the longest time between two of its ticks.
class EventLoopTurns {
public:
    EventLoopTurns() {
        timer_.setInterval(50ms);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }

    // Lets the timer tick once more.
    void waitForTick() {
        const int ticked = ticks_;
        ASSERT_TRUE(runEventLoopUntil([&] { return ticks_ > ticked; }));
    }

    // Lets the timer tick once, so that the gaps count from now.
    void restart() {
        ASSERT_NO_FATAL_FAILURE(waitForTick());
        longest_ = {};
    }

    std::chrono::milliseconds longestGap() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(longest_, SteadyClock::now() - last_));
    }

private:
    void tick() {
        const SteadyClock::time_point now = SteadyClock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++ticks_;
    }

    QTimer timer_;
    SteadyClock::time_point last_ = SteadyClock::now();
    SteadyClock::duration longest_{};
    int ticks_ = 0;
};

class AppStateFrozenSoundServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isRunning());
        ASSERT_NO_FATAL_FAILURE(harness_.useMicrophone(server_.microphoneName()));
        harness_.placeModel(QStringLiteral("ggml-base"));
        harness_.rescan();
        // The program's microphone check, over a connection of its own to
        // the private server; no settings program can be found to open.
        harness_.permissions = std::make_unique<PermissionsManager>(
            harness_.defaults,
            AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                              CodeSignatureStability::unknown()),
            std::make_shared<LinuxPermissionSystem>(
                LinuxDesktopAccess::make(),
                SystemSettingsOpener({harness_.folder.filePath(QStringLiteral("no-programs"))})),
            harness_.clock);
        ASSERT_EQ(harness_.permissions->checkRecordingReady(), std::nullopt);
    }

    // The server goes on before anything of the test's lets go of its
    // connections.
    void TearDown() override { server_.resume(); }

    AppState& state() { return *harness_.state; }

    void makeState() {
        harness_.makeState();
        test::AppStateHarness::settle();
    }

    // The phase of the dictation changed from `from`, within `limit`.
    bool leftPhase(Case from, std::chrono::milliseconds limit) {
        return runEventLoopUntil([&] { return state().recordingState().stateCase() != from; },
                                 limit);
    }

    // The server's default source moves to the speaker's monitor: the
    // microphone check's connection hears of it and opens the microphone
    // again at its next question.
    void moveTheDefaultSource() {
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server_.serverAddress());
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-source"),
                                              dantrel::test::PrivatePulseServer::speakerName() +
                                                  QStringLiteral(".monitor")});
        ASSERT_TRUE(pactl.waitForFinished(30'000));
        ASSERT_EQ(pactl.exitCode(), 0);
        // The check's connection hears of the change on the client library's
        // thread; its answers are forgotten once it has.
        test::AppStateHarness::settle();
    }

    dantrel::test::PrivatePulseServer server_;
    // Every connection of the test, the check's, the capture's and the
    // sounds', goes to the private server.
    dantrel::test::ScopedEnvironmentVariable address_{"PULSE_SERVER",
                                                      server_.serverAddress().toUtf8()};
    test::AppStateHarness harness_;
    EventLoopTurns turns_;
};

// Frozen while idle, after the check last found the microphone (its answer
// stands) or after the server's sources changed (the check asks the frozen
// server again): either way the start fails in the missing server's words
// within two seconds, and opens nothing.
TEST_F(AppStateFrozenSoundServerTest, AStartOnAFrozenServerFailsWithinTwoSecondsAndNamesIt) {
    const struct {
        const char* name;
        bool sourcesChanged;
    } cases[] = {
        {"the check's answer stands", false},
        {"the check asks again", true},
    };
    makeState();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.sourcesChanged) {
            server_.resume();
            ASSERT_NO_FATAL_FAILURE(moveTheDefaultSource());
        }
        server_.stop();
        ASSERT_NO_FATAL_FAILURE(turns_.restart());

        const SteadyClock::time_point pressed = SteadyClock::now();
        state().startRecording();
        ASSERT_TRUE(leftPhase(Case::starting, 10s));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - pressed);
        qCInfo(frozenLog) << testCase.name << ": the start ended after" << took.count()
                          << "ms; the longest turn of the event loop took"
                          << turns_.longestGap().count() << "ms";

        EXPECT_EQ(state().recordingState(),
                  RecordingState::error(RecordingFailure::soundServerUnavailable()));
        EXPECT_LT(took, loadScaled(2s));
        EXPECT_LT(turns_.longestGap(), longestAllowedGap());
        state().setRecordingState(RecordingState::idle());
    }
}

// Frozen while the program sits idle: the permission poll asks the server
// about the microphone and the monitor source, and the two questions share
// one wait, so the window goes on answering; a start then is refused at once.
TEST_F(AppStateFrozenSoundServerTest, ThePollOverAFrozenServerWaitsOnceAndTheStartNotAgain) {
    makeState();
    ASSERT_NO_FATAL_FAILURE(moveTheDefaultSource());
    server_.stop();
    ASSERT_NO_FATAL_FAILURE(turns_.restart());
    for (const char* poll : {"the first poll", "the next poll"}) {
        SCOPED_TRACE(poll);
        harness_.clock.advance(PermissionPollingPolicy::statusPollInterval);
        ASSERT_NO_FATAL_FAILURE(turns_.waitForTick());
        EXPECT_LT(turns_.longestGap(), longestAllowedGap());
    }
    // The check's connection hears of the moved source on the client
    // library's thread, which a loaded machine may not have run before the
    // freeze; then the polls' answers stood and only the start asks.
    const bool pollFoundTheServerSilent = harness_.permissions->isSoundServerMissing();
    qCInfo(frozenLog) << "the polls held the event loop for" << turns_.longestGap().count()
                      << "ms at most; they found the server silent:" << pollFoundTheServerSilent;

    ASSERT_NO_FATAL_FAILURE(turns_.restart());
    const SteadyClock::time_point pressed = SteadyClock::now();
    state().startRecording();
    ASSERT_TRUE(leftPhase(Case::starting, 10s));
    EXPECT_EQ(state().recordingState(),
              RecordingState::error(RecordingFailure::soundServerUnavailable()));
    const SteadyClock::duration took = SteadyClock::now() - pressed;
    EXPECT_LT(took, loadScaled(2s));
    EXPECT_LT(turns_.longestGap(), longestAllowedGap());
    if (pollFoundTheServerSilent) {
        // Refused at once: the silent server is not waited on again.
        EXPECT_LT(took, loadScaled(500ms));
    }
}

// Frozen in the middle of a take, with the program's own sounds playing: the
// stop key ends the take and its sound holds nothing up.
TEST_F(AppStateFrozenSoundServerTest, AStopOnAFrozenServerEndsTheTakeWhileTheWindowAnswers) {
    SoundManager sounds(harness_.defaults, SoundManager::defaultSoundDirectories());
    AppState::Environment environment = harness_.environment();
    environment.playSound = [&sounds](SoundEffect effect) {
        sounds.play(effect);
    };
    harness_.state = std::make_unique<AppState>(harness_.preferences, harness_.retained,
                                                *harness_.history, std::move(environment));
    test::AppStateHarness::settle();

    state().startRecording();
    ASSERT_TRUE(leftPhase(Case::starting, 30s));
    ASSERT_EQ(state().recordingState(), RecordingState::recording());
    const fs::path recording = state().recording().audioCapture()->lastRecordingURL().value();
    // About half a second of the private microphone's tone is on disk.
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            std::error_code error;
            return fs::file_size(recording, error) > 44 + 8000 * sizeof(float);
        },
        30s));
    server_.stop();
    ASSERT_NO_FATAL_FAILURE(turns_.restart());

    const SteadyClock::time_point pressed = SteadyClock::now();
    state().stopRecording();
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            const Case phase = state().recordingState().stateCase();
            return phase == Case::complete || phase == Case::error;
        },
        60s));
    qCInfo(frozenLog) << "the stop ended after"
                      << std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() -
                                                                               pressed)
                             .count()
                      << "ms; the longest turn of the event loop took"
                      << turns_.longestGap().count() << "ms";

    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    EXPECT_FALSE(state().lastTranscription().isEmpty());
    EXPECT_LT(turns_.longestGap(), longestAllowedGap());
    sounds.releaseSounds();
}

} // namespace appStateFrozenSoundServerTests
} // namespace
} // namespace velmora
