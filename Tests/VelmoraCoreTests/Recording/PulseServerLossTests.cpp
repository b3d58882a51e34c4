// The sound server going away, on a PulseAudio server of the test's own: the
// program's reads of the microphone and its capture name the loss for what it
// is, and a take cut short keeps what it heard.

#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "Support/ManualClock.h"
#include "Support/PrivatePulseServer.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureStream.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;

class PulseServerLossTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.isRunning()); }

    std::unique_ptr<PermissionsManager> makePermissions() {
        return std::make_unique<PermissionsManager>(
            defaults_,
            AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QStringLiteral("/home/x")),
            std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make()), clock_);
    }

    dantrel::test::PrivatePulseServer server_;
    // Every connection of the test, the watches' and the capture's, goes to
    // the private server.
    dantrel::test::ScopedEnvironmentVariable address_{"PULSE_SERVER",
                                                      server_.serverAddress().toUtf8()};
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> defaults_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
    dantrel::test::ManualClock clock_;
    BootTimeClock machineClock_;
    NotificationCenter center_;
    std::atomic<std::size_t> streamed_ = 0;
    std::vector<CaptureInterruption> interruptions_;

    AudioCaptureManager manager_{
        [](float, const std::vector<float>&, quint64) {},
        [this](const std::vector<float>& samples) { streamed_ += samples.size(); },
        std::make_shared<SerialDispatchQueue>(QStringLiteral("test.serverLoss.teardown")),
        {},
        std::make_shared<SerialDispatchQueue>(QStringLiteral("test.serverLoss.write")),
        AudioCaptureManager::Environment{
            .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
            .listInputSources =
                [] { return AudioSourceInventory::availableInputSources(PulseDeviceServer()); },
            .readDefaultInputDeviceID =
                [] { return AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer()); },
            .defaults = defaults_,
            .clock = &machineClock_,
            .sleepWatcher = nullptr,
            .notificationCenter = &center_,
            .watchHardware = {},
        }};
};

// Killed while nothing records: the next start is refused as a missing
// server, not as a permission, both by the microphone check and by the
// capture itself.
TEST_F(PulseServerLossTest, AServerKilledWhileIdleRefusesTheNextStartAsAMissingServer) {
    const std::unique_ptr<PermissionsManager> permissions = makePermissions();
    ASSERT_EQ(permissions->checkRecordingReady(), std::nullopt);
    ASSERT_FALSE(permissions->isSoundServerMissing());

    server_.kill();

    // The watch's connection learns of the hang-up on the client library's
    // thread.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return permissions->checkRecordingReady().has_value(); }, 30s));
    EXPECT_EQ(permissions->checkRecordingReady(),
              QStringLiteral("The sound server is not running (PulseAudio or PipeWire): start "
                             "it, then try again"));
    EXPECT_TRUE(permissions->isSoundServerMissing());
    EXPECT_FALSE(runTask(permissions->requestMicrophone()));
    EXPECT_TRUE(permissions->isSoundServerMissing());
    try {
        manager_.startCapture();
        ADD_FAILURE() << "the capture started without a server";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::soundServerUnavailable);
    }
}

// Frozen (SIGSTOP) when a take starts: its socket still takes connections,
// but nothing answers; the waits give up and the start is refused in the
// same words.
TEST_F(PulseServerLossTest, AServerFrozenAtAStartRefusesItAsAMissingServer) {
    server_.stop();

    try {
        manager_.startCapture();
        ADD_FAILURE() << "the capture started on a frozen server";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::soundServerUnavailable);
    }
    const std::unique_ptr<PermissionsManager> permissions = makePermissions();
    EXPECT_TRUE(permissions->isSoundServerMissing());
    EXPECT_EQ(permissions->checkRecordingReady(), soundServerNotRunningMessage);
    server_.resume();
}

// Killed in the middle of a take: the capture ends on its own, says the
// sound server stopped, and its file holds what was heard until then.
TEST_F(PulseServerLossTest, AServerKilledMidTakeEndsTheCaptureAndKeepsWhatItHeard) {
    manager_.setCaptureErrorCallback([this](const CaptureInterruption& interruption, quint64) {
        interruptions_.push_back(interruption);
    });
    const quint64 generation = manager_.startCapture();
    // Half a second at 16 kHz.
    ASSERT_TRUE(runEventLoopUntil([&] { return streamed_ >= 8000; }, 30s));

    server_.kill();

    ASSERT_TRUE(runEventLoopUntil([&] { return !interruptions_.empty(); }, 30s));
    ASSERT_EQ(interruptions_.size(), 1U);
    EXPECT_EQ(interruptions_[0].cause, CaptureInterruption::Cause::soundServerWentAway);
    EXPECT_EQ(interruptions_[0].message, AudioCaptureManager::soundServerStoppedMessage);
    EXPECT_FALSE(manager_.isCurrentCaptureGeneration(generation));
    const test::Recording kept = test::readRecording(manager_.lastRecordingURL().value());
    EXPECT_EQ(kept.sampleRate, 16000);
    EXPECT_GE(kept.samples.size(), 8000U);
    // The private microphone hears a steady tone.
    EXPECT_GT(test::rootMeanSquare(kept.samples), 0.01F);
}

// Frozen in the middle of a take (SIGSTOP): the stream stays but nothing
// arrives. The capture ends on its own as at the server's death, soon after
// the freeze (the pill's timer runs until then), with what was heard up to
// the freeze, and the microphone reads as having no server though its last
// answer was an open source.
TEST_F(PulseServerLossTest, AServerFrozenMidTakeEndsTheCaptureAndReadsAsMissing) {
    const std::unique_ptr<PermissionsManager> permissions = makePermissions();
    ASSERT_EQ(permissions->microphoneStatus(), PermissionStatus::granted);
    manager_.setCaptureErrorCallback([this](const CaptureInterruption& interruption, quint64) {
        interruptions_.push_back(interruption);
    });
    const quint64 generation = manager_.startCapture();
    ASSERT_TRUE(runEventLoopUntil([&] { return streamed_ >= 8000; }, 30s));

    server_.stop();
    const std::size_t heardBeforeTheFreeze = streamed_;
    const auto frozen = std::chrono::steady_clock::now();

    ASSERT_TRUE(runEventLoopUntil([&] { return !interruptions_.empty(); }, 30s));
    // The question goes out a stall limit after the last delivery and counts
    // as unanswered an answer limit and a check later; a second more for a
    // busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - frozen,
              dantrel::test::loadScaled(2 * PulseCaptureStream::stallLimit +
                                        PulseCaptureStream::answerLimit + 1s));
    ASSERT_EQ(interruptions_.size(), 1U);
    EXPECT_EQ(interruptions_[0].cause, CaptureInterruption::Cause::soundServerWentAway);
    EXPECT_EQ(interruptions_[0].message, AudioCaptureManager::soundServerStoppedMessage);
    EXPECT_FALSE(manager_.isCurrentCaptureGeneration(generation));
    const test::Recording kept = test::readRecording(manager_.lastRecordingURL().value());
    // Everything heard before the freeze, but for a block the listener may
    // have had before the file did (a quarter second is far more).
    EXPECT_GE(kept.samples.size() + 4000, heardBeforeTheFreeze);
    EXPECT_GT(test::rootMeanSquare(kept.samples), 0.01F);

    permissions->syncAll();
    EXPECT_EQ(permissions->microphoneStatus(), PermissionStatus::soundServerMissing);
    EXPECT_EQ(permissions->checkRecordingReady(), soundServerNotRunningMessage);
    server_.resume();
}

} // namespace
} // namespace velmora
