// A dictation from start to the end of its transcription on the scripted
// microphone, with an engine whose answer each test writes.

#include "AppStateHarness.h"
#include "ScriptedTranscriptionEngine.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingActionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyService.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

namespace velmora {
namespace {
namespace appStateRecordingStopTests {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;
namespace fs = std::filesystem;

// The fixture puts this model on disk before each test, so a local engine has a model to work
// with; one test removes it again halfway through a dictation.
const QString base = QStringLiteral("ggml-base");

using test::ScriptedEngine;

// Takes the text by value on purpose: a coroutine copies its parameters into its frame, so a
// temporary passed by the caller may be gone before the task is awaited. The lambdas that call
// this are plain functions returning its task, so their own closures need not outlive the call.
QCoro::Task<TranscriptionResult> answerText(QString text) {
    co_return TranscriptionResult(text, QStringLiteral("en"), 0.2);
}

// Makes one tap buffer of a mono sine at 48 kHz. The phase starts at zero in each buffer, so
// successive buffers repeat the same samples; an amplitude of 0 gives pure silence, which the
// silence test relies on.
AudioPCMBuffer toneBuffer(float amplitude, double frequency = 440.0) {
    QList<float> samples(AudioCaptureManager::tapBufferFrames);
    for (qsizetype index = 0; index < samples.size(); ++index) {
        samples[index] =
            amplitude *
            static_cast<float>(std::sin(2 * std::numbers::pi * frequency * double(index) / 48000));
    }
    return AudioPCMBuffer::fromChannels(48000, {samples});
}

// Compares whole messages, not parts of them, so a change of a single character in the logged
// wording makes this return false.
bool logged(const LogCapture& log, const QString& text) {
    for (const auto& [type, message] : log.messages()) {
        if (message == text) {
            return true;
        }
    }
    return false;
}

// The usual order in a test is preferences and keys first, then makeState, an optional change of
// answer_, start, speak and stopAndSettle. The helpers use ASSERT macros, which return only from
// the helper itself, so tests wrap them in ASSERT_NO_FATAL_FAILURE to stop as well.
class AppStateRecordingStopTest : public testing::Test {
protected:
    // The model must be in place and scanned before a state is made; tests that need different
    // preferences set them between this and makeState.
    AppStateRecordingStopTest() {
        harness_.placeModel(base);
        harness_.rescan();
    }

    // May be called again within a test: loops use it to begin each round with a fresh state.
    // Anything still pending from construction is settled before the scripted engine is put in.
    AppState& makeState() {
        AppState& made = harness_.makeState();
        test::AppStateHarness::settle();
        // Runs each time the state asks for an engine, so enginesMade_ tells a test that the
        // transcription has come as far as needing one.
        made.engineChoice().transcriptionEngineOverride = [this] {
            ++enginesMade_;
            // Reads answer_ when the engine is asked to transcribe, not when it is made. A test
            // can therefore replace answer_ after makeState, and even after start, as long as it
            // does so before the stop reaches the engine.
            return std::make_unique<ScriptedEngine>(
                [this](fs::path file, std::stop_token stop) { return answer_(file, stop); });
        };
        return made;
    }

    // Dereferences the harness's state, so it needs an earlier makeState and must not be used
    // between a reset of that state and the next makeState.
    AppState& state() { return *harness_.state; }

    // Starts a dictation and waits until the microphone runs.
    void start() {
        state().startRecording();
        // Waits for any phase other than starting, then checks which one it is. A start that fails
        // shows up as a wrong state in the next assertion instead of as a timeout.
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState().stateCase() != Case::starting; }));
        ASSERT_EQ(state().recordingState(), RecordingState::recording());
        // Kept as a copy because the tests later check that this very file is gone, when the
        // capture may no longer be asked about it.
        recording_ = *state().recording().audioCapture()->lastRecordingURL();
    }

    // Plays seconds of tone into the running capture.
    void speak(double seconds, float amplitude = 0.4F, double frequency = 440.0) {
        // Rounds up to whole buffers, so at least the requested time is played: 0.05 s asks for
        // 2400 frames, and a partly filled last buffer counts as a full one. The duration checks
        // allow 0.05 s of difference for this.
        const int buffers =
            static_cast<int>(std::ceil(seconds * 48000 / AudioCaptureManager::tapBufferFrames));
        for (int index = 0; index < buffers; ++index) {
            harness_.hardware->deliver(toneBuffer(amplitude, frequency));
        }
        // Playing tone does not move the manual clock. A test that needs a take of a certain
        // length on that clock has to advance it separately.
        harness_.drainCapture();
    }

    // Stops and waits until the transcription has settled in a final state.
    void stopAndSettle(std::optional<CaptureInterruption> interruption = std::nullopt) {
        state().stopRecording(std::move(interruption));
        // Idle is accepted as an ending too, so a dictation that vanishes without a result fails
        // on the test's own state check rather than by running out of time here.
        ASSERT_TRUE(runEventLoopUntil([&] {
            const Case phase = state().recordingState().stateCase();
            return phase == Case::complete || phase == Case::error || phase == Case::idle;
        }));
    }

    // Declared first, hence destroyed last among these members; it owns the manual clock, the
    // scripted microphone, the stores and the state.
    test::AppStateHarness harness_;
    // Set by start() and left alone otherwise, so in a test that loops it still holds the previous
    // round's path until the next start().
    fs::path recording_;
    // Counts over the whole test and is not reset by makeState. Tests with several rounds note the
    // value beforehand and wait for it to grow by one.
    int enginesMade_ = 0;
    // The default answer is lower case and comes at once; the delivered text is expected to begin
    // with a capital, so the checks also cover the formatting between engine and delivery.
    ScriptedEngine::Answer answer_ = [](fs::path, std::stop_token) {
        return answerText(QStringLiteral("hello world"));
    };
};

