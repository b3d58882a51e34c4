// A take the microphone's loss cuts short, on the scripted microphone: the
// state keeps a note of what was kept, the notice says it, and the transcript
// of what was heard follows. A take whose transcription fails is kept
// without a length and counts as no dictation.

#include "AppStateHarness.h"
#include "ScriptedTranscriptionEngine.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspacePresentation.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomeStatistics.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace velmora {
namespace {
namespace appStateMicrophoneLossTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;
namespace fs = std::filesystem;

const QString lossNote = QStringLiteral(
    "Recording stopped: the microphone went away. Dantrel kept what it heard (1.0 s).");

QCoro::Task<TranscriptionResult> answerText(QString text) {
    co_return TranscriptionResult(text, QStringLiteral("en"), 0.2);
}

QCoro::Task<TranscriptionResult> breakDown() {
    throw std::runtime_error("the engine broke down");
    co_return TranscriptionResult(QString(), std::nullopt, 0);
}

// What the local engines throw when a decode brings no text.
QCoro::Task<TranscriptionResult> findNoSpeech() {
    throw TranscriptionError::transcriptionFailed(QStringLiteral("No speech detected"));
    co_return TranscriptionResult(QString(), std::nullopt, 0);
}

class AppStateMicrophoneLossTest : public testing::Test {
protected:
    AppStateMicrophoneLossTest() {
        harness_.placeModel(QStringLiteral("ggml-base"));
        harness_.rescan();
        harness_.makeState();
        test::AppStateHarness::settle();
        state().engineChoice().transcriptionEngineOverride = [this] {
            return std::make_unique<test::ScriptedEngine>([this](fs::path, std::stop_token) {
                return findsNoSpeech_ ? findNoSpeech()
                       : breaksDown_  ? breakDown()
                                      : answerText(heard_);
            });
        };
    }

    AppState& state() { return *harness_.state; }

    void start() {
        state().startRecording();
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState().stateCase() != Case::starting; }));
        ASSERT_EQ(state().recordingState(), RecordingState::recording());
    }

    // A second of tone into the running capture (48 kHz, whole buffers).
    void speakOneSecond() {
        QList<float> samples(AudioCaptureManager::tapBufferFrames);
        for (qsizetype index = 0; index < samples.size(); ++index) {
            samples[index] =
                0.4F *
                static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(index) / 48000));
        }
        const AudioPCMBuffer buffer = AudioPCMBuffer::fromChannels(48000, {samples});
        for (int index = 0; index < 48000 / AudioCaptureManager::tapBufferFrames; ++index) {
            harness_.hardware->deliver(buffer);
        }
        harness_.drainCapture();
    }

    bool settledAfterTheLoss() {
        return runEventLoopUntil([&] {
            const Case phase = state().recordingState().stateCase();
            return phase == Case::complete || phase == Case::error;
        });
    }

    const dantrel::test::RecordedNotification* lastNotice() const {
        const auto& calls = harness_.notificationService.notifyCalls();
        return calls.empty() ? nullptr : &calls.back();
    }

    test::AppStateHarness harness_;
    QString heard_ = QStringLiteral("hello world");
    bool breaksDown_ = false;
    bool findsNoSpeech_ = false;
};

TEST_F(AppStateMicrophoneLossTest, ATakeCutShortSaysWhatItKeptAndDeliversItsTranscript) {
    ASSERT_NO_FATAL_FAILURE(start());
    speakOneSecond();

    harness_.hardware->interrupt();
    ASSERT_TRUE(settledAfterTheLoss());

    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    EXPECT_EQ(state().interruptionNote(), lossNote);
    EXPECT_TRUE(state().lastTranscription().startsWith(QStringLiteral("Hello world")));
    EXPECT_EQ(harness_.storedRecords().size(), 1);
    // Announced even while the program is in front, under its own name, once
    // the paste went out.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness_.clock.advance(50ms);
        return lastNotice() != nullptr;
    }));
    EXPECT_EQ(lastNotice()->summary, QStringLiteral("Dantrel"));
    EXPECT_TRUE(lastNotice()->body.startsWith(lossNote + u'\n'))
        << lastNotice()->body.toStdString();

    // The note belongs to that take: the feedback's return to idle and the
    // next take leave none behind.
    EXPECT_TRUE(runEventLoopUntil([&] {
        harness_.clock.advance(1s);
        return state().recordingState() == RecordingState::idle();
    }));
    EXPECT_EQ(state().interruptionNote(), std::nullopt);
    state().setInterruptionNote(lossNote);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(state().interruptionNote(), std::nullopt);
}

