/*
 * Exercises a session that opens an audio source, measures its channels and publishes snapshots
 * with a verdict on its health. The fixture's tests run the PulseAudio engine on test sources,
 * with the event loop delivering the audio and a manual clock controlling the automatic stop.
 * Starting publishes a snapshot without channels at once; later snapshots carry channels once
 * audio has arrived. The last tests use scripted engines and fixed device lists to reach a failing
 * open, a moved device number and a refused device.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/PulseTestDevices.h"
#include "Support/PulseTestSource.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Sources/AudioSourceDiagnosticsSession.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace velmora {
namespace {
namespace audioSourceDiagnosticsSessionTests {

using dantrel::test::LogCapture;
using dantrel::test::ManualClock;
using dantrel::test::PulseTestSource;
using namespace std::chrono_literals;

// Must match the category the session logs under, or the captures below stay empty.
const QString logCategory = QStringLiteral("com.dantrel.AudioSourceDiagnostics");

// Describes the source by its current index and, for both stored IDs, by its PulseAudio name.
AudioSourceConfiguration configurationFor(const PulseTestSource& source,
                                          AudioChannelPolicy policy) {
    return AudioSourceConfiguration{
        .intent = AudioCaptureIntent::advanced,
        .source =
            AudioSourceIdentity{source.index(), source.name(), source.name(), source.description()},
        .channelPolicy = policy,
        .storesSeparateTrack = false,
    };
}

// Runs the event loop until the session publishes a snapshot the condition
// accepts, waiting for real audio for at most a few seconds.
bool waitForSnapshot(const AudioSourceDiagnosticsSession& session,
                     const std::function<bool(const AudioSourceDiagnosticsSnapshot&)>& accepts) {
    // Measured in real time, not on the manual clock, because the audio arrives in real time. Each
    // pass handles events for up to 20 ms and then looks at the current snapshot, which may be an
    // old one. After a restart, the condition must therefore tell the new run's snapshots from
    // those of the run before.
    const QDeadlineTimer deadline(5s);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (session.snapshot() && accepts(*session.snapshot())) {
            return true;
        }
    }
    return false;
}

// A snapshot published by start() has no channels, so a filled list means that audio has been
// measured.
bool hasChannels(const AudioSourceDiagnosticsSnapshot& snapshot) {
    return !snapshot.channels.isEmpty();
}

class AudioSourceDiagnosticsSessionTest : public testing::Test {
protected:
    // Declared before the session, which is built with it and must be destroyed first.
    ManualClock clock_;
    // The 5.0 is the running time in seconds when start() is given none. The last function asks
    // the sound server for the inputs each time it is called, so it also sees test sources made
    // after the fixture.
    AudioSourceDiagnosticsSession session_{
        5.0, clock_, [] { return std::make_unique<PulseInputEngine>(); },
        [] {
            return AudioSourceInventory::availableInputSources(PulseDeviceServer());
        }};
};

TEST_F(AudioSourceDiagnosticsSessionTest, ASineSourceIsReadyOnItsOnlyChannel) {
    const auto sine = PulseTestSource::sine();
    const AudioSourceConfiguration configuration =
        configurationFor(*sine, AudioChannelPolicy::automaticActiveChannel());

    // The snapshot is compared right after this call, before the event loop has run, so it must
    // come from start() itself.
    session_.start(configuration);

    EXPECT_TRUE(session_.isRunning());
    // Before the first buffer: no channels, silent.
    EXPECT_EQ(session_.snapshot(),
              (AudioSourceDiagnosticsSnapshot{sine->description(),
                                              {},
                                              AudioSourceHealth::silent(),
                                              AudioChannelPolicy::automaticActiveChannel(),
                                              AudioCaptureIntent::advanced}));
    ASSERT_TRUE(waitForSnapshot(session_, hasChannels));
    const AudioSourceDiagnosticsSnapshot snapshot = *session_.snapshot();
    EXPECT_EQ(snapshot.sourceName, sine->description());
    ASSERT_EQ(snapshot.channels.size(), 1);
    EXPECT_TRUE(snapshot.channels[0].isActive);
    EXPECT_EQ(snapshot.health, AudioSourceHealth::ready());
    EXPECT_EQ(snapshot.intent, AudioCaptureIntent::advanced);
    // People see inputs counted from 1: the channel at index 0 is "input 1".
    EXPECT_EQ(AudioSourcePresentationSupport::primaryStatus(snapshot),
              sine->description() + QStringLiteral(" is ready on input 1"));
    session_.stop();
    EXPECT_FALSE(session_.isRunning());
}

TEST_F(AudioSourceDiagnosticsSessionTest, ASilentSourceIsSilent) {
    const auto quiet = PulseTestSource::silent();
    session_.start(configurationFor(*quiet, AudioChannelPolicy::mixActiveChannels()));
    // A silent source still delivers buffers. Waiting for channels separates measured silence from
    // the silent verdict that stands before any audio arrives.
    ASSERT_TRUE(waitForSnapshot(session_, hasChannels));
    EXPECT_EQ(session_.snapshot()->health, AudioSourceHealth::silent());
    EXPECT_FALSE(session_.snapshot()->channels[0].isActive);
    EXPECT_EQ(AudioSourcePresentationSupport::detail(*session_.snapshot()),
              quiet->description() +
                  QStringLiteral(" is silent. Try another input or check interface gain."));
}

TEST_F(AudioSourceDiagnosticsSessionTest, EachChannelRuleJudgesAStereoSourceWithOneSilentSide) {
    const auto stereo = PulseTestSource::stereoWithSilentLeft();
    // Waits for a signal, not just for two channels, because the first buffers may not hold the
    // tone yet. Index 1 is the right side, shown as input 2.
    const auto rightCarriesTheTone = [](const AudioSourceDiagnosticsSnapshot& snapshot) {
        return snapshot.channels.size() == 2 && snapshot.channels[1].isActive;
    };

    session_.start(configurationFor(*stereo, AudioChannelPolicy::automaticActiveChannel()));
    ASSERT_TRUE(waitForSnapshot(session_, rightCarriesTheTone));
    EXPECT_FALSE(session_.snapshot()->channels[0].isActive);
    // A sine that peaks at 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The tolerance accepts
    // 0.324 to 0.384.
    EXPECT_NEAR(session_.snapshot()->channels[1].rms, 0.354, 0.03);
    EXPECT_EQ(session_.snapshot()->health, AudioSourceHealth::ready());

    // A second start replaces the running test.
    session_.start(configurationFor(*stereo, AudioChannelPolicy::specificChannel(1)));
    // The policy is part of the condition so that a snapshot from the first run cannot satisfy it.
    ASSERT_TRUE(waitForSnapshot(session_, [&](const auto& snapshot) {
        return rightCarriesTheTone(snapshot) &&
               snapshot.channelPolicy == AudioChannelPolicy::specificChannel(1);
    }));
    // Only the chosen channel decides the verdict. Channel 1 is index 0, the silent left side, so
    // the tone on the right does not make the source ready but does lead to the advice below.
    EXPECT_EQ(session_.snapshot()->health, AudioSourceHealth::silent());
    EXPECT_EQ(AudioSourcePresentationSupport::detail(*session_.snapshot()),
              QStringLiteral("Input 1 is silent. Signal is present on Input 2, so choose that "
                             "input or move the cable."));

    session_.start(configurationFor(*stereo, AudioChannelPolicy::specificChannel(3)));
    // Whether input 3 exists can be told only from measured channels; this source has two.
    ASSERT_TRUE(waitForSnapshot(session_, [](const auto& snapshot) {
        return hasChannels(snapshot) &&
               snapshot.channelPolicy == AudioChannelPolicy::specificChannel(3);
    }));
    EXPECT_EQ(session_.snapshot()->health,
              AudioSourceHealth::unavailable(
                  QStringLiteral("Input 3 is not available on the selected audio source.")));
    // A channel that does not exist is a verdict, not a failed start, so the session keeps
    // running.
    EXPECT_TRUE(session_.isRunning());
}

TEST_F(AudioSourceDiagnosticsSessionTest, StopsByItselfFiveSecondsAfterTheLatestStart) {
    const auto quiet = PulseTestSource::silent();
    const AudioSourceConfiguration configuration =
        configurationFor(*quiet, AudioChannelPolicy::automaticActiveChannel());
    int runningChanges = 0;
    QObject::connect(&session_, &AudioSourceDiagnosticsSession::isRunningChanged,
                     [&] { ++runningChanges; });

    // The first start would end at 5 s. The restart at 4 s moves the end to 9 s, so the session
    // must still run at 8 s and at 8.999 s, and stop at exactly 9 s.
    session_.start(configuration);
    clock_.advance(4s);
    session_.start(configuration); // cancels the first timer
    clock_.advance(4s);
    EXPECT_TRUE(session_.isRunning());
    clock_.advance(999ms);
    EXPECT_TRUE(session_.isRunning());
    clock_.advance(1ms);
    EXPECT_FALSE(session_.isRunning());
    // Neither the cancelled timer nor the one that fired may leave an alarm behind.
    EXPECT_EQ(clock_.pendingAlarmCount(), 0U);
    // The last snapshot stays.
    ASSERT_TRUE(session_.snapshot());
    EXPECT_EQ(session_.snapshot()->sourceName, quiet->description());
    // Running, stopped by the restart, running, stopped by the timer.
    EXPECT_EQ(runningChanges, 4);

    // An explicit empty duration overrides the session's default of 5 seconds, so even an hour
    // later nothing has stopped it.
    session_.start(configuration, std::nullopt);
    clock_.advance(1h);
    EXPECT_TRUE(session_.isRunning());
    session_.stop();
    // Stopping a session that is already stopped must do nothing.
    session_.stop();
    EXPECT_FALSE(session_.isRunning());
}

TEST_F(AudioSourceDiagnosticsSessionTest, WithoutASourceTheDefaultInputIsTested) {
    // This configuration names no source, so the snapshot uses a fixed name for whatever input is
    // the default.
    session_.start(AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation));
    EXPECT_TRUE(session_.isRunning());
    ASSERT_TRUE(session_.snapshot());
    EXPECT_EQ(session_.snapshot()->sourceName, QStringLiteral("System Default"));
    EXPECT_EQ(session_.snapshot()->intent, AudioCaptureIntent::dictation);
    EXPECT_TRUE(waitForSnapshot(session_, hasChannels));
}

TEST_F(AudioSourceDiagnosticsSessionTest, AnUnknownDeviceFallsBackToTheDefaultUnderItsName) {
    // Created before start(), because the message is logged during that call.
    const LogCapture log(logCategory);
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    // The identity has no UID, and its number is far above what a sound server is expected to hand
    // out, so nothing in the inventory matches.
    configuration.source = AudioSourceIdentity{4000000000U, std::nullopt, std::nullopt,
                                               QStringLiteral("Unplugged Interface")};

    session_.start(configuration);

    EXPECT_TRUE(session_.isRunning());
    ASSERT_TRUE(waitForSnapshot(session_, hasChannels));
    // The audio comes from the default input, yet the snapshot keeps the name that was asked for.
    // The log message is what tells the two apart.
    EXPECT_EQ(session_.snapshot()->sourceName, QStringLiteral("Unplugged Interface"));
    EXPECT_EQ(log.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtCriticalMsg, QStringLiteral("Diagnostics input device \"Unplugged Interface\" "
                                                 "is not present.")}}));
}

TEST_F(AudioSourceDiagnosticsSessionTest, NoReachableInputIsNoInputDevice) {
    // Points PulseAudio clients at a socket that does not exist, so no input can be reached. It
    // must be in place before start() and last through the checks.
    const dantrel::test::ScopedEnvironmentVariable noServer("PULSE_SERVER",
                                                            "unix:/nonexistent/dantrel");
    try {
        session_.start(AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone));
        FAIL() << "started without an input";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::noInputDevice);
        // The exception's message and the health text in the snapshot below are worded
        // differently, so each is checked on its own.
        EXPECT_EQ(error.message(), QStringLiteral("No audio input device available"));
    }
    EXPECT_FALSE(session_.isRunning());
    EXPECT_EQ(session_.snapshot(),
              (AudioSourceDiagnosticsSnapshot{QStringLiteral("System Default"),
                                              {},
                                              AudioSourceHealth::unavailable(QStringLiteral(
                                                  "No audio input device is available.")),
                                              AudioChannelPolicy::automaticActiveChannel(),
                                              AudioCaptureIntent::meetingMicrophone}));
    // A failed start must not leave the automatic stop pending.
    EXPECT_EQ(clock_.pendingAlarmCount(), 0U);
}

// An input that lists a format but cannot be opened, as when a device goes
// away between choosing it and starting.
class VanishingInputEngine final : public AudioInputEngine {
public:
    // Writes to a flag owned by the test, because the session owns the engine and the test has no
    // access to it.
    explicit VanishingInputEngine(bool& tapRemoved) : tapRemoved_(tapRemoved) {}
    int setInputDevice(quint32) override { return 0; }
    Format inputFormat() const override { return {48000.0, 2}; }
    // Clears the flag, so that it is true at the end only if the tap was removed after it was last
    // installed.
    void installTap(int, TapHandler) override { tapRemoved_ = false; }
    void removeTap() override { tapRemoved_ = true; }
    void start() override {
        // The description given here must reappear as the snapshot's health text and at the end of
        // the log message.
        throw PlatformError(QStringLiteral("PulseAudio"), 5, QStringLiteral("No such entity"));
    }
    void stop() override {}
    bool isUnopenableSourceError(int) const override { return true; }

private:
    bool& tapRemoved_;
};

TEST(AudioSourceDiagnosticsSessionFailureTest, AnInputThatCannotOpenIsUnavailable) {
    const LogCapture log(logCategory);
    ManualClock clock;
    // Declared before the session, since the engine made for it writes here by reference.
    bool tapRemoved = false;
    AudioSourceDiagnosticsSession session(
        5.0, clock, [&] { return std::make_unique<VanishingInputEngine>(tapRemoved); },
        [] {
            // The list contains the very device the configuration names, so choosing it works and
            // the failure comes from the engine's start().
            return QList<AudioInputSourceDevice>{{.id = 9,
                                                  .uid = QStringLiteral("usb"),
                                                  .avCaptureUniqueID = std::nullopt,
                                                  .name = QStringLiteral("Interface"),
                                                  .inputChannelCount = 1,
                                                  .isDefault = false,
                                                  .isVirtual = false}};
        });
    const AudioSourceIdentity interface {
        9, QStringLiteral("usb"), std::nullopt, QStringLiteral("Interface")
    };

    // The error must reach the caller, but only after the session has cleaned up: the checks below
    // expect no running state, no tap, no alarm, one log message and a snapshot that gives the
    // reason.
    EXPECT_THROW(
        session.start(AudioSourceConfiguration{AudioCaptureIntent::dictation, interface,
                                               AudioChannelPolicy::specificChannel(2), false}),
        PlatformError);

    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(tapRemoved);
    EXPECT_EQ(session.snapshot(),
              (AudioSourceDiagnosticsSnapshot{
                  QStringLiteral("Interface"),
                  {},
                  AudioSourceHealth::unavailable(QStringLiteral("No such entity")),
                  AudioChannelPolicy::specificChannel(2),
                  AudioCaptureIntent::dictation}));
    // Fatal on any other count, because the next check reads the first message.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0],
              std::pair(QtCriticalMsg,
                        QStringLiteral("Audio source diagnostics failed: No such entity")));
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

// An input that records which device the session chose, and can refuse it.
class ChoosingInputEngine final : public AudioInputEngine {
public:
    ChoosingInputEngine(std::optional<quint32>& chosen, int status)
        : chosen_(chosen), status_(status) {}
    // Zero means the device was accepted. It is recorded only then, so a refused device leaves the
    // choice empty.
    int setInputDevice(quint32 deviceNumber) override {
        if (status_ == 0) {
            chosen_ = deviceNumber;
        }
        return status_;
    }
    Format inputFormat() const override { return {48000.0, 1}; }
    void installTap(int, TapHandler) override {}
    void removeTap() override {}
    // Succeeds without ever calling the tap, so the session runs but gets no audio.
    void start() override {}
    void stop() override {}
    bool isUnopenableSourceError(int) const override { return false; }

private:
    std::optional<quint32>& chosen_;
    int status_;
};

TEST(AudioSourceDiagnosticsSessionChoiceTest, TheSourceIsFoundByNameWhereverItsIndexMoved) {
    // The headset now has number 7, and number 12 belongs to the webcam. The rows below all store
    // 12, which makes a match by number visible as a wrong choice.
    const QList<AudioInputSourceDevice> present{
        {.id = 7,
         .uid = QStringLiteral("usb_headset"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("USB Headset"),
         .inputChannelCount = 1,
         .isDefault = false,
         .isVirtual = false},
        {.id = 12,
         .uid = QStringLiteral("webcam"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("Webcam"),
         .inputChannelCount = 1,
         .isDefault = false,
         .isVirtual = false},
    };
    // The UID decides, not the number. The first row stores 12 with "usb_headset" and must choose
    // 7. The second stores 12 with "studio_mic", which is in no entry, so nothing is chosen even
    // though 12 exists. The third finds the headset at 7, but the engine answers 5, so nothing is
    // recorded and the log names both numbers.
    const struct {
        const char* name;
        AudioSourceIdentity source;
        int engineStatus;
        std::optional<quint32> chosen;
        QStringList logged;
    } cases[] = {
        {"stored under the index the webcam has now",
         {12, QStringLiteral("usb_headset"), std::nullopt, QStringLiteral("USB Headset")},
         0,
         7U,
         {}},
        {"not present, though its index is",
         {12, QStringLiteral("studio_mic"), std::nullopt, QStringLiteral("Studio Mic")},
         0,
         std::nullopt,
         {QStringLiteral("Diagnostics input device \"Studio Mic\" is not present.")}},
        {"present but refused by the sound server",
         {12, QStringLiteral("usb_headset"), std::nullopt, QStringLiteral("USB Headset")},
         5,
         std::nullopt,
         {QStringLiteral("Failed to set diagnostics input device 7: PulseAudio error 5.")}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const LogCapture log(logCategory);
        ManualClock clock;
        // New for each row, so a choice made in one row cannot carry over into the next.
        std::optional<quint32> chosen;
        AudioSourceDiagnosticsSession session(
            std::nullopt, clock,
            [&] { return std::make_unique<ChoosingInputEngine>(chosen, testCase.engineStatus); },
            [&] { return present; });

        session.start(AudioSourceConfiguration{AudioCaptureIntent::dictation, testCase.source,
                                               AudioChannelPolicy::automaticActiveChannel(),
                                               false});

        EXPECT_EQ(chosen, testCase.chosen);
        // Holds for all rows: a device that is missing or refused is logged but does not prevent
        // the start.
        EXPECT_TRUE(session.isRunning());
        EXPECT_EQ(session.snapshot()->sourceName, testCase.source.displayName);
        QStringList logged;
        // Only the texts are compared; the severity is left out.
        for (const auto& [type, text] : log.messages()) {
            logged.append(text);
        }
        EXPECT_EQ(logged, testCase.logged);
    }
}

} // namespace audioSourceDiagnosticsSessionTests
} // namespace
} // namespace velmora