TEST_F(AppStateRecordingStopTest, AStoppedDictationIsTranscribedDeliveredAndDismissed) {
    makeState();
    harness_.frontmost(FrontmostAppContext{4242, QStringLiteral("org.example.Editor"),
                                           QStringLiteral("Editor"), QStringLiteral("Draft")});
    ASSERT_NO_FATAL_FAILURE(start());
    speak(1.0);
    // Connected after the start and the speech, so the first entry belongs to the stop and the
    // indexes below can be fixed.
    std::vector<std::optional<QString>> stages;
    QObject::connect(&state(), &AppState::processingStageChanged, &state(),
                     [&] { stages.push_back(state().processingStage()); });

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());

    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    // Compares the beginning only, which leaves room for whatever the formatting puts after the
    // words.
    EXPECT_TRUE(state().lastTranscription().startsWith(QStringLiteral("Hello world")))
        << state().lastTranscription().toStdString();
    EXPECT_EQ(state().rawTranscription(), state().lastTranscription());
    // Must be fatal, because the next lines index the first three entries. More stages may follow
    // them.
    ASSERT_GE(stages.size(), 3U);
    EXPECT_EQ(stages[0], DictationRecording::validatingAudioStage);
    EXPECT_EQ(stages[1], AppState::transcribingStage);
    EXPECT_EQ(stages[2], LiveTranscriptionModeCoordinator::insertingTextStage);
    // The full list is compared, so an extra sound, a missing one or a different order fails.
    EXPECT_EQ(harness_.sounds, (std::vector{SoundEffect::recordStart, SoundEffect::recordStop,
                                            SoundEffect::processingComplete}));
    EXPECT_FALSE(fs::exists(recording_));
    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().backend, QStringLiteral("Whisper"));
    EXPECT_NEAR(records.front().duration, 1.0, 0.05);

    // The finished state stays up until the manual clock moves, which is why the checks above
    // could take their time. By 2.1 s it has to be dismissed.
    harness_.clock.advance(2100ms);
    EXPECT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::idle(); }));
    // An absent task and a finished one both count as done, since the state may drop the handle
    // once the work is over.
    EXPECT_TRUE(runEventLoopUntil([&] {
        return !state().recording().transcriptionTask() ||
               state().recording().transcriptionTask()->isFinished();
    }));
}

// Each way a transcription can end without text: the failure shown, the
// library record kept for a retry (with the measured length only when the
// engine heard nothing), the sounds, and how long it stays up
// (none: until the user acts).
struct EndingCase {
    // Becomes the last part of the generated test's name, so it must be unique among the cases and
    // made of letters and digits.
    const char* name;
    // Length of tone played before the stop; the case of 0.05 s is there to fall below the
    // accepted minimum.
    double seconds;
    std::function<QCoro::Task<TranscriptionResult>(fs::path, std::stop_token)> answer;
    // Chooses a cloud engine with a stored key and reports the network as lost while the recording
    // runs. The test then also expects that no engine was made.
    bool offline;
    RecordingFailure failure;
    // The start of the record's summary rather than all of it. Without a value the test expects
    // that no record was stored.
    std::optional<QString> recordMessage;
    // Must have a value whenever recordMessage has one, because the test dereferences it without
    // asking.
    std::optional<double> recordDuration;
    bool errorSound;
    std::optional<std::chrono::milliseconds> dismissedAfter;
};

QCoro::Task<TranscriptionResult> failWithServerError(fs::path, std::stop_token) {
    throw TranscriptionError::apiError(500, QStringLiteral("server fell over"));
    // Not reached, but its co_return is what makes this function a coroutine. Without it the
    // exception would be thrown at the call itself instead of being held in the task and rethrown
    // where the task is awaited.
    co_return {};
}

class AppStateTranscriptionEndingTest : public AppStateRecordingStopTest,
                                        public testing::WithParamInterface<EndingCase> {};

TEST_P(AppStateTranscriptionEndingTest, EndsInItsFailure) {
    const EndingCase& ending = GetParam();
    // The key goes in before the state is made, while the engine preference below is set through
    // the state and so has to come after it.
    if (ending.offline) {
        harness_.storeKey(CloudProvider::groq);
    }
    makeState();
    if (ending.offline) {
        state().setEnginePreference(TranscriptionEnginePreference::groq);
    }
    answer_ = ending.answer;
    ASSERT_NO_FATAL_FAILURE(start());
    speak(ending.seconds);
    if (ending.offline) {
        // Reported only now, so that the dictation starts online and the connection is missing
        // when it is stopped.
        harness_.network.report(false);
        test::AppStateHarness::settle();
    }

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());

    EXPECT_EQ(state().recordingState(), RecordingState::error(ending.failure));
    EXPECT_EQ(state().processingStage(), std::nullopt);
    // The recording itself is deleted even though the take can be retried: what the record refers
    // to is a file in the retained store, checked further down.
    EXPECT_FALSE(fs::exists(recording_));
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    const QList<TranscriptionRecord> records = harness_.storedRecords();
    // Fatal, since front() on an empty list would be invalid.
    ASSERT_EQ(records.size(), ending.recordMessage ? 1 : 0);
    if (ending.recordMessage) {
        ASSERT_TRUE(records.front().revisionSummary.has_value());
        EXPECT_TRUE(records.front().revisionSummary->startsWith(*ending.recordMessage))
            << records.front().revisionSummary->toStdString();
        EXPECT_NEAR(records.front().duration, *ending.recordDuration, 0.05);
        ASSERT_TRUE(records.front().audioFileIdentifier.has_value());
        EXPECT_TRUE(fs::exists(harness_.retained->url(*records.front().audioFileIdentifier)));
    }
    // True for exactly one error sound. Two would give false, the same as none, which is why the
    // case without an error sound compares the whole list at the end.
    const bool errorSounded =
        std::count(harness_.sounds.begin(), harness_.sounds.end(), SoundEffect::error) == 1;
    EXPECT_EQ(errorSounded, ending.errorSound);
    if (ending.offline) {
        EXPECT_EQ(enginesMade_, 0);
    }

    // Looks just before and just after the limit. With 5 s the failure must still show at 4.9 s
    // and be gone at 5.1 s; with no limit, 30 s stands in, and the failure must show at both 29.9
    // s and 30.1 s.
    const std::chrono::milliseconds wait = ending.dismissedAfter.value_or(30s);
    harness_.clock.advance(wait - 100ms);
    test::AppStateHarness::settle();
    EXPECT_EQ(state().recordingState(), RecordingState::error(ending.failure));
    harness_.clock.advance(200ms);
    test::AppStateHarness::settle();
    EXPECT_EQ(state().recordingState().stateCase(),
              ending.dismissedAfter ? Case::idle : Case::error);
    // Checked after the clock has moved, so a sound played late by a dismissal would be caught as
    // well.
    if (!ending.errorSound) {
        EXPECT_EQ(harness_.sounds,
                  (std::vector{SoundEffect::recordStart, SoundEffect::recordStop}));
    }
}

