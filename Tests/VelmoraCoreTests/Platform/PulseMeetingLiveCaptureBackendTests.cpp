/*
 * Tests the live meeting capture at three depths: with a scripted sample source, with the real
 * backend on test devices, and with a private server whose microphone runs at two rates. In each a
 * request starts the capture, buffers go to one file per track and to the level meter, and a stop
 * closes the files. A capture that breaks down by itself reports through the stop notifier
 * instead, with exactly one notice. Levels and notices may lag behind a delivery, so the tests run
 * the event loop until they appear, while files can be read as soon as a stop returns.
 */
#include "LiveMeetingSounds.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/PrivatePulseServer.h"
#include "Support/PulseTestDevices.h"
#include "Support/PulseTestSource.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackendNotification.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureError.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveSampleSource.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

namespace velmora {
namespace {
namespace pulseMeetingLiveCaptureBackendTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::PulseTestDevices;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;

const QString logCategory = QStringLiteral("com.dantrel.MeetingLiveCapture");

// Compares the whole text of a message, wherever it stands in the log, so other lines may come
// before or after it.
bool wasLogged(const LogCapture& log, const QString& line) {
    for (const auto& message : log.messages()) {
        if (message.second == line) {
            return true;
        }
    }
    return false;
}

// An absent level matches nothing, not even silence. The small tolerance is for levels computed in
// floats, such as the root of a mean of 0.1 squared, which need not come out as exactly 0.1.
bool isLevel(const std::optional<MeetingLiveSourceLevel>& level, MeetingLiveSourceLevel expected) {
    return level && std::abs(level->rms - expected.rms) < 1e-6F &&
           std::abs(level->peak - expected.peak) < 1e-6F;
}

// Each sample is 0.25, so only the amount and the format matter. Frames count once per channel:
// 480 frames in stereo make 960 samples.
MeetingLiveAudioBuffer tone(MeetingLiveAudioFormat format, std::size_t frames) {
    return {.format = format,
            .interleavedSamples = std::vector<float>(frames * format.channelCount, 0.25F)};
}

// Both sources of a capture, fed by the test: what it delivers reaches the
// backend as a sound server's thread would hand it over.
class ScriptedSampleSource final : public MeetingLiveSampleSource {
public:
    // Shared by the test and the source, because the backend owns the source and may destroy it
    // while the test still wants the counts. The lock covers the handlers and counters, which the
    // delivering threads and the backend both touch. A set samples handler means that the source
    // is running.
    struct Script {
        std::mutex lock;
        SamplesHandler samples;
        StopHandler stopped;
        int starts = 0;
        int stops = 0;
        std::optional<QString> refusal;
        // Where the backend appended the last buffer it received.
        std::thread::id deliveringThread;
    };

    explicit ScriptedSampleSource(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    void start(SamplesHandler samples, StopHandler stopped) override {
        const std::scoped_lock lock(script_->lock);
        // Refusing comes before anything is stored, so a refused start is not counted and leaves
        // no handler behind to deliver to.
        if (script_->refusal) {
            throw PulseMeetingLiveCaptureError::failedToAddOutput(*script_->refusal);
        }
        ++script_->starts;
        script_->samples = std::move(samples);
        script_->stopped = std::move(stopped);
    }
    void stop() override {
        // Deliveries hold the same lock while they call a handler. Stopping thus waits for a
        // buffer on its way in, and none follows once this has returned.
        const std::scoped_lock lock(script_->lock);
        // Counts only the stop of a running source, so a repeated stop does not raise the number
        // the tests compare with 1.
        if (script_->samples) {
            ++script_->stops;
        }
        script_->samples = nullptr;
        script_->stopped = nullptr;
    }

private:
    std::shared_ptr<Script> script_;
};

class PulseMeetingLiveCaptureBackendTest : public testing::Test {
protected:
    void SetUp() override {
        // Connected without a context object, so the lambda runs directly in the thread that emits
        // the signal.
        QObject::connect(&notifier_, &MeetingLiveCaptureStopNotifier::didStopUnexpectedly,
                         [this](const QVariantMap& userInfo) { notices_.append(userInfo); });
    }

