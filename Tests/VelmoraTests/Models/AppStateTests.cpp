/*
 * Checks the core of AppState: its starting values, the rules for writing the recording state, and
 * how it takes in events from capture, network and streaming. The harness supplies a scripted
 * microphone, clock and network, so a test triggers an event and then lets queues and the event
 * loop run before reading the result. Capture events carry a generation number that is compared
 * with the active one in the capture gate, which is how events of an older capture are told apart.
 * Most tests call makeState themselves, after setting any preferences the state should start with.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace velmora {
namespace {
namespace appStateTests {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Keys = AppPreferencesKeys;
using Case = RecordingState::Case;

const QString logCategory = QStringLiteral("com.dantrel.AppState");

// Builds a state from its bare case, so that tests can loop over cases. The error case has a fixed
// failure, so two calls compare equal.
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
    // Reached only for a value outside the enum; a default state equals idle.
    return {};
}

// Seven cases, with error last. Two tests rely on this: one counts two signals per case, the other
// reads the state left by the final case.
constexpr std::array allCases{Case::idle,       Case::starting, Case::recording, Case::paused,
                              Case::processing, Case::complete, Case::error};

// Type and text must both match exactly, so a message logged at another level does not count.
bool logged(const LogCapture& log, QtMsgType type, const QString& text) {
    for (const auto& [messageType, message] : log.messages()) {
        if (messageType == type && message == text) {
            return true;
        }
    }
    return false;
}

// A buffer of a loud 1 kHz tone at 48 kHz, as the sound server delivers it.
AudioPCMBuffer toneBuffer() {
    // At 48 kHz a 1 kHz tone takes 48 samples per period, and the peak is 0.5, well above the 0.1
    // that the level test asks for.
    QList<float> samples(AudioCaptureManager::tapBufferFrames);
    for (qsizetype index = 0; index < samples.size(); ++index) {
        samples[index] =
            0.5F *
            static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * double(index) / 48000));
    }
    return AudioPCMBuffer::fromChannels(48000, {samples});
}

class AppStateTest : public testing::Test {
protected:
    // Valid only after makeState, and no longer after a test has reset harness_.state.
    AppState& state() { return *harness_.state; }

    // Starts a capture on the scripted microphone, as a recording start does,
    // and marks it as the state's active capture.
    quint64 startCapture() {
        const quint64 generation = state().recording().audioCapture()->startCapture(
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation));
        // The capture is started directly on the manager, so the gate has to be set by hand;
        // without it the state would treat the events of this capture as foreign.
        state().recording().captureSessionGate().activeGeneration = generation;
        return generation;
    }
    void stopCapture() {
        // The empty job lets writes already queued finish before the capture is stopped.
        harness_.writeQueue->sync([] {});
        runTask(state().recording().audioCapture()->stopCapture());
    }

    test::AppStateHarness harness_;
};

// A new state and its recording-state rule

TEST_F(AppStateTest, ANewStateIsIdleAndShowsNothingYet) {
    harness_.makeState();
    test::AppStateHarness::settle();

    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_FALSE(state().isActiveRecording());
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Done"));
    EXPECT_EQ(state().audioLevel(), 0.0F);
    EXPECT_EQ(state().audioLevels(), std::vector<float>(48, 0.0F));
    EXPECT_EQ(state().processingStage(), std::nullopt);
    EXPECT_EQ(state().engineFallbackNotice(), std::nullopt);
    EXPECT_EQ(state().transcriptImportProgress(), std::nullopt);
    // Zero here means that building the state did not count as a write of the recording state.
    EXPECT_EQ(state().feedbackPresentationGeneration(), 0);
    EXPECT_EQ(state().recording().captureSessionGate().activeGeneration, std::nullopt);
    EXPECT_TRUE(state().isNetworkAvailable());
    EXPECT_TRUE(harness_.network.isStarted());
    // Stops the test on a null engine, since the lines below dereference it.
    ASSERT_NE(state().streamingEngine(), nullptr);
    EXPECT_EQ(state().streamingEngine()->mode(), StreamingWhisperEngine::Mode::wholeBuffer);
    EXPECT_EQ(state().streamingEngine()->chunkInterval(), 2.0);
    EXPECT_EQ(state().streamingEngine()->sampleRate(), 16000);
    EXPECT_EQ(state().streamingEngine()->maxBufferDurationSeconds(), 30);
}

// Writes every case twice and checks after each write what was counted and what was cleared.
TEST_F(AppStateTest, EveryStateWriteRaisesTheFeedbackGenerationAndSettledStatesEndTheNotice) {
    harness_.makeState();
    // Created after makeState, so signals sent while the state is built are not counted.
    const test::EmissionCounter changes(&state(), &AppState::recordingStateChanged);
    qint64 generation = state().feedbackPresentationGeneration();
    for (const Case stateCase : allCases) {
        for (int write = 0; write < 2; ++write) { // the same state twice counts twice
            // Gives each write its own label: a case with the value 2 is traced as 20 and then 21.
            SCOPED_TRACE(static_cast<int>(stateCase) * 10 + write);
            // Notice and note are set again before each write, since an earlier one may have
            // cleared them and an empty value would prove nothing.
            state().setEngineFallbackNotice(QStringLiteral("Groq key missing"));
            state().setInterruptionNote(QStringLiteral("Recording stopped"));
            state().setRecordingState(stateOf(stateCase));
            EXPECT_EQ(state().feedbackPresentationGeneration(), ++generation);
            EXPECT_EQ(state().recordingState(), stateOf(stateCase));
            const bool settled =
                stateCase == Case::idle || stateCase == Case::complete || stateCase == Case::error;
            // Starting, recording, paused and processing keep the notice; idle, complete and error
            // end it.
            EXPECT_EQ(state().engineFallbackNotice().has_value(), !settled);
            // A finished or failed take keeps its note until the feedback goes.
            EXPECT_EQ(state().interruptionNote().has_value(), stateCase != Case::idle);
            EXPECT_EQ(state().isActiveRecording(), stateCase == Case::starting ||
                                                       stateCase == Case::recording ||
                                                       stateCase == Case::paused);
        }
    }
    // Seven cases written twice make 14 signals, so a write of an equal value is also announced.
    EXPECT_EQ(changes.count(), 14);
}

TEST(RecordingStateTest, ErrorsAreEqualOnlyWithEqualFailures) {
    EXPECT_EQ(RecordingState::error(RecordingFailure::missingAPIKey(QStringLiteral("Groq"))),
              RecordingState::error(RecordingFailure::missingAPIKey(QStringLiteral("Groq"))));
    EXPECT_NE(RecordingState::error(RecordingFailure::missingAPIKey(QStringLiteral("Groq"))),
              RecordingState::error(RecordingFailure::missingAPIKey(QStringLiteral("OpenAI"))));
    // An error is not equal to a state of another case, whatever failure it carries.
    EXPECT_NE(RecordingState::error(RecordingFailure::noSpeechDetected()), RecordingState::idle());
    EXPECT_EQ(RecordingState(), RecordingState::idle());
}

TEST_F(AppStateTest, PublishedValuesAreQtPropertiesWithChangeSignals) {
    harness_.makeState();
    const test::EmissionCounter hovered(&state(), &AppState::isPillHoveredChanged);
    // setProperty returns true only for a declared property; for an unknown name it would create a
    // dynamic one and return false.
    ASSERT_TRUE(state().setProperty("isPillHovered", true));
    EXPECT_TRUE(state().isPillHovered());
    EXPECT_EQ(hovered.count(), 1);
    ASSERT_TRUE(state().setProperty("rawTranscription", QStringLiteral("draft")));
    EXPECT_EQ(state().property("rawTranscription").toString(), QStringLiteral("draft"));
    ASSERT_TRUE(
        state().setProperty("recordingState", QVariant::fromValue(RecordingState::processing())));
    EXPECT_EQ(state().recordingState(), RecordingState::processing());
    // The write through the property system raises the generation just as setRecordingState does,
    // so both ways follow the same rule.
    EXPECT_EQ(state().feedbackPresentationGeneration(), 1);
    // Subtracting QObject's own properties leaves those that AppState adds. Adding or removing a
    // property means changing this number.
    EXPECT_EQ(state().metaObject()->propertyCount() - QObject::staticMetaObject.propertyCount(),
              23);
}

// Capture callbacks

TEST_F(AppStateTest, LevelsMoveOnlyWhileRecordingButSilenceIsShownInAnyState) {
    harness_.makeState();
    const quint64 generation = startCapture();
    state().setRecordingState(RecordingState::recording());

    // The buffer passes through the write queue and the level then reaches the state through the
    // event loop, so both have to run before the check, in this order.
    harness_.hardware->deliver(toneBuffer());
    harness_.writeQueue->sync([] {});
    test::AppStateHarness::settle();
    EXPECT_GT(state().audioLevel(), 0.1F);
    EXPECT_GT(state().audioLevels().back(), 0.1F);
    const float recorded = state().audioLevel();

    // Movement after the recording has left the recording phase is stale.
    state().setRecordingState(RecordingState::processing());
    harness_.hardware->deliver(toneBuffer());
    harness_.hardware->deliver(toneBuffer());
    test::AppStateHarness::settle();
    EXPECT_EQ(state().audioLevel(), recorded);

    // A level of another capture, from the sound server's thread.
    state().setRecordingState(RecordingState::recording());
    std::thread([&] {
        // No capture started here has this generation, so the level must be dropped even though
        // the state is recording. The value 0.9 would be visible if it got through.
        harness_.levelCallback(0.9F, std::vector<float>(48, 0.9F), generation + 7);
    }).join();
    test::AppStateHarness::settle();
    EXPECT_EQ(state().audioLevel(), recorded);

    // The stop's all-zero update lands although the state is processing.
    state().setRecordingState(RecordingState::processing());
    // Zero levels are let through in any state; otherwise the meter would stay at the last
    // recorded value after the stop.
    stopCapture();
    test::AppStateHarness::settle();
    EXPECT_EQ(state().audioLevel(), 0.0F);
    EXPECT_EQ(state().audioLevels(), std::vector<float>(48, 0.0F));
}

// Lets the maximum duration run out in several situations and counts how often the state asks for
// a stop. It must do so once while recording or paused, and not at all if the gate holds another
// capture or none, or if processing has begun.
TEST_F(AppStateTest, SilenceAsksForTheStopOnlyForTheActiveCaptureWhileRecording) {
    struct Scenario {
        const char* name;
        Case stateCase;
        // How the gate relates to the capture that fires.
        enum { same, older, none } gate;
        int stops;
    };
    const Scenario scenarios[] = {
        {"recording the active capture", Case::recording, Scenario::same, 1},
        {"paused", Case::paused, Scenario::same, 1},
        {"gate of an older capture", Case::recording, Scenario::older, 0},
        {"no active capture", Case::recording, Scenario::none, 0},
        {"already processing", Case::processing, Scenario::same, 0},
    };
    // Set before the state is made, and matched by the ten seconds that the clock is advanced
    // below.
    harness_.defaults->setNumber(Keys::maxRecordingDuration, 10);
    harness_.makeState();
    int stops = 0;
    // Only counts the request and does not stop the capture. The counter is captured by reference,
    // so resetting it for each scenario works.
    state().onStopRecording = [&stops] {
        ++stops;
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        stops = 0;
        const LogCapture log(logCategory);
        const quint64 generation = startCapture();
        if (scenario.gate == Scenario::older) {
            // Any number other than the capture's own will do. The subtraction is unsigned, so it
            // gives a different number even if it wraps.
            state().recording().captureSessionGate().activeGeneration = generation - 2;
        } else if (scenario.gate == Scenario::none) {
            state().recording().captureSessionGate().activeGeneration.reset();
        }
        state().setRecordingState(stateOf(scenario.stateCase));

        // The scripted clock reaches the limit at once, without ten seconds of real waiting.
        harness_.clock.advance(10s); // the maximum duration ends the capture
        test::AppStateHarness::settle();

        EXPECT_EQ(stops, scenario.stops);
        // The message must appear exactly when the stop was asked for, so an ignored event leaves
        // no misleading line in the log.
        EXPECT_EQ(logged(log, QtInfoMsg,
                         QStringLiteral("Auto-stop triggered (silence or max "
                                        "duration)")),
                  scenario.stops == 1);
        // Because the callback only counts, the test has to end the capture itself before the next
        // scenario starts one.
        stopCapture();
    }
}

// Takes the microphone away in the middle of a capture and compares the failures recorded.
// Starting and recording count one; processing and a gate set to another capture count none.
TEST_F(AppStateTest, ACaptureErrorCountsAsAFailureOnlyForTheActiveCaptureDuringARecording) {
    struct Scenario {
        const char* name;
        Case stateCase;
        bool activeGate;
        qint64 failures;
    };
    const Scenario scenarios[] = {
        // The stop that follows transcribes what was captured, here nothing:
        // that is the same cut-short take, not a second failure.
        {"recording", Case::recording, true, 1},
        {"starting", Case::starting, true, 1},
        {"processing", Case::processing, true, 0},
        {"older capture", Case::recording, false, 0},
    };
    harness_.makeState();
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // The count carries on from scenario to scenario, so only the difference is compared.
        const qint64 before = harness_.diagnostics->count(DiagnosticsEvent::recordingFailed);
        const LogCapture log(logCategory);
        const quint64 generation = startCapture();
        if (!scenario.activeGate) {
            state().recording().captureSessionGate().activeGeneration = generation + 5;
        }
        state().setRecordingState(stateOf(scenario.stateCase));

        harness_.hardware->interrupt(); // the microphone goes away
        // The interruption may be handled later than the call, so the test waits until the
        // hardware has stopped and then drains what the capture still has queued. Counting earlier
        // could miss the failure.
        ASSERT_TRUE(runEventLoopUntil([&] { return !harness_.hardware->isRunning(); }));
        harness_.drainCapture();

        EXPECT_EQ(harness_.diagnostics->count(DiagnosticsEvent::recordingFailed) - before,
                  scenario.failures);
        EXPECT_EQ(logged(log, QtCriticalMsg,
                         QStringLiteral("Capture failed during recording: ") +
                             AudioCaptureManager::microphoneDisconnectedMessage),
                  scenario.failures >= 1);
    }
}

TEST_F(AppStateTest, ACaptureFailureCountsOnlyWhileARecordingIsUnderWay) {
    harness_.makeState();
    for (const Case stateCase : allCases) {
        SCOPED_TRACE(static_cast<int>(stateCase));
        const qint64 before = harness_.diagnostics->count(DiagnosticsEvent::recordingFailed);
        state().setRecordingState(stateOf(stateCase));
        // Read before the failure is handled, since handling it may change the state and with it
        // the expected count.
        const bool active = state().isActiveRecording();
        state().handleCaptureFailure(QStringLiteral("Device lost"));
        EXPECT_EQ(harness_.diagnostics->count(DiagnosticsEvent::recordingFailed) - before,
                  active ? 1 : 0);
    }
    // The last case was error, which is not an active recording. Its own failure is still there,
    // so "Device lost" did not replace it.
    EXPECT_EQ(state().recordingState(),
              RecordingState::error(RecordingFailure::noSpeechDetected()));
}

// Network

TEST_F(AppStateTest, TheNetworkFlagFollowsThePathReportedOnTheMonitorsThread) {
    harness_.makeState();
    const test::EmissionCounter changes(&state(), &AppState::isNetworkAvailableChanged);
    // Joining the thread means the report has returned, yet the flag is still unchanged: the
    // update waits for the main thread's event loop.
    std::thread([&] { harness_.network.report(false); }).join();
    EXPECT_TRUE(state().isNetworkAvailable()); // not before the main thread runs
    test::AppStateHarness::settle();
    EXPECT_FALSE(state().isNetworkAvailable());
    std::thread([&] { harness_.network.report(true); }).join();
    test::AppStateHarness::settle();
    EXPECT_TRUE(state().isNetworkAvailable());
    // One change to offline and one back to online.
    EXPECT_EQ(changes.count(), 2);

    // Destroying the state must cancel the monitor, as a report from its thread could otherwise
    // still be meant for the state.
    harness_.state.reset();
    EXPECT_TRUE(harness_.network.wasCancelled());
    // A report after the state is gone finds nothing to update.
    std::thread([&] { harness_.network.report(false); }).join();
    test::AppStateHarness::settle();
}

// Live preview engine

TEST_F(AppStateTest, TheStreamingEngineIsRebuiltOnceWhenTheCommitOnceSettingChanges) {
    // Three calls follow with only one change of the setting between them, so the engine must be
    // replaced once. Turning the setting off again replaces it a second time.
    harness_.makeState();
    const test::EmissionCounter rebuilt(&state(), &AppState::streamingEngineChanged);
    // Holding the old engine keeps its address in use, so the comparison with the new pointer
    // cannot match by chance.
    const std::shared_ptr<StreamingWhisperEngine> first = state().streamingEngine();
    state().recording().rebuildStreamingEngineIfNeeded();
    EXPECT_EQ(state().streamingEngine(), first);

    harness_.preferences.setCommitOnceStreamingEnabled(true);
    // Has to exist before the rebuild in order to collect its message.
    const LogCapture log(logCategory);
    state().recording().rebuildStreamingEngineIfNeeded();
    const std::shared_ptr<StreamingWhisperEngine> second = state().streamingEngine();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->mode(), StreamingWhisperEngine::Mode::commitOnce);
    EXPECT_EQ(second->chunkInterval(), 2.0);
    EXPECT_TRUE(
        logged(log, QtInfoMsg, QStringLiteral("Rebuilt streaming engine in commitOnce mode")));
    state().recording().rebuildStreamingEngineIfNeeded();
    EXPECT_EQ(state().streamingEngine(), second);
    EXPECT_EQ(rebuilt.count(), 1);

    harness_.preferences.setCommitOnceStreamingEnabled(false);
    state().recording().rebuildStreamingEngineIfNeeded();
    EXPECT_EQ(state().streamingEngine()->mode(), StreamingWhisperEngine::Mode::wholeBuffer);
    EXPECT_EQ(rebuilt.count(), 2);
}

// A session is identified by its engine and its generation together, and clearing must ignore a
// request in which either one differs.
TEST_F(AppStateTest, OnlyTheExactStreamingSessionIsForgotten) {
    harness_.makeState();
    // This shared pointer keeps the first engine alive after the rebuild, so its ID and address
    // can still be used below.
    const std::shared_ptr<StreamingWhisperEngine> engine = state().streamingEngine();
    const StreamingWhisperEngine::Session session = engine->beginStreamingSession();
    state().recording().activeStreamingSession() =
        DictationRecording::ActiveStreamingSession{engine, session};

    harness_.preferences.setCommitOnceStreamingEnabled(true);
    state().recording().rebuildStreamingEngineIfNeeded();
    // Has the generation of the active session but the ID of the new engine. Comparing generations
    // alone would clear the wrong session.
    const StreamingWhisperEngine::Session sameNumberOtherEngine{
        state().streamingEngine()->engineID(), session.generation};
    state().recording().clearActiveStreamingSession(state().streamingEngine().get(),
                                                    sameNumberOtherEngine);
    // The reverse case: the right engine with a generation one too high.
    state().recording().clearActiveStreamingSession(engine.get(),
                                                    {engine->engineID(), session.generation + 1});
    EXPECT_TRUE(state().recording().activeStreamingSession().has_value());

    state().recording().clearActiveStreamingSession(engine.get(), session);
    EXPECT_FALSE(state().recording().activeStreamingSession().has_value());
}

// Gates

TEST(TranscriptionSessionGateTest, BeginningOrCancellingMakesEarlierSessionsStale) {
    // Each beginSession hands out a new current number, so work holding an older one can find out
    // that it is stale. Invalidating does the same without starting a session.
    LiveTranscriptionSessionGate gate;
    const quint64 first = gate.beginSession();
    EXPECT_TRUE(gate.isCurrent(first));
    const quint64 second = gate.beginSession();
    EXPECT_FALSE(gate.isCurrent(first));
    EXPECT_TRUE(gate.isCurrent(second));
    gate.invalidate();
    EXPECT_FALSE(gate.isCurrent(second));

    FileTranscriptionSessionGate wrapping;
    // The generation is unsigned, so going past the maximum wraps to 0, and 0 is then a valid
    // session number.
    wrapping.generation = std::numeric_limits<quint64>::max();
    EXPECT_EQ(wrapping.beginSession(), 0U);

    RecordingCaptureSessionGate capture;
    // With no active capture nothing is accepted, not even 0, so an empty gate is not the same as
    // generation 0.
    EXPECT_FALSE(capture.accepts(0));
    capture.activeGeneration = 4;
    EXPECT_TRUE(capture.accepts(4));
    EXPECT_FALSE(capture.accepts(3));
}

} // namespace appStateTests
} // namespace
} // namespace velmora