// The too short and the offline case are given an engine that would answer with text, so ending in
// their failure shows that this answer was not delivered. The server error case builds its
// expected failure from an equal exception, so the test does not spell out the message shown to
// the user.
INSTANTIATE_TEST_SUITE_P(
    Endings, AppStateTranscriptionEndingTest,
    testing::Values(
        EndingCase{"EmptyText", 1.0,
                   [](fs::path, std::stop_token) { return answerText(QString()); }, false,
                   RecordingFailure::noSpeechDetected(),
                   QStringLiteral("Transcription failed: ") +
                       RecordingFailure::noSpeechDetected().message(),
                   1.0, false, std::nullopt},
        EndingCase{"EngineError", 1.0, failWithServerError, false,
                   RecordingFailure::from(std::make_exception_ptr(
                       TranscriptionError::apiError(500, QStringLiteral("server fell over")))),
                   QStringLiteral("Transcription failed"), 0.0, true, 5s},
        EndingCase{
            "TooShort", 0.05,
            [](fs::path, std::stop_token) { return answerText(QStringLiteral("x")); }, false,
            RecordingFailure::generic(
                QStringLiteral("Audio too short — try holding the button longer"), std::nullopt),
            QStringLiteral("Transcription failed: Audio too short — try holding the "
                           "button longer"),
            0.0, true, 5s},
        EndingCase{"CloudOffline", 1.0,
                   [](fs::path, std::stop_token) { return answerText(QStringLiteral("x")); }, true,
                   RecordingFailure::networkUnavailable(),
                   QStringLiteral("Transcription failed: ") +
                       RecordingFailure::networkUnavailable().message(),
                   0.0, true, std::nullopt}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// The segment times match the test that uses this: one second of the first voice, then one second
// of the second. Each segment text starts with a space, which the delivered turns must not
// contain.
QCoro::Task<TranscriptionResult> answerTwoTurns(fs::path, std::stop_token) {
    co_return TranscriptionResult(
        QStringLiteral("good morning how are you"), QStringLiteral("en"), 0.2, std::nullopt,
        QList<TranscriptionSegment>{{0.0, 1.0, QStringLiteral(" good morning")},
                                    {1.0, 2.0, QStringLiteral(" how are you")}});
}

TEST_F(AppStateRecordingStopTest, WithSpeakerLabelsOnTwoVoicesAreDeliveredAsTurns) {
    harness_.preferences.setDiarizationEnabled(true);
    makeState();
    answer_ = answerTwoTurns;
    ASSERT_NO_FATAL_FAILURE(start());
    // The two seconds differ strongly in both loudness and pitch, 0.8 at 150 Hz against 0.05 at
    // 5000 Hz, so that they can be told apart as two voices.
    speak(1.0, 0.8F, 150.0);
    speak(1.0, 0.05F, 5000.0);

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());

    // Unlike plain dictation, the turns keep the engine's lower case; the leading space of each
    // segment is gone and each turn has its own line.
    EXPECT_EQ(state().lastTranscription(),
              QStringLiteral("Speaker 1: good morning\nSpeaker 2: how are you"))
        << state().lastTranscription().toStdString();
}

TEST_F(AppStateRecordingStopTest, ACancelWhileTheEngineRunsEndsQuietlyAndDeletesTheRecording) {
    makeState();
    bool engineStopped = false;
    // A coroutine lambda reaches its captures through the closure object, and this one writes
    // engineStopped after it resumes. answer_ must therefore not be replaced before the engine has
    // ended.
    answer_ = [this, &engineStopped](fs::path,
                                     std::stop_token stop) -> QCoro::Task<TranscriptionResult> {
        // The sleep ends either after an hour of the manual clock, which this test does not
        // advance, or through the stop token. Coming out of it thus proves that the cancel reached
        // the engine.
        QCoro::Task<bool> sleeping = sleepFor(harness_.clock, 1h, stop);
        const bool elapsed = co_await std::move(sleeping);
        engineStopped = !elapsed;
        throw CancellationError();
    };
    ASSERT_NO_FATAL_FAILURE(start());
    speak(1.0);
    // Created after the speech, so that only messages from the stop onwards are collected.
    const LogCapture log(QStringLiteral("com.dantrel.AppState"));
    state().stopRecording();
    // Waiting for the engine makes sure the cancel meets a transcription under way and not the
    // audio check before it.
    ASSERT_TRUE(runEventLoopUntil([&] { return enginesMade_ == 1; }));

    // False means that the user has not confirmed. The manual clock has not moved during this
    // take, so it counts as short and no question is expected.
    state().cancelRecording(false);

    // The cancel does not wait for the engine or for the deletion, so both are awaited through the
    // event loop before the rest is checked.
    ASSERT_TRUE(runEventLoopUntil([&] { return engineStopped; }));
    ASSERT_TRUE(runEventLoopUntil([&] { return !fs::exists(recording_); }));
    EXPECT_TRUE(
        logged(log, QStringLiteral("Ignoring completion from a superseded transcription session")));
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_TRUE(harness_.storedRecords().isEmpty());
    EXPECT_EQ(std::count(harness_.sounds.begin(), harness_.sounds.end(), SoundEffect::error), 0);
}

// Escape or the pill's Cancel while a long take is transcribed asks first,
// as while it records: the take's length at the stop counts, paused time
// included, and the take stays until the question is answered.
TEST_F(AppStateRecordingStopTest, ACancelWhileALongTakeIsTranscribedAsksFirst) {
    enum class Answer { notAsked, unansweredTillTheTextComes, discard };
    struct Scenario {
        const char* name;
        std::chrono::seconds recorded;
        std::chrono::seconds paused;
        Answer answer;
    };
    // The values close in on the limit from both sides: 29 s passes without a question, while 20 s
    // plus a pause of 10 s makes 30 s and asks.
    const Scenario scenarios[] = {
        {"29 s", 29s, 0s, Answer::notAsked},
        {"20 s and 10 s paused", 20s, 10s, Answer::unansweredTillTheTextComes},
        {"45 s", 45s, 0s, Answer::discard},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        makeState();
        // The engine answers an hour of the manual clock after it began.
        answer_ = [this](fs::path, std::stop_token stop) -> QCoro::Task<TranscriptionResult> {
            QCoro::Task<bool> sleeping = sleepFor(harness_.clock, 1h, stop);
            if (!co_await std::move(sleeping)) {
                throw CancellationError();
            }
            co_return TranscriptionResult(QStringLiteral("hello world"), QStringLiteral("en"), 0.2);
        };
        // Engines and stored records add up over the rounds, so each round compares against the
        // numbers it began with.
        const int enginesBefore = enginesMade_;
        const qsizetype storedBefore = harness_.storedRecords().size();
        ASSERT_NO_FATAL_FAILURE(start());
        speak(1.0);
        // This alone gives the take its length, as the second of tone before it takes no time on
        // the manual clock.
        harness_.clock.advance(scenario.recorded);
        if (scenario.paused > 0s) {
            // The take is stopped straight from the pause, so the stop must also count a pause
            // that is still open.
            state().pauseRecording();
            harness_.clock.advance(scenario.paused);
        }
        state().stopRecording();
        ASSERT_TRUE(runEventLoopUntil([&] { return enginesMade_ == enginesBefore + 1; }));
        ASSERT_EQ(state().recordingState(), RecordingState::processing());
        // The stop ended the count: the take is as long as it was then.
        harness_.clock.advance(5s);
        EXPECT_EQ(state().takeSeconds(),
                  std::optional<double>(double((scenario.recorded + scenario.paused).count())));

        state().cancelRecording(false);

        if (scenario.answer == Answer::notAsked) {
            EXPECT_FALSE(state().showCancelConfirmation());
            EXPECT_EQ(state().recordingState(), RecordingState::idle());
            ASSERT_TRUE(runEventLoopUntil([&] { return !fs::exists(recording_); }));
            EXPECT_EQ(harness_.storedRecords().size(), storedBefore);
            continue;
        }
        EXPECT_TRUE(state().showCancelConfirmation());
        EXPECT_EQ(state().recordingState(), RecordingState::processing());
        // Gives a wrongly started deletion the chance to run; without it the file could still
        // exist merely because the event loop had not turned.
        test::AppStateHarness::settle();
        EXPECT_TRUE(fs::exists(recording_));
        if (scenario.answer == Answer::discard) {
            // The question's Discard.
            state().cancelRecording(true);
            EXPECT_FALSE(state().showCancelConfirmation());
            EXPECT_EQ(state().recordingState(), RecordingState::idle());
            ASSERT_TRUE(runEventLoopUntil([&] { return !fs::exists(recording_); }));
            EXPECT_EQ(harness_.storedRecords().size(), storedBefore);
            continue;
        }
        // Left open, the question goes once the text is delivered.
        harness_.clock.advance(1h);
        // The engine began its hour before the 5 s step above, so another full hour is certain to
        // end it.
        ASSERT_TRUE(runEventLoopUntil([&] { return state().recordingState().isSettled(); }));
        EXPECT_FALSE(state().showCancelConfirmation());
        EXPECT_TRUE(state().lastTranscription().startsWith(QStringLiteral("Hello world")));
        EXPECT_EQ(harness_.storedRecords().size(), storedBefore + 1);
    }
}

TEST_F(AppStateRecordingStopTest, StoppingOutsideARecordingDoesNothingAndWhileStartingCancels) {
    makeState();
    // Nothing has been started, so the stop must not create a transcription task either.
    state().stopRecording();
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_FALSE(state().recording().transcriptionTask().has_value());

    state().startRecording();
    // The start sets this phase before it returns and goes on in the event loop. Stopping without
    // a turn of the loop in between therefore hits the starting phase reliably.
    ASSERT_EQ(state().recordingState(), RecordingState::starting());
    state().stopRecording();
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    // Lets capture work that the start may have queued run out first; otherwise the checks below
    // could pass simply because it had not happened yet.
    harness_.drainCapture();
    EXPECT_FALSE(harness_.hardware->isRunning());
    // This counter belongs to the microphone hardware and is not the fixture's count of
    // transcription engines: the abandoned start must not even have opened the microphone.
    EXPECT_EQ(harness_.hardware->enginesMade, 0);
    EXPECT_FALSE(state().recording().transcriptionTask().has_value());
}

TEST_F(AppStateRecordingStopTest, ASecondStopDuringTheTranscriptionDoesNothing) {
    makeState();
    ASSERT_NO_FATAL_FAILURE(start());
    speak(1.0);
    state().stopRecording();
    // The handle is copied before the second stop, so it still refers to the first task if the
    // second stop were to put another in its place. That first task must not end up cancelled.
    const std::optional<WorkflowTask> first = state().recording().transcriptionTask();
    state().stopRecording();
    EXPECT_EQ(state().recording().transcriptionTask()->isFinished(), first->isFinished());
    EXPECT_FALSE(first->isCancelled());
}

TEST_F(AppStateRecordingStopTest, ARecordingStartsAgainAfterAStopWhileStarting) {
    makeState();
    state().startRecording();
    state().stopRecording();
    // Works off what the abandoned start left behind before the next one, which has to reach the
    // recording phase.
    harness_.drainCapture();

    ASSERT_NO_FATAL_FAILURE(start());
}

// The command and agent modes take the dictation through their own paths:
// the raw transcription is never set and the recording is deleted.
TEST_F(AppStateRecordingStopTest, CommandAndAgentModesRouteTheTextToTheirOwnPaths) {
    for (const TranscriptionMode* mode : {&BuiltInModes::command(), &BuiltInModes::agent()}) {
        SCOPED_TRACE(mode->name.toStdString());
        // Set before the state is made, so the state finds the mode already active.
        harness_.modes->setActiveMode(*mode);
        makeState();
        answer_ = [](fs::path, std::stop_token) {
            return answerText(QStringLiteral("make this shorter"));
        };
        std::vector<std::optional<QString>> stages;
        QObject::connect(&state(), &AppState::processingStageChanged, &state(),
                         [&] { stages.push_back(state().processingStage()); });
        ASSERT_NO_FATAL_FAILURE(start());
        speak(1.0);

        ASSERT_NO_FATAL_FAILURE(stopAndSettle());

        // Tells the modes apart by address, which works because the loop takes pointers to the
        // same built-in objects.
        const QString expectedStage = mode == &BuiltInModes::command()
                                          ? LiveTranscriptionModeCoordinator::applyingCommandStage
                                          : LiveTranscriptionModeCoordinator::runningAgentStage;
        // The stage may stand anywhere in the list, since other stages come before it.
        EXPECT_NE(std::find(stages.begin(), stages.end(), expectedStage), stages.end());
        EXPECT_TRUE(state().rawTranscription().isEmpty());
        EXPECT_FALSE(fs::exists(recording_));
        EXPECT_TRUE(harness_.storedRecords().isEmpty());
        // Destroying the state also ends its connection to the lambda that fills stages, a vector
        // that goes out of scope with this round.
        harness_.state.reset();
        harness_.sounds.clear();
    }
}

TEST_F(AppStateRecordingStopTest, WithStreamingOnThePreviewRunsAndTheTextStillComesFromTheFile) {
    harness_.preferences.setStreamingEnabled(true);
    makeState();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(state().recording().activeStreamingSession().has_value());
    // The shared pointer keeps the preview engine alive after its session is gone, so it can still
    // be asked whether it has stopped.
    const std::shared_ptr<StreamingWhisperEngine> engine =
        state().recording().activeStreamingSession()->engine;
    EXPECT_TRUE(engine->isStreaming());
    speak(1.0);

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());

    EXPECT_FALSE(state().recording().activeStreamingSession().has_value());
    // The session is dropped by the time the dictation settles, but its engine may stop a little
    // later, so this is awaited.
    EXPECT_TRUE(runEventLoopUntil([&] { return !engine->isStreaming(); }));
    // This text comes from the scripted engine, which shows that the result was not taken from the
    // preview.
    EXPECT_TRUE(state().lastTranscription().startsWith(QStringLiteral("Hello world")));
}

