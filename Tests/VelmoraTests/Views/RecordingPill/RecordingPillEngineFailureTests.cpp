// A dictation whose model will not load, from the microphone to the pill and
// the library: the pill says which model failed and leads to where it is
// downloaded again; the path stays in the log and the record.

#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillErrorContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmora {
namespace recordingPillEngineFailureTests {

using Case = RecordingState::Case;
using dantrel::test::runEventLoopUntil;

// One capture buffer of a 440 Hz sine at 0.4 of full scale, mono at 48000 Hz. A period is about
// 109 samples (48000 / 440). The phase starts at zero in every buffer, so buffers in a row do not
// join into one smooth wave; the test needs sound, not a clean tone.
AudioPCMBuffer tone() {
    QList<float> samples(AudioCaptureManager::tapBufferFrames);
    for (qsizetype index = 0; index < samples.size(); ++index) {
        samples[index] = 0.4F * static_cast<float>(
                                    std::sin(2 * std::numbers::pi * 440.0 * double(index) / 48000));
    }
    return AudioPCMBuffer::fromChannels(48000, {samples});
}

// Recording itself succeeds here; the failure comes after the stop. The test then follows that one
// failure into the card, the log and the stored record.
TEST(RecordingPillEngineFailureTests, AModelThatWillNotLoadIsNamedAndLeadsToDictationSettings) {
    test::DesignSystemScope design;
    test::AppStateHarness harness;
    // The broken file is placed and scanned before the model is selected, and the state is made
    // last, so it starts with ggml-small already chosen.
    harness.placeBrokenModel(QStringLiteral("ggml-small"));
    harness.rescan();
    harness.modelManager->selectModel(*WhisperModelCatalog::model(QStringLiteral("ggml-small")));
    AppState& state = harness.makeState();
    test::AppStateHarness::settle();

    // Declared before the pill, whose callback holds a reference to it, so it is still there for
    // as long as the pill can call.
    std::vector<std::pair<SettingsWindowTab, std::optional<SettingsWindowSectionTarget>>> opened;
    RecordingPillView::Settings settings;
    settings.clock = &harness.clock;
    settings.revealFile = [](const std::filesystem::path&) {
    };
    settings.onOpenSettingsTab = [&opened](SettingsWindowTab tab,
                                           std::optional<SettingsWindowSectionTarget> section) {
        opened.emplace_back(tab, section);
    };
    RecordingPillView pill(state, settings);
    pill.resize(400, 200);
    pill.show();

    // Capture starts before the dictation so that messages logged on the way to the failure are
    // kept.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppState"));
    state.startRecording();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state.recordingState() == RecordingState::recording(); }));
    // Integer division gives whole buffers, so this delivers at most one second of sound at 48000
    // Hz.
    for (int buffer = 0; buffer < 48000 / AudioCaptureManager::tapBufferFrames; ++buffer) {
        harness.hardware->deliver(tone());
    }
    // Lets the delivered buffers through the capture before the stop, so the recording holds them.
    harness.drainCapture();
    state.stopRecording();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state.recordingState().stateCase() == Case::error; }));

    const QString modelFile = harness.folder.filePath(QStringLiteral("Models/ggml-small.bin"));
    RecordingPillErrorContent* card = pill.errorContent();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->message()->fullText(), "The Small model could not be loaded.");
    ASSERT_TRUE(card->recoveryButton()->isVisibleTo(card));
    EXPECT_EQ(card->recoveryButton()->text(), "Open Dictation Settings");
    dantrel::test::saveScreenshot(pill, QStringLiteral("RecordingPill-error-model-not-loaded"));
    card->recoveryButton()->click();
    // Asserted before front() is read, which is undefined on an empty vector. It also shows that
    // one click opens one window.
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.front().first, SettingsWindowTab::voiceSetup);

    // One message holding the full path is enough, whatever its type or position.
    bool pathLogged = false;
    for (const auto& [type, message] : log.messages()) {
        pathLogged = pathLogged || message.contains(modelFile);
    }
    EXPECT_TRUE(pathLogged);

    // A failure with an action stays until the user acts.
    harness.clock.advance(std::chrono::seconds(30));
    // Gives anything that fell due in the 30 second jump a chance to run; without it the state
    // would be unchanged simply because nothing had been processed.
    test::AppStateHarness::settle();
    EXPECT_EQ(state.recordingState().stateCase(), Case::error);

    const QList<TranscriptionRecord> records = harness.storedRecords();
    ASSERT_EQ(records.size(), 1);
    // Rebuilds the failure from the stored record, so the checks below show that message, recovery
    // and detail survive storage. The file path is in the detail and not in the message.
    const std::optional<RecordingFailure> kept = FailedRecordMessage::failure(records.front());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->message(), "The Small model could not be loaded.");
    EXPECT_EQ(kept->recoveryAction(), state.recordingState().failure()->recoveryAction());
    EXPECT_EQ(kept->technicalDetail(), "Failed to load whisper model at: " + modelFile);
}

} // namespace recordingPillEngineFailureTests
} // namespace velmora