    // Builds the backend around a factory that makes a new source for each capture, all of them on
    // the same script. The factory refers to this fixture, so the backend must not outlive the
    // test body.
    std::shared_ptr<PulseMeetingLiveCaptureBackend> backend() {
        return PulseMeetingLiveCaptureBackend::make(
            [this](const MeetingLiveCaptureRequest& request)
                -> std::unique_ptr<MeetingLiveSampleSource> {
                // Noted before the failure is thrown, so requests_ counts each time the backend
                // got as far as asking for a source, whether or not it received one.
                requests_.push_back(request);
                if (factoryFailure_) {
                    std::rethrow_exception(factoryFailure_);
                }
                return std::make_unique<ScriptedSampleSource>(script_);
            },
            notifier_);
    }

    // Each call gives a new meeting ID but the same two file paths, so a test that needs the ID
    // later has to keep the request it started with.
    MeetingLiveCaptureRequest request() const {
        return {.meetingID = QUuid::createUuid(),
                .title = QStringLiteral("Weekly sync"),
                .microphoneAssetURL = microphoneFile(),
                .systemAudioAssetURL = systemAudioFile(),
                .startedAt = QDateTime::currentDateTimeUtc(),
                .microphoneConfiguration = {},
                .systemAudioConfiguration = {}};
    }
    fs::path microphoneFile() const { return fs::path(folder_.path().toStdString()) / "mic.wav"; }
    fs::path systemAudioFile() const {
        return fs::path(folder_.path().toStdString()) / "system.wav";
    }

    // From a thread of its own, as the sound server delivers.
    void deliver(MeetingLiveCaptureTrack track, MeetingLiveAudioBuffer buffer) {
        // Joined before returning, so deliveries come one at a time and in the order of the calls.
        // The lock is held during the handler; a backend that stopped the source from inside it,
        // on this thread, would wait for itself. A buffer that comes after the stop is dropped.
        std::thread server([&] {
            const std::scoped_lock lock(script_->lock);
            if (script_->samples) {
                script_->samples(track, std::move(buffer));
            }
        });
        server.join();
    }
    void reportStop(const QString& reason) {
        std::thread server([&] {
            const std::scoped_lock lock(script_->lock);
            if (script_->stopped) {
                script_->stopped(reason);
            }
        });
        server.join();
    }
    // Also true before the first start, since no handler is set then either.
    bool sourceStopped() {
        const std::scoped_lock lock(script_->lock);
        return !script_->samples;
    }