TEST_F(AppStateRecordingStopTest, WithoutStreamingNoPreviewSessionIsMade) {
    harness_.storeKey(CloudProvider::openAI);
    // The streaming preference is on here; what rules the preview out is the cloud engine chosen
    // below, which also has its key.
    harness_.preferences.setStreamingEnabled(true);
    makeState();
    state().setEnginePreference(TranscriptionEnginePreference::openAI);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(state().recording().activeStreamingSession().has_value());
}

// The microphone goes away in the middle: its error stops the recording and
// what was captured is still transcribed, with the error as the stage.
TEST_F(AppStateRecordingStopTest, AMicrophoneLostMidRecordingStopsAndTranscribesWhatItHeard) {
    makeState();
    ASSERT_NO_FATAL_FAILURE(start());
    speak(1.0);
    std::vector<std::optional<QString>> stages;
    QObject::connect(&state(), &AppState::processingStageChanged, &state(),
                     [&] { stages.push_back(state().processingStage()); });

    // No stop is called in this test: the interruption alone has to end the recording and lead to
    // the transcription.
    harness_.hardware->interrupt();

    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::complete(); }));
    ASSERT_FALSE(stages.empty());
    // The connection was made before the interruption, so the first entry is the lost microphone's
    // message and not the usual first stage.
    EXPECT_EQ(stages.front(), AudioCaptureManager::microphoneDisconnectedMessage);
    EXPECT_TRUE(state().lastTranscription().startsWith(QStringLiteral("Hello world")));
    EXPECT_FALSE(fs::exists(recording_));
    EXPECT_EQ(harness_.storedRecords().size(), 1);
}

