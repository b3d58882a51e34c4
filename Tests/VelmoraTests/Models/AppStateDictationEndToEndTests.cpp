// A whole dictation on real parts: a microphone of the sound server that
// hears spoken words, the capture, the local Whisper engine over a generated
// model, the clean-up and routing, and the paste into another application's
// window on an X server of the test's own.

#include "AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/EventLoopWait.h"
#include "Support/PulseTestDevices.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::PasteTargetProcess;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;

const QString base = QStringLiteral("ggml-base");

// Spoken words in a WAV file, as espeak-ng says them.
QString speechFile(const QTemporaryDir& folder, const QString& words) {
    const QString path = folder.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, words});
    // A null string stands for a missing program, a timeout after 30 seconds or a failed run, and
    // the test checks for it with isEmpty().
    return espeak.waitForFinished(30'000) && espeak.exitCode() == 0 ? path : QString();
}

TEST(AppStateDictationEndToEndTest, SpokenWordsArePastedIntoTheApplicationInFront) {
    // Off the private display nothing below runs in this process, so no window is activated and no
    // key is sent on the desktop the tests were started from.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    test::AppStateHarness harness;
    const dantrel::test::PulseTestDevices devices;
    // A fatal failure inside a helper only leaves the helper. This wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(devices.microphoneName()));
    harness.placeModel(base);
    harness.rescan();
    const QString speech = speechFile(harness.folder, QStringLiteral("hello"));
    ASSERT_FALSE(speech.isEmpty());
    PasteTargetProcess target(false, QStringLiteral("Notepad"));
    ASSERT_TRUE(target.waitUntilReady());
    // The window has to be in front before the recording starts, since the dictation is meant for
    // the application in front.
    ASSERT_TRUE(target.activateThroughWindowManager());
    harness.useDesktop();
    AppState& state = harness.makeState();
    test::AppStateHarness::settle();

    state.startRecording();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state.recordingState().stateCase() != Case::starting; }));
    ASSERT_EQ(state.recordingState(), RecordingState::recording());
    // Noted while recording, so that the end of the test can check that this file is gone.
    const std::filesystem::path recording = *state.recording().audioCapture()->lastRecordingURL();
    devices.play(speech);
    state.stopRecording();

    // Recognition is real work here and does not follow the harness clock, hence the long limit.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return state.recordingState().stateCase() != Case::processing; }, 60s));
    ASSERT_EQ(state.recordingState(), RecordingState::complete())
        << state.recordingState()
               .failure()
               .value_or(RecordingFailure::noSpeechDetected())
               .message()
               .toStdString();
    EXPECT_EQ(state.completionTitle(), QStringLiteral("Insert queued · 1 word"));
    // The paste waits on the harness clock, so it does not go out by itself.
    harness.clock.advance(50ms);
    const std::optional<QByteArray> pasted = target.waitForLine("TEXT ");
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(QString::fromUtf8(*pasted), state.lastTranscription());
    // Leaves out the first letter, so both "Hello" and "hello" pass.
    EXPECT_TRUE(state.lastTranscription().contains(QStringLiteral("ello")))
        << state.lastTranscription().toStdString();

    const QList<TranscriptionRecord> records = harness.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().backend, QStringLiteral("Whisper"));
    EXPECT_EQ(records.front().modelName, WhisperModelCatalog::model(base)->displayName);
    EXPECT_EQ(records.front().modeName, QStringLiteral("Voice"));
    ASSERT_TRUE(records.front().audioFileIdentifier.has_value());
    EXPECT_TRUE(
        std::filesystem::exists(harness.retained->url(*records.front().audioFileIdentifier)));
    // The kept copy lives under its own identifier, and the capture's file must not stay behind
    // beside it.
    EXPECT_FALSE(std::filesystem::exists(recording));

    // Just past the two seconds that a pasted completion stays.
    harness.clock.advance(2100ms);
    EXPECT_TRUE(
        runEventLoopUntil([&] { return state.recordingState() == RecordingState::idle(); }));
}

} // namespace
} // namespace velmora
