/*
 * Drives AudioCaptureManager through whole captures on scripted hardware, a manual clock and a
 * temporary settings file, then checks the WAV takes, callbacks, log lines and errors that come
 * out. Buffers enter through hardware_, pass the manager's write queue, and show up again as file
 * samples and as entries in a mutex-guarded log, while failures arrive through the event loop. A
 * generation number moves on with each start and each stop, and the tests use it to tell which
 * capture a callback belongs to. Because the work is spread over queues, a test drains the write
 * queue or runs the event loop before it looks at such results. Recording limits and silence are
 * timed by the manual clock, so they move only when a test advances it.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"
#include "VelmoraCore/Support/Process/ProcessExitRescue.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"
#include "VelmoraCoreTests/Audio/Files/ScriptedInputHardware.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <future>
#include <mutex>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ManualClock;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using test::ScriptedInputHardware;
using Keys = AppPreferencesKeys;

const QString logCategory = QStringLiteral("com.dantrel.AudioCapture");
constexpr double inputRate = 48000;
constexpr int bufferFrames = 512;
// 512 / 48000 s is 10.6667 ms, rounded up to a whole microsecond. Loops that advance the clock by
// this amount therefore run ahead of the audio by a third of a microsecond per buffer, far too
// little to shift an expected count.
constexpr auto bufferDuration = std::chrono::microseconds(10'667); // 512 frames at 48 kHz

// The domain text matters as much as the code: start failures in the PulseAudio domain lead to a
// second attempt on the default input, whereas the ALSA error thrown in a later test does not.
const PlatformError cannotOpen(QStringLiteral("PulseAudio"), 5, QStringLiteral("No such entity"));

// What the manager's callbacks received, from whichever thread they ran on.
class CallbackLog {
public:
    struct Level {
        float level = 0;
        std::vector<float> levels;
        quint64 generation = 0;
    };

    void addLevel(float level, const std::vector<float>& levels, quint64 generation) {
        const std::lock_guard lock(mutex_);
        levels_.push_back({level, levels, generation});
    }
    void addStreamed(const std::vector<float>& samples) {
        const std::lock_guard lock(mutex_);
        streamed_.insert(streamed_.end(), samples.begin(), samples.end());
    }
    void addSilence(quint64 generation) {
        const std::lock_guard lock(mutex_);
        silences_.push_back(generation);
    }
    // The getters return copies made under the lock, so a test can iterate over a result while
    // callbacks go on appending to the log.
    std::vector<Level> levels() const {
        const std::lock_guard lock(mutex_);
        return levels_;
    }
    std::vector<float> streamed() const {
        const std::lock_guard lock(mutex_);
        return streamed_;
    }
    std::vector<quint64> silences() const {
        const std::lock_guard lock(mutex_);
        return silences_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Level> levels_;
    std::vector<float> streamed_;
    std::vector<quint64> silences_;
};

// One call of the capture error callback, together with a snapshot taken inside that call. Reading
// the file and the input state only after the wait would not show whether they were already
// settled when the failure was announced.
struct ReportedFailure {
    QString message;
    CaptureInterruption::Cause cause = CaptureInterruption::Cause::captureFailed;
    quint64 generation = 0;
    // What was true when the workflow learned of it.
    std::optional<std::size_t> recordedSamples;
    bool inputWasRunning = false;
};

AudioSourceConfiguration
dictationOn(std::optional<quint32> device,
            AudioChannelPolicy policy = AudioChannelPolicy::automaticActiveChannel()) {
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    // Without a device the default source of the configuration stays in place. With one, the uid
    // is built in the same pattern as the entries of devices_, so 91 becomes "source_91" and
    // matches the headset, while the display name "Device 91" matches neither entry.
    if (device) {
        configuration.source =
            AudioSourceIdentity{*device, QStringLiteral("source_%1").arg(*device), std::nullopt,
                                QStringLiteral("Device %1").arg(*device)};
    }
    configuration.channelPolicy = policy;
    return configuration;
}

// Looks in the system's temporary folder and not in folder_, because that is where the manager
// puts its takes. Sorting by name gives a listing that can be compared as a whole.
QStringList recordingsInTemporaryFolder() {
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("velmora_*.wav")}, QDir::Files, QDir::Name);
}

// Owns everything the manager is wired to, and offers helpers to start, stop, feed audio and wait.
// The manager gets raw pointers to some members and lambdas that capture this, so the fixture must
// outlive it.
class AudioCaptureManagerTest : public testing::Test {
protected:
    AudioCaptureManagerTest() {
        // Takes left by earlier runs are deleted first, since some tests compare the complete
        // listing of the folder with the one file they expect, or expect it to be empty.
        for (const QString& stale : recordingsInTemporaryFolder()) {
            QFile::remove(QDir(QDir::tempPath()).filePath(stale));
        }
        // The callbacks share ownership of the log, so a late call from a queue still has
        // somewhere to write. The write queue is the fixture's own, which lets tests wait for it
        // or block it. Devices and the default input are supplied through lambdas that read the
        // members at the time of the call.
        manager_ = std::make_unique<AudioCaptureManager>(
            [log = log_](float level, const std::vector<float>& levels, quint64 generation) {
                log->addLevel(level, levels, generation);
            },
            [log = log_](const std::vector<float>& samples) { log->addStreamed(samples); },
            std::make_shared<SerialDispatchQueue>(QStringLiteral("test.audioCapture.teardown")),
            std::function<void()>(), writeQueue_,
            AudioCaptureManager::Environment{
                .makeEngine = hardware_->makeEngine(),
                .listInputSources = [this] { return devices_; },
                .readDefaultInputDeviceID = [this] { return defaultDevice_; },
                .defaults = defaults_,
                .clock = &clock_,
                .sleepWatcher = nullptr,
                .notificationCenter = &center_,
                .watchHardware = {},
                .exitRescue = &exitRescue_,
            });
        manager_->setSilenceCallback(
            [log = log_](quint64 generation) { log->addSilence(generation); });
        // Samples and input state are read here, inside the callback, to record what a listener
        // would find at that very moment. The vector has no lock, so this relies on the callback
        // running on the test's own thread, which the tests allow by running the event loop.
        manager_->setCaptureErrorCallback(
            [this](const CaptureInterruption& interruption, quint64 generation) {
                failures_.push_back(ReportedFailure{
                    .message = interruption.message,
                    .cause = interruption.cause,
                    .generation = generation,
                    .recordedSamples = recordedSamples(),
                    .inputWasRunning = hardware_->isRunning(),
                });
            });
    }

    // What the latest file holds as a reader sees it; none when it does not
    // open.
    std::optional<std::size_t> recordedSamples() const {
        // Two cases end in nullopt: a file that cannot be read, and no file at all, because
        // value() on an empty optional throws bad_optional_access, which is also a std::exception.
        try {
            return test::readRecording(manager_->lastRecordingURL().value()).samples.size();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // The default argument is an explicit configuration without a device, so start() does not go
    // through the stored preferences. Tests about the stored choice call manager_->startCapture()
    // with no argument instead.
    quint64 start(const AudioSourceConfiguration& configuration = dictationOn(std::nullopt)) {
        return manager_->startCapture(configuration);
    }
    // Stops once the write queue has caught up with what was delivered.
    void stop() {
        // An empty job on a serial queue returns only after the jobs queued before it have run.
        // This must not be used while a test holds the queue blocked, as it would wait forever.
        writeQueue_->sync([] {});
        runTask(manager_->stopCapture());
    }

    // Buffers of a continuing 1 kHz tone, as the sound server would deliver
    // them.
    void deliverTone(int buffers, float amplitude = 0.5F) {
        for (int index = 0; index < buffers; ++index) {
            // The running offset keeps the phase continuous from one buffer to the next and across
            // calls. A 1 kHz cycle is 48 frames, so 512 frames hold 10.67 cycles, and restarting
            // at zero would put a jump at each buffer edge.
            hardware_->deliver(
                test::sineBuffer(inputRate, 1000, {amplitude}, bufferFrames, toneOffset_));
            toneOffset_ += bufferFrames;
        }
    }
    // Buffers at a level of 0.0035, each followed by its duration on the
    // clock, for `duration` in all.
    void deliverQuietFor(ContinuousClock::Duration duration) {
        // Counts in whole buffers and rounds up: 2 s gives 188 buffers, or about 2.005 s on the
        // clock. An amplitude of 0.001 has an RMS of 0.000707, and the level is five times that,
        // hence 0.0035.
        for (ContinuousClock::Duration passed{}; passed < duration; passed += bufferDuration) {
            deliverTone(1, 0.001F);
            clock_.advance(bufferDuration);
        }
    }
    // Lets what the audio threads queued reach the main thread.
    void settle() {
        // The order matters: jobs on the write queue may post events to the main thread, so the
        // queue is drained first and the posted events are processed after that.
        writeQueue_->sync([] {});
        QCoreApplication::processEvents();
    }

    // Declared ahead of the settings store, whose path lies in this folder, and the store in turn
    // precedes the preferences built on it. Members are initialised in this order.
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> defaults_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("settings.json")));
    AppPreferences preferences_{defaults_};
    ManualClock clock_;
    NotificationCenter center_;
    std::shared_ptr<ScriptedInputHardware> hardware_ = std::make_shared<ScriptedInputHardware>();
    // Two inputs, with 73 as the default. Tests use 91 as a chosen device that differs from the
    // default, and other numbers such as 40 or 87 as indexes that name nothing.
    QList<AudioInputSourceDevice> devices_{
        {.id = 73,
         .uid = QStringLiteral("source_73"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("Studio Mic"),
         .inputChannelCount = 1,
         .isDefault = true,
         .isVirtual = false},
        {.id = 91,
         .uid = QStringLiteral("source_91"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("USB Headset"),
         .inputChannelCount = 2,
         .isDefault = false,
         .isVirtual = false},
    };
    std::optional<quint32> defaultDevice_ = 73U;
    std::shared_ptr<CallbackLog> log_ = std::make_shared<CallbackLog>();
    std::shared_ptr<SerialDispatchQueue> writeQueue_ =
        std::make_shared<SerialDispatchQueue>(QStringLiteral("test.audioCapture.write"));
    std::vector<ReportedFailure> failures_;
    // Counts frames at 48 kHz and moves on even for buffers the manager drops, for instance during
    // a pause.
    qint64 toneOffset_ = 0;
    ProcessExitRescue exitRescue_;
    // Comes last so that it is destroyed first, while the clock, notification centre, exit rescue
    // and device list it refers to still exist. A member the manager uses has to be declared above
    // this one.
    std::unique_ptr<AudioCaptureManager> manager_;
};

// Recording

TEST_F(AudioCaptureManagerTest, WritesA16kMonoFloatWavNamedForTheTemporaryFolder) {
    // The seconds in the file name are bracketed by readings taken just before and after the
    // start, so the check holds even when the second changes in between.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const quint64 generation = start();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(manager_->lastRecordingURL());
    const QFileInfo file(QString::fromStdString(manager_->lastRecordingURL()->string()));
    EXPECT_EQ(file.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^velmora_(\\d+)_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                          "[0-9A-F]{4}-[0-9A-F]{12}\\.wav$"))
            .match(file.fileName());
    ASSERT_TRUE(name.hasMatch()) << file.fileName().toStdString();
    EXPECT_GE(name.captured(1).toLongLong(), before);
    EXPECT_LE(name.captured(1).toLongLong(), after);

    deliverTone(94); // about one second
    stop();

    QFile wav(file.absoluteFilePath());
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // 36 bytes cover the RIFF header and a 16-byte format chunk. The fields are read at fixed
    // offsets in little-endian order: format tag at 20, channels at 22, sample rate at 24 and bits
    // per sample at 34.
    const QByteArray header = wav.read(36);
    EXPECT_EQ(header.left(4), "RIFF");
    EXPECT_EQ(header.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 20), 3); // IEEE float
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 22), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 24), 16000U);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 34), 32);

    const test::Recording recording = test::readRecording(file.absoluteFilePath().toStdString());
    EXPECT_EQ(recording.sampleRate, 16000);
    EXPECT_EQ(recording.channelCount, 1);
    // 94 buffers are 48128 frames at 48 kHz, which become about 16043 samples at 16 kHz. The
    // tolerance of 64 samples, or 4 ms, leaves room for what the converter holds back or adds at
    // the ends.
    EXPECT_NEAR(double(recording.samples.size()), 94 * bufferFrames / 3.0, 64);
    // The first 160 samples, 10 ms at 16 kHz, are left out so that the converter's start does not
    // disturb the frequency and RMS measurements.
    const std::span<const float> steady = std::span(recording.samples).subspan(160);
    EXPECT_NEAR(test::toneFrequency(steady, 16000), 1000, 10);
    EXPECT_NEAR(test::rootMeanSquare(steady), 0.5 / std::sqrt(2.0), 0.01);
    // Compared exactly, without a tolerance: the live stream and the file must carry the same
    // converted samples, and a float file stores them without rounding.
    EXPECT_EQ(log_->streamed(), recording.samples);

    const std::vector<CallbackLog::Level> levels = log_->levels();
    // One level for each of the 94 buffers, and a final one from the stop. That last entry resets
    // the meter to zero and already carries the next generation, so it does not count as part of
    // the finished capture.
    ASSERT_EQ(levels.size(), 95U);
    EXPECT_EQ(levels[93].generation, generation);
    EXPECT_FLOAT_EQ(levels[93].level, 1.0F); // 5 x 0.354, capped
    EXPECT_EQ(levels[93].levels.size(), 48U);
    EXPECT_FLOAT_EQ(levels[93].levels.back(), 1.0F);
    EXPECT_EQ(levels[94].level, 0.0F);
    EXPECT_EQ(levels[94].levels, std::vector<float>(48, 0.0F));
    EXPECT_EQ(levels[94].generation, generation + 1);
    EXPECT_FALSE(manager_->isCurrentCaptureGeneration(generation));
    EXPECT_TRUE(manager_->isCurrentCaptureGeneration(generation + 1));
}

// The process ends on the display-loss road while the file is still open:
// the rescue leaves a header that declares everything written so far, and
// beside the take the note that the display closed.
TEST_F(AudioCaptureManagerTest, TheExitRescueCompletesTheHeaderOfTheOpenTake) {
    start();
    deliverTone(94);
    settle();
    ASSERT_FALSE(log_->streamed().empty());
    ASSERT_TRUE(manager_->lastRecordingURL());
    const std::filesystem::path note =
        DictationTakeFile::displayClosedNote(*manager_->lastRecordingURL());
    EXPECT_FALSE(std::filesystem::exists(note));

    // The capture has not been stopped at this point, so the reader below can only see the full
    // sample count if the rescue itself brought the header up to date.
    exitRescue_.run(ProcessExitRescue::Ending::displayClosed);

    EXPECT_EQ(recordedSamples(), log_->streamed().size());
    EXPECT_TRUE(std::filesystem::exists(note));
    stop();
    // The note lies in the system's temporary folder, which the fixture does not clear at the end
    // of a test.
    std::filesystem::remove(note);
}

// What the microphone heard before the stop is the take's, however far
// behind the writer is; the live consumer has already been told the take
// ended.
TEST_F(AudioCaptureManagerTest, BlocksStillQueuedAtAStopGoIntoTheFileButNotToTheStream) {
    start();
    std::promise<void> gate;
    // Blocks the serial queue until the promise is fulfilled, so each buffer delivered next is
    // certain to be waiting when the stop begins. share() turns the move-only future into one that
    // can be copied along with the lambda.
    writeQueue_->async([opened = gate.get_future().share()] { opened.wait(); });
    deliverTone(50); // queued behind the gate
    // The coroutine starts running at the call, so the stop is under way before the gate opens.
    // The stop() helper would hang here, since it first waits for the blocked queue.
    QCoro::Task<> closing = manager_->stopCapture();
    gate.set_value();
    runTask(std::move(closing));

    EXPECT_NEAR(double(recordedSamples().value_or(0)), 50 * bufferFrames / 3.0, 64);
    EXPECT_TRUE(log_->streamed().empty());
}

TEST_F(AudioCaptureManagerTest, ARateChangeMidCaptureGetsAConverterOfItsOwn) {
    start();
    deliverTone(30);
    // These buffers already have the target rate, so their frames pass one for one. The file
    // should hold 30 * 512 / 3 = 5120 samples from the first part and 15360 from the second, 20480
    // in all; keeping the old ratio would give only 10240.
    for (int index = 0; index < 30; ++index) {
        hardware_->deliver(
            test::sineBuffer(16000, 1000, {0.5F}, bufferFrames, index * bufferFrames));
    }
    stop();
    EXPECT_NEAR(double(recordedSamples().value_or(0)), 30 * bufferFrames / 3.0 + 30 * bufferFrames,
                64);
}

TEST_F(AudioCaptureManagerTest, AStartRightAfterAStopFindsThePreviousFileClosed) {
    start();
    deliverTone(50);
    const std::filesystem::path first = *manager_->lastRecordingURL();
    writeQueue_->sync([] {});
    QCoro::Task<> closing = manager_->stopCapture();

    // The second capture starts while the task of the first stop has not yet been awaited. The
    // first take is then read before that task is run to its end, so its full count shows that the
    // new start did not leave it half written.
    start();

    EXPECT_NE(*manager_->lastRecordingURL(), first);
    EXPECT_NEAR(double(test::readRecording(first).samples.size()), 50 * bufferFrames / 3.0, 64);
    runTask(std::move(closing));
}

TEST_F(AudioCaptureManagerTest, APauseLeavesNothingInTheFileAndResumeCarriesOn) {
    start();
    deliverTone(30);
    manager_->pauseCapture();
    EXPECT_FALSE(hardware_->isRunning());
    // Delivered while paused and expected to vanish: 60 of the 90 buffers count, which makes 10240
    // samples.
    deliverTone(30);
    manager_->resumeCapture();
    EXPECT_TRUE(hardware_->isRunning());
    deliverTone(30);
    stop();

    EXPECT_NEAR(double(test::readRecording(*manager_->lastRecordingURL()).samples.size()),
                60 * bufferFrames / 3.0, 64);
    // Nothing to resume once stopped: the input stays closed.
    manager_->resumeCapture();
    EXPECT_FALSE(hardware_->isRunning());
}

TEST_F(AudioCaptureManagerTest, StoppingTwiceOrWithoutACaptureOnlyMovesTheGenerationOn) {
    // A stop with no capture running still counts, taking the generation from 0 to 1. The start
    // makes it 2 and the two stops after it 3 and 4, which is generation + 2.
    stop();
    EXPECT_TRUE(manager_->isCurrentCaptureGeneration(1));
    const quint64 generation = start();
    EXPECT_EQ(generation, 2U);
    stop();
    stop();
    EXPECT_TRUE(manager_->isCurrentCaptureGeneration(generation + 2));
    EXPECT_EQ(log_->levels().back().generation, generation + 2);
    EXPECT_TRUE(manager_->lastRecordingURL()); // a stop keeps the file's name
}

// Maximum duration and silence

TEST_F(AudioCaptureManagerTest, TheMaximumDurationCountsOnlyRecordingTime) {
    defaults_->setNumber(Keys::maxRecordingDuration, 60);
    const quint64 generation = start();

    clock_.advance(20s);
    manager_->pauseCapture();
    clock_.advance(30s);
    manager_->resumeCapture();
    // 20 s before the pause and 39 s after it make 59 s of recording, although 89 s have passed on
    // the clock. The next second reaches the limit of 60, and the hour after it must not bring a
    // second report.
    clock_.advance(39s);
    EXPECT_TRUE(log_->silences().empty());
    clock_.advance(1s);
    EXPECT_EQ(log_->silences(), std::vector<quint64>{generation});
    clock_.advance(1h);
    EXPECT_EQ(log_->silences().size(), 1U);
}

TEST_F(AudioCaptureManagerTest, WithoutALimitNoTimerRuns) {
    for (const std::optional<double> limit :
         {std::optional(0.0), std::optional(-5.0), std::optional<double>()}) {
        // 999 is only a label in the trace for the case where no value is stored.
        SCOPED_TRACE(limit.value_or(999));
        if (limit) {
            defaults_->setNumber(Keys::maxRecordingDuration, *limit);
        } else {
            defaults_->removeObject(Keys::maxRecordingDuration);
        }
        start();
        // Checks the timer itself and not just its effect: zero, a negative number and a missing
        // value all have to leave no alarm behind on the clock.
        EXPECT_EQ(clock_.pendingAlarmCount(), 0U);
        clock_.advance(1h);
        stop();
    }
    EXPECT_TRUE(log_->silences().empty());
}

TEST_F(AudioCaptureManagerTest, ANewCaptureRunsOnItsOwnFullLimit) {
    defaults_->setNumber(Keys::maxRecordingDuration, 10);
    start();
    clock_.advance(6s);
    stop();
    const quint64 second = start();
    // An alarm left over from the first capture, which used 6 of its 10 seconds, would go off 4 s
    // into the second one. Advancing by 9 s would reveal it before the second capture's own limit
    // is due.
    clock_.advance(9s);
    EXPECT_TRUE(log_->silences().empty());
    clock_.advance(1s);
    EXPECT_EQ(log_->silences(), std::vector<quint64>{second});
}

TEST_F(AudioCaptureManagerTest, SilenceStopsFollowTheStoredSettings) {
    // Each case states how many reports 3.2 s of quiet must bring. Reports repeat while the quiet
    // lasts, so a duration of 1 s gives three. The text "1.0" gives one, as with the defaults, and
    // not three. A threshold of 0.001 lies below the level of 0.0035 but above the raw RMS of
    // 0.0007, so it is the scaled level that counts.
    const struct {
        const char* name;
        std::function<void(UserDefaultsStore&)> store;
        std::size_t expectedStops; // in 3.2 s of quiet
    } cases[] = {
        {"defaults", [](UserDefaultsStore&) {}, 1},
        {"a shorter duration",
         [](UserDefaultsStore& defaults) { defaults.setNumber(Keys::silenceDuration, 1.0); }, 3},
        {"a duration stored as text counts as none",
         [](UserDefaultsStore& defaults) {
             defaults.setString(Keys::silenceDuration, QStringLiteral("1.0"));
         },
         1},
        {"a lower threshold hears the quiet input",
         [](UserDefaultsStore& defaults) { defaults.setNumber(Keys::silenceThreshold, 0.001); }, 0},
        {"detection off",
         [](UserDefaultsStore& defaults) { defaults.setBoolean(Keys::silenceAutoStop, false); }, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The store and the log are shared by all cases, so the settings are put back first and
        // only reports added after this point are counted.
        for (const QString& key :
             {QString(Keys::silenceDuration), QString(Keys::silenceThreshold)}) {
            defaults_->removeObject(key);
        }
        defaults_->setBoolean(Keys::silenceAutoStop, true);
        testCase.store(*defaults_);
        const std::size_t before = log_->silences().size();
        const quint64 generation = start();

        deliverQuietFor(3200ms);

        const std::vector<quint64> silences = log_->silences();
        EXPECT_EQ(silences.size() - before, testCase.expectedStops);
        EXPECT_TRUE(std::all_of(silences.begin() + static_cast<std::ptrdiff_t>(before),
                                silences.end(),
                                [&](quint64 stopped) { return stopped == generation; }));
        stop();
    }
}

TEST_F(AudioCaptureManagerTest, SpeechInTheMiddleRestartsTheSilenceTimer) {
    defaults_->setBoolean(Keys::silenceAutoStop, true);
    start();
    deliverQuietFor(2s);
    // A single loud buffer, which takes no time on the clock. The quiet around it adds up to 4 s,
    // more than enough for a report if it were counted as one stretch. Only the further 1.1 s,
    // making about 3.1 s since the tone, brings one.
    deliverTone(1);
    deliverQuietFor(2s);
    EXPECT_TRUE(log_->silences().empty());
    deliverQuietFor(1100ms);
    EXPECT_EQ(log_->silences().size(), 1U);
}

// Start-up and recovery

TEST_F(AudioCaptureManagerTest, AnUnopenableChosenDeviceFallsBackOnceToTheDefault) {
    const LogCapture log(logCategory);
    preferences_.setAudioSourceConfiguration(dictationOn(91), AudioCaptureIntent::dictation);
    // Only device 91 refuses to open, so the retry without a device succeeds. The refused attempt
    // does not appear in startedDevices.
    hardware_->failStart = [](std::optional<quint32> device) {
        if (device == 91U) {
            throw cannotOpen;
        }
    };

    const quint64 generation = manager_->startCapture();

    EXPECT_EQ(generation, 2U); // one for the failed attempt, one for the retry
    EXPECT_EQ(hardware_->startedDevices, std::vector<std::optional<quint32>>{std::nullopt});
    // The failed choice is removed from the preferences and from the older single key alike, so
    // the next start does not run into the same device again.
    EXPECT_FALSE(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation).source);
    EXPECT_FALSE(defaults_->object(Keys::selectedAudioDevice).isValid());
    ASSERT_TRUE(manager_->lastRecordingURL());
    // Exactly one take may exist: the failed attempt must not leave a file of its own beside the
    // one being recorded.
    EXPECT_EQ(
        recordingsInTemporaryFolder(),
        QStringList{
            QFileInfo(QString::fromStdString(manager_->lastRecordingURL()->string())).fileName()});
    QStringList lines;
    for (const auto& [type, text] : log.messages()) {
        if (type == QtCriticalMsg) {
            lines.append(text);
        }
    }
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("Audio engine start failed: No such entity (error "
                                        "domain=PulseAudio code=5)"),
                         QStringLiteral("Cleared stale microphone selection after startup failure"),
                         QStringLiteral("Retrying audio capture startup with system default input "
                                        "device"),
                     }));
}

TEST_F(AudioCaptureManagerTest, WhenTheDefaultFailsTooTheUserIsToldWhatToChoose) {
    hardware_->failStart = [](std::optional<quint32>) {
        throw cannotOpen;
    };

    try {
        start(dictationOn(91));
        FAIL() << "the capture started";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::engineStartFailed);
        // The text is assembled from the device list: the default input is named as the one that
        // failed, and the other entry is offered as the alternative. Changing names in devices_
        // changes this message.
        EXPECT_EQ(error.message(),
                  QStringLiteral("Dantrel already has microphone access and refreshed the audio "
                                 "engine, but Linux still couldn't open the current input device "
                                 "(Studio Mic). Choose another input in Audio Devices or your "
                                 "desktop's sound settings, such as USB Headset, then try "
                                 "again."));
    }
    // One engine for the chosen device and one for the retry, after which the manager gives up.
    // Both attempts move the generation on, yet neither leaves a file or a recording URL.
    EXPECT_EQ(hardware_->enginesMade, 2);
    EXPECT_FALSE(manager_->lastRecordingURL());
    EXPECT_TRUE(recordingsInTemporaryFolder().isEmpty());
    EXPECT_TRUE(manager_->isCurrentCaptureGeneration(2));
}

TEST_F(AudioCaptureManagerTest, ChoosingTheDefaultItselfRetriesWithoutForgettingIt) {
    preferences_.setAudioSourceConfiguration(dictationOn(73), AudioCaptureIntent::dictation);
    // Opening 73 by its index fails while opening the default without an index works. As 73 is
    // itself the default input, the retry goes ahead but the stored choice stays.
    hardware_->failStart = [](std::optional<quint32> device) {
        if (device) {
            throw cannotOpen;
        }
    };
    manager_->startCapture();
    EXPECT_EQ(defaults_->string(Keys::selectedAudioDevice), QStringLiteral("73"));
    EXPECT_EQ(hardware_->startedDevices, std::vector<std::optional<quint32>>{std::nullopt});
}

TEST_F(AudioCaptureManagerTest, FailuresOutsideTheSoundServerAreNotRetried) {
    hardware_->failStart = [](std::optional<quint32>) {
        // The spaces and the line break around the text are there to show that the message is
        // trimmed before it is put in front of the user.
        throw PlatformError(QStringLiteral("ALSA"), -16, QStringLiteral(" Device busy\n"));
    };
    try {
        start(dictationOn(91));
        FAIL() << "the capture started";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Dantrel couldn't start the microphone: Device busy"));
    }
    EXPECT_EQ(hardware_->enginesMade, 1);
}

TEST_F(AudioCaptureManagerTest, ADeviceThatCannotBeChosenLeavesTheDefaultInput) {
    const LogCapture log(logCategory);
    // Selecting the device returns an error status here, while starting the engine works. The
    // capture is thus expected to go on with the default input and leave a log line, without
    // throwing.
    hardware_->setInputDeviceStatus = 5;
    start(dictationOn(91));
    EXPECT_EQ(hardware_->startedDevices, std::vector<std::optional<quint32>>{std::nullopt});
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& message) {
        return message.second ==
               QStringLiteral("Failed to set audio device 91: PulseAudio error 5. Using default.");
    }));
}

TEST_F(AudioCaptureManagerTest, AnInputWithoutFormatIsNoInputDevice) {
    hardware_->format = {0, 0};
    try {
        start();
        FAIL() << "the capture started";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::noInputDevice);
        EXPECT_STREQ(error.what(), "No audio input device available");
    }
    EXPECT_EQ(hardware_->enginesMade, 1);
}

TEST_F(AudioCaptureManagerTest, TheSourceIsFoundByNameWhereverItsIndexMoved) {
    // The uid decides and the index is only a hint. In the second case, following index 73 would
    // record from the Studio Mic instead of the headset; in the third, index 91 exists but belongs
    // to another uid, so the default is used.
    const struct {
        const char* name;
        AudioSourceIdentity source;
        std::optional<quint32> recordedFrom;
        QStringList logged;
    } cases[] = {
        {"stored under an index that names nothing now",
         {40, QStringLiteral("source_91"), std::nullopt, QStringLiteral("USB Headset")},
         91U,
         {}},
        {"stored under the index another input has now",
         {73, QStringLiteral("source_91"), std::nullopt, QStringLiteral("USB Headset")},
         91U,
         {}},
        {"not present, though its index is",
         {91, QStringLiteral("source_12"), std::nullopt, QStringLiteral("Desk Mic")},
         std::nullopt,
         {QStringLiteral("Audio device \"Desk Mic\" is not present. Using default.")}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hardware_->startedDevices.clear();
        AudioSourceConfiguration configuration = dictationOn(std::nullopt);
        configuration.source = testCase.source;
        preferences_.setAudioSourceConfiguration(configuration, AudioCaptureIntent::dictation);
        const LogCapture log(logCategory);

        manager_->startCapture();
        stop();

        EXPECT_EQ(hardware_->startedDevices,
                  std::vector<std::optional<quint32>>{testCase.recordedFrom});
        QStringList critical;
        for (const auto& [type, text] : log.messages()) {
            if (type == QtCriticalMsg) {
                critical.append(text);
            }
        }
        EXPECT_EQ(critical, testCase.logged);
        // The stored index follows the device; the name is kept either way.
        const std::optional<AudioSourceIdentity> stored =
            preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation).source;
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->deviceUID, testCase.source.deviceUID);
        // For a device that was found, the stored index is updated to the present one. For an
        // absent device it becomes empty while the uid stays, so the device can still be
        // recognised by its uid later.
        EXPECT_EQ(stored->coreAudioDeviceID, testCase.recordedFrom);
    }
}

TEST_F(AudioCaptureManagerTest, AStaleStoredDeviceIsForgottenBeforeChoosing) {
    // 87 names none of the listed devices. It is cleared although the configuration passed to this
    // start does not ask for any device.
    defaults_->setString(Keys::selectedAudioDevice, QStringLiteral("87"));
    start(dictationOn(std::nullopt));
    EXPECT_FALSE(defaults_->object(Keys::selectedAudioDevice).isValid());
}

// Failures while capturing

TEST_F(AudioCaptureManagerTest, FailuresOnTheAudioThreadsStopTheCaptureAndAreReportedOnce) {
    const struct {
        const char* name;
        AudioPCMBuffer buffer;
        AudioChannelPolicy policy;
        QString expected;
        // What reaches the file: the five tone buffers before the bad ones,
        // unless the channel rule refuses them too.
        double recordedBeforeFailure;
    } cases[] = {
        {"a channel the input lacks", test::sineBuffer(inputRate, 440, {0.5F, 0.5F}, bufferFrames),
         AudioChannelPolicy::specificChannel(3),
         QStringLiteral("Input 3 is not available on the selected audio source."), 0},
        {"a rate no converter takes", test::sineBuffer(44100.5, 440, {0.5F}, bufferFrames),
         AudioChannelPolicy::automaticActiveChannel(),
         AudioCaptureSignalPath::conversionFailedMessage, 5 * bufferFrames / 3.0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        failures_.clear();
        const quint64 generation = start(dictationOn(std::nullopt, testCase.policy));
        deliverTone(5);
        // Several bad buffers in a row give the manager more than one chance to report, and still
        // just one failure may arrive. With channel 3 requested, the mono tone buffers before them
        // are refused too, so nothing reaches the file in that case.
        for (int index = 0; index < 5; ++index) {
            hardware_->deliver(testCase.buffer);
        }
        ASSERT_TRUE(runEventLoopUntil([&] { return !failures_.empty(); }));
        // Handles whatever is still queued before the failures are counted, so that a second
        // report would be noticed and not slip in after the check.
        settle();

        ASSERT_EQ(failures_.size(), 1U);
        EXPECT_EQ(failures_[0].message, testCase.expected);
        EXPECT_EQ(failures_[0].cause, CaptureInterruption::Cause::captureFailed);
        EXPECT_EQ(failures_[0].generation, generation);
        EXPECT_FALSE(failures_[0].inputWasRunning);
        EXPECT_FALSE(manager_->isCurrentCaptureGeneration(generation));
        // The file was complete when the failure was reported.
        EXPECT_EQ(failures_[0].recordedSamples, recordedSamples());
        EXPECT_NEAR(double(recordedSamples().value_or(0)), testCase.recordedBeforeFailure, 64);
    }
}

TEST_F(AudioCaptureManagerTest, RepeatedWriteFailuresEndTheCaptureAndKeepWhatWasWritten) {
    constexpr rlim_t fileSizeLimit = 16 * 1024;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error instead, which is what the manager has to cope
    // with.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const quint64 generation = start();
    rlimit limited = previous;
    // Only the soft limit is lowered, because an unprivileged process can raise that one again up
    // to the unchanged hard limit.
    limited.rlim_cur = fileSizeLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    deliverTone(60); // about 40 kB of samples
    const bool reported = runEventLoopUntil([&] { return !failures_.empty(); });
    settle();
    // The limit and the signal handler apply to the whole process, so they are restored before the
    // assertions below, any of which may leave the function early.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(reported);
    ASSERT_EQ(failures_.size(), 1U);
    EXPECT_EQ(failures_[0].message,
              QStringLiteral("Audio file write failed repeatedly. Recording stopped."));
    EXPECT_EQ(failures_[0].generation, generation);
    EXPECT_EQ(failures_[0].recordedSamples, recordedSamples());
    const std::size_t kept = recordedSamples().value_or(0);
    // 16 KiB has room for 4096 float samples, and the header takes some of that, so the count must
    // stay below 4096. The lower bound of 3000 shows that the samples written before the limit was
    // hit are still readable.
    EXPECT_GT(kept, 3000U);
    EXPECT_LT(kept, fileSizeLimit / sizeof(float));
}

TEST_F(AudioCaptureManagerTest, ALostInputEndsTheCaptureOnceAndIsIgnoredWhilePaused) {
    const quint64 generation = start();
    manager_->pauseCapture();
    // The input is already closed by the pause, so losing it now must neither be reported nor keep
    // the capture from resuming.
    hardware_->interrupt();
    QCoreApplication::processEvents();
    EXPECT_TRUE(failures_.empty());

    manager_->resumeCapture();
    deliverTone(20);
    writeQueue_->sync([] {});
    // Two interruptions in a row stand for one loss and may lead to one report only. The 20
    // buffers written before them, about 3413 samples, must be kept.
    hardware_->interrupt();
    hardware_->interrupt();
    ASSERT_TRUE(runEventLoopUntil([&] { return !failures_.empty(); }));
    settle();

    ASSERT_EQ(failures_.size(), 1U);
    EXPECT_EQ(failures_[0].message, QStringLiteral("Microphone disconnected — recording stopped."));
    EXPECT_EQ(failures_[0].cause, CaptureInterruption::Cause::microphoneWentAway);
    EXPECT_EQ(failures_[0].generation, generation);
    EXPECT_EQ(failures_[0].recordedSamples, recordedSamples());
    EXPECT_NEAR(double(recordedSamples().value_or(0)), 20 * bufferFrames / 3.0, 64);
    EXPECT_FALSE(failures_[0].inputWasRunning);
}

} // namespace
} // namespace velmora