TEST_F(AppStateRecordingStopTest, ASilentMicrophoneStopsOnItsOwn) {
    harness_.defaults->setBoolean(AppPreferencesKeys::silenceAutoStop, true);
    harness_.defaults->setNumber(AppPreferencesKeys::silenceDuration, 2.0);
    makeState();
    // Nothing in the fixture connects this callback, so the test passes the request to stop back
    // to the state itself.
    state().onStopRecording = [this] {
        state().stopRecording();
    };
    ASSERT_NO_FATAL_FAILURE(start());
    speak(0.5);
    // Sends at most 30 steps of 200 ms, 6 s on the manual clock and so three times the silence of
    // 2 s that should end the take. The loop leaves as soon as the recording is no longer running.
    for (int step = 0; step < 30 && state().recordingState() == RecordingState::recording();
         ++step) {
        harness_.clock.advance(200ms);
        speak(0.1, 0.0F);
    }

    // Complete and error are both accepted, since the point is that the silence ended the
    // recording and not how the transcription turned out.
    ASSERT_TRUE(runEventLoopUntil([&] {
        const Case phase = state().recordingState().stateCase();
        return phase == Case::complete || phase == Case::error;
    }));
    EXPECT_FALSE(harness_.hardware->isRunning());
    EXPECT_FALSE(fs::exists(recording_));
}

