// The sound server dies in the middle of a dictation, through the program as
// its composition root builds it, recording from a PulseAudio server of the
// test's own: the take goes into the library with what was heard, and the
// pill and the notice say the sound server stopped and how much was kept.

#include "App/AppDelegateTestLaunch.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillCompleteContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace velmora {
namespace programSoundServerLossTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
namespace fs = std::filesystem;

// "Recording stopped: the sound server stopped (PulseAudio or PipeWire).
// Dantrel kept what it heard (N s)." with N in seconds, one decimal.
const QRegularExpression lossNote(QStringLiteral(
    R"(^Recording stopped: the sound server stopped \(PulseAudio or PipeWire\)\. Dantrel kept what it heard \((\d+\.\d) s\)\.$)"));

double keptSeconds(const QString& note) {
    return lossNote.match(note).captured(1).toDouble();
}

class ProgramSoundServerLossTest : public testing::Test {
protected:
    const test::DesignSystemScope design;
    dantrel::test::PrivatePulseServer server;
    // The program's connections, the capture's and the permission watch's,
    // all go to the private server.
    dantrel::test::ScopedEnvironmentVariable address{"PULSE_SERVER",
                                                     server.serverAddress().toUtf8()};
    test::AppStateHarness harness;
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow,
                                   FileOperations::standard()};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, harness.defaults};
    test::LaunchedAppDelegate delegate;
};

TEST_F(ProgramSoundServerLossTest, ADictationCutShortByTheServersDeathKeepsItsTakeAndSaysSo) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    ASSERT_TRUE(server.isRunning());
    ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(server.microphoneName()));
    harness.placeModel(QStringLiteral("ggml-base"));
    harness.rescan();
    harness.defaults->setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
    harness.defaults->setString(QString(AppPreferencesKeys::onboardedProductSeries),
                                QStringLiteral("1.0"));
    harness.defaults->setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), false);
    delegate = test::launchAppDelegate(harness, watchFolder, updates, [] {});
    AppState& state = delegate->appState();
    RecordingPillWindowController* pill = delegate->pillWindowController();
    ASSERT_NE(pill, nullptr);

    delegate->toggleRecording();
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return state.recordingState() == RecordingState::recording(); }, 30s));
    const fs::path recording = state.recording().audioCapture()->lastRecordingURL().value();
    // About half a second of the private microphone's tone is on disk.
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            std::error_code error;
            return fs::file_size(recording, error) > 44 + 8000 * sizeof(float);
        },
        30s));

    server.kill();

    ASSERT_TRUE(runEventLoopUntil(
        [&] { return state.recordingState() == RecordingState::complete(); }, 60s));
    ASSERT_TRUE(state.interruptionNote().has_value());
    EXPECT_TRUE(lossNote.match(*state.interruptionNote()).hasMatch())
        << state.interruptionNote()->toStdString();
    EXPECT_GE(keptSeconds(*state.interruptionNote()), 0.5);
    EXPECT_FALSE(state.lastTranscription().isEmpty());

    // The library holds the take with its audio.
    const QList<TranscriptionRecord> records = harness.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].text, state.lastTranscription());
    EXPECT_TRUE(records[0].audioFileIdentifier.has_value());
    EXPECT_NEAR(records[0].duration, keptSeconds(*state.interruptionNote()), 0.05);

    // The pill says it beside its mark.
    ASSERT_TRUE(runEventLoopUntil([&] { return pill->window() != nullptr; }));
    const RecordingPillCompleteContent* complete = pill->window()->completeContent();
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->clipboardNote()->fullText().startsWith(*state.interruptionNote()));

    // The notice carries the program's name and leads with the note, once
    // the paste went out (the harness's paste delay runs on its manual
    // clock), never before.
    const auto notice = [&]() -> const dantrel::test::RecordedNotification* {
        for (const auto& call : harness.notificationService.notifyCalls()) {
            if (call.body.startsWith(*state.interruptionNote())) {
                return &call;
            }
        }
        return nullptr;
    };
    test::AppStateHarness::settle();
    EXPECT_EQ(notice(), nullptr) << "announced before the paste went out";
    harness.clock.advance(50ms);
    ASSERT_EQ(harness.keystrokes.size(), 1U);
    ASSERT_TRUE(runEventLoopUntil([&] { return notice() != nullptr; }));
    EXPECT_EQ(notice()->summary, QStringLiteral("Dantrel"));
    for (const auto& call : harness.notificationService.notifyCalls()) {
        EXPECT_NE(call.summary, QStringLiteral("Transcription Complete"));
    }
}

} // namespace programSoundServerLossTests
} // namespace velmora