    QTemporaryDir folder_;
    MeetingLiveCaptureStopNotifier notifier_;
    QList<QVariantMap> notices_;
    std::shared_ptr<ScriptedSampleSource::Script> script_ =
        std::make_shared<ScriptedSampleSource::Script>();
    std::vector<MeetingLiveCaptureRequest> requests_;
    std::exception_ptr factoryFailure_;
};

TEST_F(PulseMeetingLiveCaptureBackendTest, WritesEachTrackToItsFileAndStopReturnsWithBothClosed) {
    const auto capture = backend();
    EXPECT_TRUE(capture->availability().isAvailable());
    EXPECT_EQ(capture->sampleQueueLabel(), "com.velmora.meetings.liveCapture.samples");
    const MeetingLiveCaptureRequest started = request();
    const LogCapture log(logCategory);

    // The source is scripted, so when this returns nothing has been delivered yet, and the files
    // will hold exactly what the loop below sends.
    runTask(capture->startCapture(started));
    ASSERT_EQ(requests_.size(), 1U);
    EXPECT_EQ(requests_[0], started);
    for (int buffer = 0; buffer < 50; ++buffer) {
        // The tracks differ in rate and channels on purpose, so that a mix-up shows in the files.
        // Each buffer is 10 ms long: 50 of them make 22050 microphone samples and, with both
        // channels counted, 48000 for the system audio.
        deliver(MeetingLiveCaptureTrack::microphone, tone({44100, 1}, 441));
        deliver(MeetingLiveCaptureTrack::systemAudio, tone({48000, 2}, 480));
    }
    runTask(capture->stopCapture());

    // Every buffer delivered before the stop is in the files, which are
    // complete when the stop returns.
    const test::Recording microphone = test::readRecording(microphoneFile());
    EXPECT_EQ(microphone.sampleRate, 44100);
    EXPECT_EQ(microphone.channelCount, 1);
    EXPECT_EQ(microphone.samples.size(), 50U * 441U);
    const test::Recording systemAudio = test::readRecording(systemAudioFile());
    EXPECT_EQ(systemAudio.sampleRate, 48000);
    EXPECT_EQ(systemAudio.channelCount, 2);
    EXPECT_EQ(systemAudio.samples.size(), 50U * 480U * 2U);
    EXPECT_EQ(script_->stops, 1);
    EXPECT_TRUE(notices_.isEmpty());

    // Checked before the first and last messages are read, which must not be done on an empty
    // list. The meeting ID is logged in capitals and without braces.
    ASSERT_GE(log.messages().size(), 2);
    EXPECT_EQ(log.messages().first().second,
              QStringLiteral("Started live meeting capture for %1")
                  .arg(started.meetingID.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(log.messages().last().second, "Stopped live meeting capture");

    // Nothing runs now: stopping again does nothing and says nothing.
    const LogCapture idleLog(logCategory);
    runTask(capture->stopCapture());
    EXPECT_EQ(script_->stops, 1);
    EXPECT_TRUE(idleLog.messages().isEmpty());
}

TEST_F(PulseMeetingLiveCaptureBackendTest, SecondStartIsRefusedAndLeavesTheFirstRunning) {
    const auto capture = backend();
    runTask(capture->startCapture(request()));
    try {
        runTask(capture->startCapture(request()));
        ADD_FAILURE() << "a second capture started";
    } catch (const PulseMeetingLiveCaptureError& error) {
        EXPECT_EQ(error.message(), "A live meeting is already recording.");
    }
    // One request means that the second start was turned down before a source was asked for. The
    // buffer that follows must still reach the first capture's file.
    EXPECT_EQ(requests_.size(), 1U);
    deliver(MeetingLiveCaptureTrack::microphone, tone({48000, 1}, 480));
    runTask(capture->stopCapture());
    EXPECT_EQ(test::readRecording(microphoneFile()).samples.size(), 480U);
}

TEST_F(PulseMeetingLiveCaptureBackendTest, RefusedStartLeavesNothingAndAllowsAnotherStart) {
    const auto capture = backend();
    // The two cases fail at different depths: in the first the factory throws and no source
    // exists, in the second the source exists but its start throws.
    struct Case {
        const char* name;
        std::exception_ptr factoryFailure;
        std::optional<QString> refusal;
        QString message;
    };
    const std::vector<Case> cases = {
        {"no default output to monitor",
         std::make_exception_ptr(PulseMeetingLiveCaptureError::noShareableDisplay()), std::nullopt,
         "Dantrel couldn't find a display to anchor live meeting audio capture."},
        {"a source refuses to record", nullptr, QStringLiteral("No such entity"),
         "Dantrel couldn't attach the live meeting audio outputs: No such entity"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // Both fields are set in each round, so the failure of one case does not carry over into
        // the next.
        factoryFailure_ = example.factoryFailure;
        script_->refusal = example.refusal;
        try {
            runTask(capture->startCapture(request()));
            ADD_FAILURE() << "the capture started";
        } catch (const PulseMeetingLiveCaptureError& error) {
            EXPECT_EQ(error.message(), example.message);
        }
        EXPECT_FALSE(fs::exists(microphoneFile()));
        EXPECT_FALSE(fs::exists(systemAudioFile()));
    }
    // With both failures cleared the same backend has to start. The count of 1 covers this start
    // alone, since the refused ones threw before counting.
    factoryFailure_ = nullptr;
    script_->refusal.reset();
    runTask(capture->startCapture(request()));
    runTask(capture->stopCapture());
    EXPECT_EQ(script_->starts, 1);
}

TEST_F(PulseMeetingLiveCaptureBackendTest, FailingAppendsStopTheCaptureWithOneNotice) {
    const auto capture = backend();
    const MeetingLiveCaptureRequest started = request();
    runTask(capture->startCapture(started));
    const LogCapture log(logCategory);

    // The first buffer settles the format of the file, 48 kHz mono; the 44.1 kHz buffers below no
    // longer fit it.
    deliver(MeetingLiveCaptureTrack::microphone, tone({48000, 1}, 4800));
    // Two buffers in another format: both appends fail.
    deliver(MeetingLiveCaptureTrack::microphone, tone({44100, 1}, 441));
    deliver(MeetingLiveCaptureTrack::microphone, tone({44100, 1}, 441));

    // Only the notice is waited for, so the check after it requires that the source has already
    // been stopped by the time the notice is seen.
    ASSERT_TRUE(runEventLoopUntil([&] { return !notices_.isEmpty(); }, 30s));
    EXPECT_TRUE(sourceStopped());
    const QString message = QStringLiteral(
        "Dantrel couldn't normalize live meeting audio into a stable recording format. The live "
        "source format changed mid-capture.");
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_EQ(notices_[0].value(MeetingLiveCaptureBackendNotification::meetingID).value<QUuid>(),
              started.meetingID);
    EXPECT_EQ(notices_[0].value(MeetingLiveCaptureBackendNotification::errorMessage).toString(),
              message);
    EXPECT_TRUE(wasLogged(log, QStringLiteral("Live meeting audio write failed: ") + message));

    // Cleaned up: what was written stays, the capture is over, a new one can
    // start.
    EXPECT_EQ(test::readRecording(microphoneFile()).samples.size(), 4800U);
    // The broken capture has already stopped its source, so this stop must not reach it a second
    // time.
    runTask(capture->stopCapture());
    EXPECT_EQ(script_->stops, 1);
    // The condition is never true, so this simply runs the event loop for 100 ms and gives a wrong
    // second notice time to arrive.
    runEventLoopUntil([] { return false; }, 100ms);
    EXPECT_EQ(notices_.size(), 1);
    runTask(capture->startCapture(request()));
    runTask(capture->stopCapture());
}

TEST_F(PulseMeetingLiveCaptureBackendTest, SourceThatStopsByItselfEndsTheCaptureWithOneNotice) {
    const auto capture = backend();
    const MeetingLiveCaptureRequest started = request();
    runTask(capture->startCapture(started));
    deliver(MeetingLiveCaptureTrack::systemAudio, tone({48000, 2}, 480));
    const LogCapture log(logCategory);

    // Both streams of the source report the loss.
    reportStop(QStringLiteral("The microphone went away."));
    reportStop(QStringLiteral("The server went away."));

    ASSERT_TRUE(runEventLoopUntil([&] { return !notices_.isEmpty() && sourceStopped(); }));
    runEventLoopUntil([] { return false; }, 100ms);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_EQ(notices_[0].value(MeetingLiveCaptureBackendNotification::errorMessage).toString(),
              "The microphone went away.");
    EXPECT_TRUE(wasLogged(
        log,
        QStringLiteral("Live meeting stream stopped unexpectedly: The microphone went away.")));
    EXPECT_EQ(test::readRecording(systemAudioFile()).samples.size(), 960U);
    // No microphone buffer was delivered, and a track's file is made only with its first buffer.
    EXPECT_FALSE(fs::exists(microphoneFile()));
}

TEST_F(PulseMeetingLiveCaptureBackendTest, LevelsFollowEachTrackUntilTheCaptureEnds) {
    const auto capture = backend();
    // No capture means no levels at all, which differs from the silence expected below, where both
    // levels are present and zero.
    EXPECT_EQ(capture->levels(), MeetingLiveCaptureLevels{});
    runTask(capture->startCapture(request()));
    // Both sources are there from the start, silent until they deliver.
    const MeetingLiveCaptureLevels silence{.microphone = MeetingLiveSourceLevel{},
                                           .systemAudio = MeetingLiveSourceLevel{}};
    EXPECT_EQ(capture->levels(), silence);

    // Over every sample of the block, a negative one included.
    deliver(MeetingLiveCaptureTrack::systemAudio,
            {.format = {48000, 2}, .interleavedSamples = {0.5F, -1.0F, 0.5F, 0.0F}});
    // The squares 0.25, 1, 0.25 and 0 add up to 1.5, and over four samples that is 0.375. The peak
    // is the size of -1.0, so a meter that ignored the sign would read 0.5 here.
    const MeetingLiveSourceLevel loud{.rms = std::sqrt(0.375F), .peak = 1.0F};
    ASSERT_TRUE(runEventLoopUntil([&] { return isLevel(capture->levels().systemAudio, loud); }));
    EXPECT_EQ(capture->levels().microphone, MeetingLiveSourceLevel{});

    // The last 50 ms count, and an empty block changes nothing.
    deliver(MeetingLiveCaptureTrack::microphone,
            {.format = {48000, 1}, .interleavedSamples = {0.5F, 0.5F}});
    // 2400 frames at 48 kHz are exactly 50 ms, enough to push the loud block out of the window;
    // rms and peak then both fall to 0.1. The two microphone samples must read 0.5, so a window
    // that is not yet full must not be padded with silence.
    MeetingLiveAudioBuffer quieter{.format = {48000, 2}, .interleavedSamples = {}};
    for (int frame = 0; frame < 2400; ++frame) {
        quieter.interleavedSamples.insert(quieter.interleavedSamples.end(), {0.1F, -0.1F});
    }
    deliver(MeetingLiveCaptureTrack::systemAudio, quieter);
    deliver(MeetingLiveCaptureTrack::systemAudio, {.format = {48000, 2}, .interleavedSamples = {}});
    ASSERT_TRUE(runEventLoopUntil([&] {
        const MeetingLiveCaptureLevels levels = capture->levels();
        return isLevel(levels.microphone, {.rms = 0.5F, .peak = 0.5F}) &&
               isLevel(levels.systemAudio, {.rms = 0.1F, .peak = 0.1F});
    }));

    runTask(capture->stopCapture());
    EXPECT_EQ(capture->levels(), MeetingLiveCaptureLevels{});

    // A capture that breaks down by itself reads nothing once cleaned up, and
    // the next one starts from silence.
    runTask(capture->startCapture(request()));
    EXPECT_EQ(capture->levels(), silence);
    deliver(MeetingLiveCaptureTrack::microphone, tone({48000, 1}, 480));
    reportStop(QStringLiteral("The server went away."));
    // Like the source's stop, the clearing of the levels has to be done by the time the notice is
    // seen, since the check below does not wait.
    ASSERT_TRUE(runEventLoopUntil([&] { return !notices_.isEmpty(); }));
    EXPECT_EQ(capture->levels(), MeetingLiveCaptureLevels{});
}

// The real backend on the sound server: a private output made the default
// for the system audio and a private microphone named by the meeting's
// microphone configuration.
class PulseMeetingLiveCaptureRecordingTest : public testing::Test {
protected:
    void SetUp() override {
        // With receiver_ as context the lambda runs in that object's thread. A notice emitted on
        // another thread is queued and arrives only while the event loop runs.
        QObject::connect(&notifier_, &MeetingLiveCaptureStopNotifier::didStopUnexpectedly,
                         &receiver_,
                         [this](const QVariantMap& userInfo) { notices_.append(userInfo); });
    }

    MeetingLiveCaptureRequest request() const {
        AudioSourceConfiguration microphone;
        AudioSourceIdentity identity;
        // The backend finds the microphone by this field, which here holds the sound server's name
        // for the source. Tests that want another microphone overwrite it.
        identity.avCaptureUniqueID = microphoneDevices_.microphoneName();
        identity.displayName = QStringLiteral("Dantrel_Test_Microphone");
        microphone.source = identity;
        return {.meetingID = QUuid::createUuid(),
                .title = QStringLiteral("Weekly sync"),
                .microphoneAssetURL = file("mic.wav"),
                .systemAudioAssetURL = file("system.wav"),
                .startedAt = QDateTime::currentDateTimeUtc(),
                .microphoneConfiguration = microphone,
                .systemAudioConfiguration = {}};
    }
    fs::path file(const char* name) const { return fs::path(folder_.path().toStdString()) / name; }

    QTemporaryDir folder_;
    PulseTestDevices systemDevices_;
    PulseTestDevices microphoneDevices_;
    // Declared after the devices because it needs their sink name, and so destroyed before them,
    // while that sink still exists.
    test::ScopedDefaultSink defaultSink_{systemDevices_.sinkName()};
    MeetingLiveCaptureStopNotifier notifier_;
    QObject receiver_;
    QList<QVariantMap> notices_;
};

TEST_F(PulseMeetingLiveCaptureRecordingTest, RecordsTheDefaultOutputAndTheChosenMicrophone) {
    const QString low = test::writeToneFile(folder_.path(), 440, 0.8);
    const QString high = test::writeToneFile(folder_.path(), 880, 0.8);
    const auto capture = PulseMeetingLiveCaptureBackend::make(notifier_);

    runTask(capture->startCapture(request()));
    // Each source gets a pitch of its own, 440 Hz on the output and 880 Hz at the microphone. Each
    // track must hold ten times more of its own pitch than of the other, which fails if the tracks
    // are swapped or mixed.
    systemDevices_.play(low);
    microphoneDevices_.play(high);
    runTask(capture->stopCapture());

    const test::Recording systemAudio = test::readRecording(file("system.wav"));
    EXPECT_EQ(systemAudio.sampleRate, 48000);
    EXPECT_EQ(systemAudio.channelCount, 2);
    EXPECT_GT(test::tonePower(systemAudio.samples, 2, 48000, 440),
              10 * test::tonePower(systemAudio.samples, 2, 48000, 880));
    // The test microphone hears a 16 kHz mono output.
    const test::Recording microphone = test::readRecording(file("mic.wav"));
    EXPECT_EQ(microphone.sampleRate, 16000);
    EXPECT_EQ(microphone.channelCount, 1);
    EXPECT_GT(test::tonePower(microphone.samples, 1, 16000, 880),
              10 * test::tonePower(microphone.samples, 1, 16000, 440));
    EXPECT_TRUE(notices_.isEmpty());
}

TEST_F(PulseMeetingLiveCaptureRecordingTest, LevelsFollowWhatEachSourceHears) {
    // A microphone that always plays a tone; nothing plays on the output yet.
    const std::unique_ptr<dantrel::test::PulseTestSource> sine =
        dantrel::test::PulseTestSource::sine(440);
    MeetingLiveCaptureRequest started = request();
    started.microphoneConfiguration.source->avCaptureUniqueID = sine->name();
    const auto capture = PulseMeetingLiveCaptureBackend::make(notifier_);
    runTask(capture->startCapture(started));

    // The threshold lies well above the 0.01 that the idle output has to stay under, so faint
    // noise does not count as sound.
    const auto isSounding = [](const std::optional<MeetingLiveSourceLevel>& level) {
        return level && level->peak > 0.1F;
    };
    ASSERT_TRUE(runEventLoopUntil([&] { return isSounding(capture->levels().microphone); }));
    // One copy serves the checks below, so rms and peak come from the same look; calling levels()
    // again could mix two moments.
    const MeetingLiveCaptureLevels hearingTheMicrophone = capture->levels();
    // A sine's RMS is its peak over the square root of two.
    const MeetingLiveSourceLevel microphone = hearingTheMicrophone.microphone.value();
    EXPECT_NEAR(microphone.rms / microphone.peak, 0.707, 0.08);
    ASSERT_TRUE(hearingTheMicrophone.systemAudio.has_value());
    EXPECT_LT(hearingTheMicrophone.systemAudio->peak, 0.01F);

    // Something plays on the output: the system audio's level rises with it.
    const QString played = test::writeToneFile(folder_.path(), 880, 3);
    // Played from a second thread, so that this one can go on running the event loop and reading
    // the meter while the tone sounds.
    std::thread player([&] { systemDevices_.play(played); });
    const bool heard =
        runEventLoopUntil([&] { return isSounding(capture->levels().systemAudio); }, 20s);
    // The result is kept and checked only after the join. A fatal assertion before it would leave
    // the test with the thread still joinable, and destroying such a thread ends the whole
    // program.
    player.join();
    EXPECT_TRUE(heard);
    EXPECT_TRUE(isSounding(capture->levels().microphone));

    runTask(capture->stopCapture());
    EXPECT_EQ(capture->levels(), MeetingLiveCaptureLevels{});
    EXPECT_TRUE(notices_.isEmpty());
}

TEST_F(PulseMeetingLiveCaptureRecordingTest, UnknownMicrophoneIsRefusedWithTheServersWords) {
    const auto capture = PulseMeetingLiveCaptureBackend::make(notifier_);
    MeetingLiveCaptureRequest refused = request();
    refused.microphoneConfiguration.source->avCaptureUniqueID =
        QStringLiteral("dantrel_no_such_mic");
    try {
        runTask(capture->startCapture(refused));
        ADD_FAILURE() << "the capture started";
    } catch (const PulseMeetingLiveCaptureError& error) {
        EXPECT_EQ(error.errorCase(), PulseMeetingLiveCaptureError::Case::failedToAddOutput);
        EXPECT_EQ(error.message(),
                  "Dantrel couldn't attach the live meeting audio outputs: No such entity");
    }
    // The same backend must accept a valid request afterwards, so the refused start may not leave
    // it marked as recording.
    runTask(capture->startCapture(request()));
    runTask(capture->stopCapture());
}

TEST_F(PulseMeetingLiveCaptureRecordingTest, MicrophoneUnloadedMidCaptureStopsWithOneNotice) {
    const QString low = test::writeToneFile(folder_.path(), 440, 0.5);
    const auto capture = PulseMeetingLiveCaptureBackend::make(notifier_);
    const MeetingLiveCaptureRequest started = request();
    runTask(capture->startCapture(started));
    // A file is made with the first buffer of its track; a busy sound server
    // may take a while before it delivers one.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return fs::exists(file("mic.wav")) && fs::exists(file("system.wav")); }, 30s));
    microphoneDevices_.play(low);

    // The source vanishes while its stream is open. The notice has to name the lost microphone,
    // and its meeting ID has to be that of the running capture.
    microphoneDevices_.unplug();

    ASSERT_TRUE(runEventLoopUntil([&] { return !notices_.isEmpty(); }, 30s));
    runEventLoopUntil([] { return false; }, 200ms);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_EQ(notices_[0].value(MeetingLiveCaptureBackendNotification::meetingID).value<QUuid>(),
              started.meetingID);
    EXPECT_TRUE(notices_[0]
                    .value(MeetingLiveCaptureBackendNotification::errorMessage)
                    .toString()
                    .contains(microphoneDevices_.microphoneName()));
    // Both files were closed by the backend itself and read.
    EXPECT_GT(test::readRecording(file("mic.wav")).samples.size(), 0U);
    // Read before stopCapture() is called, so the files have to be complete through the breakdown
    // alone. The stop that follows then finds the capture already over.
    EXPECT_GT(test::readRecording(file("system.wav")).samples.size(), 0U);
    runTask(capture->stopCapture());
}

// The microphone's meter against its saved track, on a sound server of the
// test's own whose microphone is a resampled copy of a steady tone, as a USB
// microphone at 44.1 kHz or 48 kHz delivers it: blocks of any size.
TEST(PulseMeetingLiveCaptureMeterTest, MicrophoneMeterReadsTheSavedTracksLevelAtEveryRate) {
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        // A new server for each rate, declared before the variable that points at it, so the old
        // address is back before the server goes.
        dantrel::test::PrivatePulseServer server;
        ASSERT_TRUE(server.isRunning());
        const dantrel::test::ScopedEnvironmentVariable address("PULSE_SERVER",
                                                               server.serverAddress().toUtf8());
        const QString microphoneName = QStringLiteral("resampled_microphone");
        QProcess load;
        // The new source takes its sound from the server's own microphone and offers it at the
        // rate under test, in mono. The address is passed with -s, so the command does not depend
        // on the environment.
        load.start(QStringLiteral("pactl"),
                   {QStringLiteral("-s"), server.serverAddress(), QStringLiteral("load-module"),
                    QStringLiteral("module-remap-source"),
                    QStringLiteral("source_name=") + microphoneName,
                    QStringLiteral("master=") + dantrel::test::PrivatePulseServer::microphoneName(),
                    QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=1")});
        ASSERT_TRUE(load.waitForFinished(int(dantrel::test::loadScaled(10s).count())));
        ASSERT_EQ(load.exitCode(), 0) << load.readAllStandardError().toStdString();

        QTemporaryDir folder;
        const fs::path microphoneFile = fs::path(folder.path().toStdString()) / "mic.wav";
        AudioSourceIdentity identity;
        identity.avCaptureUniqueID = microphoneName;
        AudioSourceConfiguration microphone;
        microphone.source = identity;
        MeetingLiveCaptureStopNotifier notifier;
        const auto capture = PulseMeetingLiveCaptureBackend::make(notifier);
        runTask(capture->startCapture(
            {.meetingID = QUuid::createUuid(),
             .title = QStringLiteral("Weekly sync"),
             .microphoneAssetURL = microphoneFile,
             .systemAudioAssetURL = fs::path(folder.path().toStdString()) / "system.wav",
             .startedAt = QDateTime::currentDateTimeUtc(),
             .microphoneConfiguration = microphone,
             .systemAudioConfiguration = {}}));

        // What the meter shows at each look, from the first block on, for a
        // few hundred looks: the blocks in between come in all sizes.
        std::vector<MeetingLiveSourceLevel> readings;
        const bool read = runEventLoopUntil(
            [&] {
                // Readings begin with the first peak above 0, which skips the silence before any
                // sound. After that each look is kept, quiet ones too, so that a meter dropping to
                // zero between blocks is caught.
                const std::optional<MeetingLiveSourceLevel> level = capture->levels().microphone;
                if (level && (!readings.empty() || level->peak > 0)) {
                    readings.push_back(*level);
                }
                return readings.size() >= 300;
            },
            30s);
        // Stopped before the result is asserted, so the capture is ended even when too few
        // readings came in time.
        runTask(capture->stopCapture());
        ASSERT_TRUE(read) << readings.size() << " readings";

        const test::Recording saved = test::readRecording(microphoneFile);
        ASSERT_EQ(saved.sampleRate, rate);
        // The tone is steady, so the level of the whole mono track is also what any short window
        // of it should read.
        const MeetingLiveSourceLevel savedLevel = MeetingLiveLevelWindow::measure(saved.samples);
        // A silent track would let a meter stuck at zero pass, so the recording must hold real
        // sound before the two are compared.
        ASSERT_GT(savedLevel.rms, 0.05F);
        // Past the first blocks (a tenth of a second or more in), every look
        // reads the saved track's level.
        const auto isOff = [&](const MeetingLiveSourceLevel& level) {
            // Off means more than a tenth away from the saved value, in rms or in peak: with a
            // saved rms of 0.5, readings from 0.45 to 0.55 pass.
            return std::abs(level.rms - savedLevel.rms) > 0.1F * savedLevel.rms ||
                   std::abs(level.peak - savedLevel.peak) > 0.1F * savedLevel.peak;
        };
        // The first 50 looks are left out while the window fills. At least 300 were asserted
        // above, so the iterator stays in range and 250 or more are judged.
        const auto first = readings.begin() + 50;
        const auto off = std::find_if(first, readings.end(), isOff);
        // The message is put together only when the check fails. In that case off points at a real
        // reading, so it can be dereferenced there.
        EXPECT_EQ(off, readings.end())
            << std::count_if(first, readings.end(), isOff) << " of " << readings.end() - first
            << " looks off the saved level (rms " << savedLevel.rms << ", peak " << savedLevel.peak
            << "), the first at rms " << off->rms << ", peak " << off->peak;
    }
}

} // namespace pulseMeetingLiveCaptureBackendTests
} // namespace
} // namespace velmora