// The active model is deleted between the start and the stop: the real
// engine fails, the failure shows, and nothing is left running.
TEST_F(AppStateRecordingStopTest, AModelDeletedBeforeTheStopEndsInAFailureNotAStuckState) {
    makeState();
    // An empty override removes the scripted engine, so the engine is chosen the regular way and
    // really needs the model files.
    state().engineChoice().transcriptionEngineOverride = {};
    ASSERT_NO_FATAL_FAILURE(start());
    speak(1.0);
    harness_.removeModels();

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());

    EXPECT_EQ(state().recordingState().stateCase(), Case::error);
    EXPECT_FALSE(fs::exists(recording_));
    // Either the failure goes away as the clock moves, one second per attempt, or it offers a way
    // to recover and may stay up. The failure is read only while the phase is still error.
    EXPECT_TRUE(runEventLoopUntil([&] {
        harness_.clock.advance(1s);
        return state().recordingState().stateCase() != Case::error ||
               state().recordingState().failure()->recoveryAction().has_value();
    }));
}

// Starts, stops, cancels and restarts in quick succession never leave a
// capture running or a recording behind.
TEST_F(AppStateRecordingStopTest, RacingStartsStopsAndCancelsLeaveNothingBehind) {
    makeState();
    std::set<fs::path> recordings;
    // Collects each path the capture has had, as later starts replace it. The set takes repeated
    // paths without harm.
    const auto remember = [&] {
        if (const auto& url = state().recording().audioCapture()->lastRecordingURL()) {
            recordings.insert(*url);
        }
    };
    // A fixed seed gives the same sequence on each run, so a failure can be repeated. Unsigned
    // overflow wraps by definition, which the multiplication below depends on.
    unsigned seed = 7;
    for (int round = 0; round < 60; ++round) {
        seed = seed * 1103515245U + 12345U;
        // Separate bits of the seed choose the action, the settling and the clock step. With 32
        // bits the first round gives 3429651764: the shift by 16 leaves 52332, modulo 5 is 2, a
        // stop while idle; the shift by 8 is odd, so nothing settles, and the shift by 12 leaves 2
        // modulo 3, so the clock stands still.
        switch ((seed >> 16) % 5) {
        // Two of the five values start a recording, so that the stops and cancels often have
        // something to act on.
        case 0:
        case 1:
            state().startRecording();
            break;
        case 2:
            state().stopRecording();
            break;
        case 3:
            state().cancelRecording(true);
            break;
        case 4:
            harness_.hardware->deliver(toneBuffer(0.4F));
            break;
        }
        // In the other rounds the next action falls on work that is still pending, which is where
        // the races come from.
        if ((seed >> 8) % 2 == 0) {
            test::AppStateHarness::settle();
        }
        remember();
        if ((seed >> 12) % 3 == 0) {
            harness_.clock.advance(1s);
        }
    }
    state().cancelRecording(true);
    harness_.drainCapture();
    // Asked once more after draining, because a capture may have got its file only while the last
    // work ran.
    remember();
    // Each attempt moves the clock and drains the capture, so tasks waiting on either can finish.
    // A task that was never made counts as finished.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness_.clock.advance(1s);
        harness_.drainCapture();
        return (!state().recording().recordingCleanupTask() ||
                state().recording().recordingCleanupTask()->isFinished()) &&
               (!state().recording().transcriptionTask() ||
                state().recording().transcriptionTask()->isFinished()) &&
               (!state().recording().recordingStartupTask() ||
                state().recording().recordingStartupTask()->isFinished());
    }));
    EXPECT_FALSE(harness_.hardware->isRunning());
    for (const fs::path& recording : recordings) {
        EXPECT_FALSE(fs::exists(recording)) << recording;
    }
}