// The engine heard no words in what was kept, whether it answers an empty
// text, throws its no-speech error or breaks down: the failure is the loss,
// not "no speech" nor the engine's words, shown silently until the user
// acts, and the take stays in the library with its audio for a retry.
TEST_F(AppStateMicrophoneLossTest, ATakeCutShortWithoutWordsFailsAsTheLossNotAsSilence) {
    struct Answer {
        const char* name;
        bool emptyText;
        bool noSpeechError;
        bool breakdown;
    };
    const Answer answers[] = {{"an empty text", true, false, false},
                              {"the no-speech error", false, true, false},
                              {"a breakdown", false, false, true}};
    qsizetype takes = 0;
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        heard_ = answer.emptyText ? QString() : QStringLiteral("hello world");
        findsNoSpeech_ = answer.noSpeechError;
        breaksDown_ = answer.breakdown;
        ASSERT_NO_FATAL_FAILURE(start());
        speakOneSecond();

        harness_.hardware->interrupt();
        ASSERT_TRUE(settledAfterTheLoss());
        ++takes;

        ASSERT_EQ(state().recordingState().stateCase(), Case::error);
        EXPECT_EQ(*state().recordingState().failure(), RecordingFailure::microphoneWentAway(1.0));
        EXPECT_EQ(state().recordingState().failure()->message(), lossNote);
        EXPECT_EQ(state().interruptionNote(), lossNote);
        const QList<TranscriptionRecord> records = harness_.storedRecords();
        ASSERT_EQ(records.size(), takes);
        for (const TranscriptionRecord& record : records) {
            EXPECT_TRUE(record.audioFileIdentifier.has_value());
            EXPECT_EQ(record.revisionSummary, QStringLiteral("Transcription failed: ") + lossNote);
        }

        harness_.clock.advance(30s);
        test::AppStateHarness::settle();
        EXPECT_EQ(state().recordingState(),
                  RecordingState::error(RecordingFailure::microphoneWentAway(1.0)));
        EXPECT_EQ(std::count(harness_.sounds.begin(), harness_.sounds.end(), SoundEffect::error),
                  0);
    }
}

// A take the microphone's loss cut before it heard anything keeps nothing:
// it says so, offers no retry and files nothing in the library.
TEST_F(AppStateMicrophoneLossTest, ATakeCutBeforeAnyAudioSaysNothingWasKept) {
    const QString nothingKept =
        QStringLiteral("Recording stopped: the microphone went away before Dantrel heard "
                       "anything. Nothing was kept.");
    ASSERT_NO_FATAL_FAILURE(start());
    const fs::path take = *state().recording().audioCapture()->lastRecordingURL();

    harness_.hardware->interrupt();
    ASSERT_TRUE(settledAfterTheLoss());

    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    const RecordingFailure failure = *state().recordingState().failure();
    EXPECT_EQ(failure, RecordingFailure::microphoneWentAway(0.0));
    EXPECT_EQ(failure.message(), nothingKept);
    EXPECT_EQ(failure.recoveryAction(), std::nullopt);
    EXPECT_EQ(RecordingFailure::fromMessage(nothingKept), failure);
    EXPECT_EQ(state().interruptionNote(), nothingKept);
    EXPECT_TRUE(harness_.storedRecords().isEmpty());
    EXPECT_FALSE(fs::exists(take));
    EXPECT_EQ(std::count(harness_.sounds.begin(), harness_.sounds.end(), SoundEffect::error), 0);
}

// The sound server itself went (killed, or frozen past the stall check): the
// note and a wordless take's failure name the server, not the microphone.
TEST_F(AppStateMicrophoneLossTest, ATakeTheSoundServerCutShortSaysTheServerStopped) {
    const QString serverNote = QStringLiteral(
        "Recording stopped: the sound server stopped (PulseAudio or PipeWire). Dantrel kept what "
        "it heard (1.0 s).");
    ASSERT_NO_FATAL_FAILURE(start());
    speakOneSecond();

    harness_.hardware->interrupt(AudioInputEngine::Interruption::soundServerLost);
    ASSERT_TRUE(settledAfterTheLoss());

    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    EXPECT_EQ(state().interruptionNote(), serverNote);
    EXPECT_TRUE(state().lastTranscription().startsWith(QStringLiteral("Hello world")));

    heard_ = QString();
    ASSERT_NO_FATAL_FAILURE(start());
    speakOneSecond();
    harness_.hardware->interrupt(AudioInputEngine::Interruption::soundServerLost);
    ASSERT_TRUE(settledAfterTheLoss());
    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    EXPECT_EQ(*state().recordingState().failure(), RecordingFailure::soundServerWentAway(1.0));
    EXPECT_EQ(state().recordingState().failure()->message(), serverNote);
}

// A transcription that fails keeps the take for a retry with no length (the
// Transcripts detail reads "0s" for it), and the home counts it as no
// dictation: no count, no voice time, no card.
TEST_F(AppStateMicrophoneLossTest, AFailedTakeIsKeptWithoutALengthAndIsNoDictation) {
    breaksDown_ = true;
    ASSERT_NO_FATAL_FAILURE(start());
    speakOneSecond();

    state().stopRecording();
    ASSERT_TRUE(settledAfterTheLoss());

    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].qualityState(), TranscriptQualityState::processingFailed);
    EXPECT_TRUE(records[0].audioFileIdentifier.has_value());
    EXPECT_EQ(records[0].duration, 0.0);
    EXPECT_EQ(HistoryWorkspacePresentation::detailDurationLabel(records[0].duration),
              QStringLiteral("0s"));
    const QList<TranscriptionRecordListEntry>& listed = harness_.history->records().entries();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(MainWindowHomeStatistics::dictationCount(listed), 0);
}

// An ordinary stop carries no note, and its notice stays the completion's.
TEST_F(AppStateMicrophoneLossTest, AnOrdinaryStopHasNoNote) {
    harness_.applicationActive = false;
    ASSERT_NO_FATAL_FAILURE(start());
    speakOneSecond();

    state().stopRecording();
    ASSERT_TRUE(settledAfterTheLoss());

    EXPECT_EQ(state().interruptionNote(), std::nullopt);
    // The notice comes once the paste went out.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness_.clock.advance(50ms);
        return lastNotice() != nullptr;
    }));
    EXPECT_EQ(lastNotice()->summary, QStringLiteral("Transcription Complete"));
}

} // namespace appStateMicrophoneLossTests
} // namespace
} // namespace velmora