const char* phaseName(Case phase) {
    switch (phase) {
    case Case::idle:
        return "idle";
    case Case::starting:
        return "starting";
    case Case::recording:
        return "recording";
    case Case::paused:
        return "paused";
    case Case::processing:
        return "processing";
    case Case::complete:
        return "complete";
    case Case::error:
        return "error";
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new phase is not handled.
    return "?";
}

// The recording hotkey over a real application state, as the program wires
// it: the monitors' handlers, the interaction planner in its default
// behaviour (a tap toggles, a hold records while held) and the recording
// actions. A tap is a press and its release back to back, as
// `dantrel --hotkey tap` gives them.
class HotkeyOverState {
public:
    // Keeps references to the state and the harness, so it must not outlive either. The delayed
    // hold runs on the harness's manual clock, which lets the test decide when a press becomes a
    // hold.
    HotkeyOverState(AppState& state, test::AppStateHarness& harness)
        : harness_(harness)
        , actions_(
              state, [] { return false; }, [] {}, [] {})
        , interaction_(HotkeyInteractionBehavior::automatic, actions_,
                       ScheduledHandle::delayedMainActorTask(harness.clock))
        , service_({}, operations(),
                   std::make_shared<UserDefaultsStore>(
                       harness.folder.filePath(QStringLiteral("hotkey-defaults.json"))),
                   interaction_, harness.clock) {}

    const HotkeyInteractionPlanner& planner() const { return interaction_.planner(); }

    // The clock does not move between press and release, so this cannot turn into a hold.
    void tap() {
        press(hotkey());
        release(hotkey());
    }
    // Held past the push-to-talk threshold; a recording the hold started
    // is running before the release.
    void hold(AppState& state) {
        press(hotkey());
        harness_.clock.advance(300ms);
        // Advancing the clock only makes the delayed work due; the event loop has to turn before
        // the hold takes effect.
        QCoreApplication::processEvents();
        // A hold need not start a recording, for instance while a transcription runs. Waiting is
        // limited to holds that did, so that their release meets a running microphone and leaves a
        // take to transcribe.
        if (planner().pushToTalkStarted) {
            runEventLoopUntil([&] { return state.recordingState().stateCase() != Case::starting; });
        }
        release(hotkey());
    }
    void escape() {
        press({HotkeyService::escapeKeyCode, 0, false});
        release({HotkeyService::escapeKeyCode, 0, false});
    }

private:
    // Work meant for the main thread is run at once, so a key's handling is over when press or
    // release returns and the test can look at the state directly.
    static HotkeyService::Operations operations() {
        return {
            .postToMain = [](std::function<void()> work) { work(); },
            .executeShortcut = [](const AppHotkeyShortcutRoutingCoordinator::Match&) {},
            .sendError = [](const QString&) {},
            .currentChords = {},
            .accessibilityTrusted = {},
            .inputMonitoringGranted = {},
        };
    }
    // Reads the chord from the service on each call, so the keys sent match the recording shortcut
    // it is set up with.
    HotkeyKeyEvent hotkey() const {
        const ShortcutConfiguration chord =
            service_.hotkeyShortcutRoutingCoordinatorStore().coordinator()->recordingConfig();
        return {chord.keyCode, chord.modifiers, false};
    }
    void press(const HotkeyKeyEvent& event) { service_.handleHotkeyDown(event); }
    void release(const HotkeyKeyEvent& event) { service_.handleHotkeyUp(event); }

    // The order of these members matters: they are built from top to bottom, the interaction takes
    // the actions, and the service takes the interaction.
    test::AppStateHarness& harness_;
    AppRecordingActionCoordinator actions_;
    AppHotkeyInteractionCoordinator interaction_;
    HotkeyService service_;
};

// Every phase of a dictation met by a tap, a hold and Escape. During
// transcription a tap never deletes the take, however short: it asks, as a
// long take's cancel does, and the take stays; Escape keeps its cancel, which
// asks only for a long take. Afterwards the hotkey is in step with what the
// state shows: nothing held, and the next tap starts, ends or asks as the
// phase says.
TEST_F(AppStateRecordingStopTest, EveryPhaseMeetsATapAHoldAndEscapeAndStaysInStep) {
    enum class Input { tap, hold, escape };
    // What the state shows right after the input.
    enum class After { idle, takeRuns, processing, asked, complete, error };
    struct Scenario {
        Case phase;
        Input input;
        After after;
    };
    // Seven phases by three inputs. A hold from idle ends in processing because passing the
    // threshold starts a take and the release stops it; during processing a tap raises the
    // question, while a hold leaves things as they are.
    const std::vector<Scenario> scenarios{
        {Case::idle, Input::tap, After::takeRuns},
        {Case::idle, Input::hold, After::processing},
        {Case::idle, Input::escape, After::idle},
        // Nothing was captured yet: the start ends.
        {Case::starting, Input::tap, After::idle},
        {Case::starting, Input::hold, After::idle},
        {Case::starting, Input::escape, After::idle},
        {Case::recording, Input::tap, After::processing},
        {Case::recording, Input::hold, After::processing},
        {Case::recording, Input::escape, After::idle},
        {Case::paused, Input::tap, After::processing},
        {Case::paused, Input::hold, After::processing},
        {Case::paused, Input::escape, After::idle},
        {Case::processing, Input::tap, After::asked},
        {Case::processing, Input::hold, After::processing},
        {Case::processing, Input::escape, After::idle},
        {Case::complete, Input::tap, After::takeRuns},
        {Case::complete, Input::hold, After::processing},
        {Case::complete, Input::escape, After::complete},
        {Case::error, Input::tap, After::takeRuns},
        {Case::error, Input::hold, After::processing},
        {Case::error, Input::escape, After::error},
    };
    // Sleeps for 24 h on a clock that moves by 300 ms per hold here, so a transcription using it
    // stays in processing until it is cancelled.
    const auto waitsForever = [this](fs::path,
                                     std::stop_token stop) -> QCoro::Task<TranscriptionResult> {
        QCoro::Task<bool> sleeping = sleepFor(harness_.clock, 24h, stop);
        if (!co_await std::move(sleeping)) {
            throw CancellationError();
        }
        co_return TranscriptionResult(QStringLiteral("hello world"), QStringLiteral("en"), 0.2);
    };
    const auto inputName = [](Input input) {
        return input == Input::tap ? "tap" : input == Input::hold ? "hold" : "Escape";
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(std::string(phaseName(scenario.phase)) + " + " + inputName(scenario.input));
        makeState();
        // Made after the state and gone at the end of the round, before the next makeState
        // replaces the state it refers to.
        HotkeyOverState hotkey(state(), harness_);
        // The phase, reached as a dictation reaches it.
        answer_ = [](fs::path, std::stop_token) {
            return answerText(QStringLiteral("hello world"));
        };
        switch (scenario.phase) {
        case Case::idle:
            break;
        case Case::starting:
            state().startRecording();
            break;
        case Case::recording:
        case Case::paused:
        case Case::processing:
            ASSERT_NO_FATAL_FAILURE(start());
            speak(1.0);
            if (scenario.phase == Case::paused) {
                state().pauseRecording();
            }
            if (scenario.phase == Case::processing) {
                // Swapped in before the stop, since the answer is read once the engine is asked;
                // the default one would finish and leave the processing phase.
                answer_ = waitsForever;
                const int enginesBefore = enginesMade_;
                state().stopRecording();
                ASSERT_TRUE(runEventLoopUntil([&] { return enginesMade_ == enginesBefore + 1; }));
            }
            break;
        case Case::complete:
        case Case::error:
            if (scenario.phase == Case::error) {
                // An empty text ends as no speech detected, a failure that is not dismissed by the
                // clock and so still shows when the input comes.
                answer_ = [](fs::path, std::stop_token) {
                    return answerText(QString());
                };
            }
            ASSERT_NO_FATAL_FAILURE(start());
            speak(1.0);
            ASSERT_NO_FATAL_FAILURE(stopAndSettle());
            break;
        }
        // Guards the table: an input sent in another phase than the row names would prove nothing.
        ASSERT_EQ(state().recordingState().stateCase(), scenario.phase);
        // From here on, a take that the input starts and stops remains in processing, where it can
        // be observed.
        answer_ = waitsForever;
        // Used only in the processing rows. In rows that have not called start() it may still name
        // a file from an earlier round.
        const fs::path take = recording_;
        const qsizetype storedBefore = harness_.storedRecords().size();

        switch (scenario.input) {
        case Input::tap:
            hotkey.tap();
            break;
        case Input::hold:
            hotkey.hold(state());
            break;
        case Input::escape:
            hotkey.escape();
            break;
        }

        // Read without turning the event loop, so it shows the direct effect of the input.
        const Case phase = state().recordingState().stateCase();
        switch (scenario.after) {
        case After::idle:
            EXPECT_EQ(phase, Case::idle);
            break;
        case After::takeRuns:
            // A recording begun by a tap is still starting at this moment, so the check asks
            // whether a take is active and not for one exact phase.
            EXPECT_TRUE(state().isActiveRecording()) << phaseName(phase);
            break;
        case After::processing:
        case After::asked:
            EXPECT_EQ(phase, Case::processing);
            break;
        case After::complete:
            EXPECT_EQ(phase, Case::complete);
            break;
        case After::error:
            EXPECT_EQ(phase, Case::error);
            break;
        }
        // Compared in each row, so a question raised where none belongs fails too; this is also
        // what separates the asked rows from plain processing.
        EXPECT_EQ(state().showCancelConfirmation(), scenario.after == After::asked);
        // Escape is left out because it cancels this short take, whose file may then be deleted.
        if (scenario.phase == Case::processing && scenario.after != After::idle) {
            // The take being transcribed is still there, and nothing was filed.
            test::AppStateHarness::settle();
            EXPECT_TRUE(fs::exists(take));
            EXPECT_EQ(harness_.storedRecords().size(), storedBefore);
        }

        // In step: no key is held, and the next tap acts on what is shown.
        EXPECT_FALSE(hotkey.planner().isHotkeyDown);
        EXPECT_FALSE(hotkey.planner().pushToTalkStarted);
        // Noted before the next tap, as the tap changes the very state that decides what to expect
        // of it.
        const bool wasActive = state().isActiveRecording();
        const bool wasProcessing = state().isProcessing();
        // Takes down a question the first input may have raised, so that one seen after the next
        // tap must come from that tap.
        state().setShowCancelConfirmation(false);
        hotkey.tap();
        if (wasActive) {
            EXPECT_FALSE(state().isActiveRecording()) << "the next tap did not end the take";
        } else if (wasProcessing) {
            EXPECT_TRUE(state().showCancelConfirmation()) << "the next tap did not ask";
            EXPECT_TRUE(state().isProcessing());
        } else {
            EXPECT_TRUE(state().isActiveRecording()) << "the next tap did not start a take";
        }

        // Confirmed, so that it ends a long or short take alike without asking; the wait for the
        // cleanup keeps this round's work out of the next one.
        state().cancelRecording(true);
        ASSERT_TRUE(runEventLoopUntil([&] {
            harness_.drainCapture();
            return !state().recording().recordingCleanupTask() ||
                   state().recording().recordingCleanupTask()->isFinished();
        }));
    }
}

} // namespace appStateRecordingStopTests
} // namespace
} // namespace velmora
