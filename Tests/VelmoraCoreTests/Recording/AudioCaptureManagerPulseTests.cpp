/*
 * Records from a running Pulse server through the real engine, inventory and hardware monitor, and
 * checks the files that AudioCaptureManager leaves. Tests create virtual sources or microphones,
 * start a capture, play a tone or wait for streamed samples, and read the recording back once the
 * capture has ended. Settings, notifications and the sleep signal belong to the fixture, so a test
 * can change them without touching the user's own. Pitch and loudness of the recorded samples tell
 * which microphone was heard and for how long.
 */
#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/PulseTestDevices.h"
#include "Support/PulseTestSource.h"
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Audio/Files/WavFileHeader.h"
#include "VelmoraCore/Audio/Sources/AudioDeviceRoutingError.h"
#include "VelmoraCore/Audio/Sources/AudioInputHardwareChangeNotification.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Platform/Desktop/SystemSleepWatcher.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseHardwareMonitor.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Recording/AudioInputSelectionSupport.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace velmora {
namespace {

using dantrel::test::PulseTestDevices;
using dantrel::test::PulseTestSource;
using dantrel::test::runCommand;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Keys = AppPreferencesKeys;

// logind's manager as far as sleep goes: owns a name of its own on the
// session bus and sends PrepareForSleep from it.
class LogindStandIn {
public:
    LogindStandIn()
        : connectionName_(QStringLiteral("logind-stand-in-") +
                          QUuid::createUuid().toString(QUuid::Id128))
        , serviceName_(QStringLiteral("com.dantrel.test.login1.x") +
                       QUuid::createUuid().toString(QUuid::Id128))
        , connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        EXPECT_TRUE(connection_.registerService(serviceName_));
    }
    ~LogindStandIn() {
        connection_.unregisterService(serviceName_);
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    const QString& serviceName() const { return serviceName_; }

    // true announces that the machine is about to sleep, false that it has woken. Sending only
    // queues the signal, so a caller has to run the event loop until the watcher has reacted.
    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString(SystemSleepWatcher::managerObjectPath),
            QString(SystemSleepWatcher::managerInterfaceName), QStringLiteral("PrepareForSleep"));
        signal << start;
        EXPECT_TRUE(connection_.send(signal));
    }

private:
    // The order of these members matters: connection_ is opened under connectionName_, and the
    // constructor then registers serviceName_ on it.
    QString connectionName_;
    QString serviceName_;
    QDBusConnection connection_;
};

std::optional<quint32> sourceIndex(const QString& sourceName) {
    // Asks the server anew on each call. An index belongs to one appearance of a source and
    // changes when it is plugged in again, so callers must look it up after the last change of
    // devices and not keep an older one.
    for (const PulseSource& source : PulseConnection().listSources()) {
        if (source.name == sourceName) {
            return source.index;
        }
    }
    return std::nullopt;
}

AudioSourceConfiguration dictationOn(quint32 device, const QString& name) {
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    // The server's name fills all three text fields, so the identity carries both ways of finding
    // the source: the index of the moment and the name.
    configuration.source = AudioSourceIdentity{device, name, name, name};
    return configuration;
}

// What the inventory lists for a source name right now.
std::optional<AudioInputSourceDevice> listedSource(const QString& sourceName) {
    for (const AudioInputSourceDevice& device :
         AudioSourceInventory::availableInputSources(PulseDeviceServer())) {
        // The inventory's uid holds the server's source name, which is why a name from the test
        // devices can be compared with it.
        if (device.uid == sourceName) {
            return device;
        }
    }
    return std::nullopt;
}

// The dictation source as a user picks it from the inventory's list.
AudioSourceConfiguration dictationChosenFromList(const QString& sourceName) {
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    const std::optional<AudioInputSourceDevice> listed = listedSource(sourceName);
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value. If the source is not listed, the test is marked as failed and goes on with the
    // default source.
    EXPECT_TRUE(listed) << sourceName.toStdString();
    if (listed) {
        configuration.source = listed->sourceIdentity();
    }
    return configuration;
}

// Half a second of a tone of its own for each microphone, at 16 kHz, with
// 0.2 s of silence on either side so that all of it is heard before a stop.
QString writeTone(const QTemporaryDir& folder, int frequency) {
    const QString path = folder.filePath(QStringLiteral("tone-%1.wav").arg(frequency));
    // 14'400 frames are 0.9 s. The tone fills 8000 of them from frame 3200 to 11'200, which leaves
    // 3200 frames, or 0.2 s, at each end. In windows of 20 ms the tone should be heard as 8000 /
    // 320 = 25 loud ones.
    std::vector<float> played(16000 * 9 / 10, 0.0F);
    const AudioPCMBuffer tone = test::sineBuffer(16000, frequency, {0.5F}, 8000);
    std::copy(tone.channel(0).begin(), tone.channel(0).end(), played.begin() + 3200);
    dantrel::test::writeWavFile(path.toStdString(), {16000, 1, played});
    return path;
}

// The tone of the loud 20 ms windows of a recording and how many there are.
struct HeardTone {
    int loudWindows = 0;
    // Stays 0 when fewer than two rising crossings were found, so silence never looks like a tone.
    double frequency = 0;
};

HeardTone heardTone(const std::filesystem::path& recordingPath) {
    const test::Recording recording = test::readRecording(recordingPath);
    // 320 samples are 20 ms at 16 kHz, the rate assumed throughout this function. A tone of peak
    // 0.5 has a root mean square of about 0.354, well above the threshold of 0.1, and an
    // incomplete window at the end is left out.
    constexpr std::size_t window = 320;
    std::vector<float> loud;
    HeardTone heard;
    for (std::size_t start = 0; start + window <= recording.samples.size(); start += window) {
        const std::span<const float> part = std::span(recording.samples).subspan(start, window);
        if (test::rootMeanSquare(part) > 0.1F) {
            ++heard.loudWindows;
            loud.insert(loud.end(), part.begin(), part.end());
        }
    }
    // Whole periods between the first and the last rising zero crossing, so
    // that the partly loud windows at the edges do not count.
    std::vector<std::size_t> crossings;
    for (std::size_t index = 1; index < loud.size(); ++index) {
        if (loud[index - 1] < 0 && loud[index] >= 0) {
            crossings.push_back(index);
        }
    }
    if (crossings.size() > 1) {
        // One period lies between two neighbouring crossings, hence the count less one. For
        // example, 565 crossings whose first and last are 7986 samples apart give 564 * 16000 /
        // 7986, or about 1130 Hz.
        heard.frequency =
            double(crossings.size() - 1) * 16000 / double(crossings.back() - crossings.front());
    }
    return heard;
}

// Gives each test a manager wired to the real sound server and collects what its callbacks report.
// The counters are shared between the callbacks and the test, so they are read through the locking
// accessors below, while failures_ is used directly.
class AudioCaptureManagerPulseTest : public testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    AudioCaptureManagerPulseTest() {
        manager_.setSilenceCallback([this](quint64 generation) {
            const std::lock_guard lock(mutex_);
            silences_.push_back(generation);
        });
        // No lock is taken here and the tests read failures_ without one, so this callback has to
        // arrive on the thread that runs the test and its event loop.
        manager_.setCaptureErrorCallback(
            [this](const CaptureInterruption& interruption, quint64 generation) {
                failures_.push_back({interruption, generation});
            });
    }

    // A total over the life of the fixture, not per capture. A test that starts a second capture
    // has to take the count beforehand and wait for more than that.
    std::size_t streamedCount() const {
        const std::lock_guard lock(mutex_);
        return streamed_;
    }
    float loudestLevel() const {
        const std::lock_guard lock(mutex_);
        return loudestLevel_;
    }
    std::vector<quint64> silences() const {
        const std::lock_guard lock(mutex_);
        return silences_;
    }
    // Waits for real audio to arrive.
    bool waitForStreamedSamples(std::size_t count) {
        return runEventLoopUntil([&] { return streamedCount() >= count; });
    }
    // Returns the generation that the manager gives this capture, which later reports of silence
    // or failure are matched against. A missing source is recorded as a test failure, and index 0
    // then merely lets the call go through.
    quint64 startOn(const PulseTestSource& source) {
        const std::optional<quint32> index = sourceIndex(source.name());
        EXPECT_TRUE(index);
        return manager_.startCapture(dictationOn(index.value_or(0), source.name()));
    }

    QTemporaryDir folder_;
    // The manager holds this same store, and tests wrap it in AppPreferences, so a choice written
    // by a test is what the manager finds, and what the manager writes back is visible to the
    // test.
    std::shared_ptr<UserDefaultsStore> defaults_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("settings.json")));
    NotificationCenter center_;
    LogindStandIn logind_;
    SystemSleepWatcher sleepWatcher_{QDBusConnection::sessionBus(), logind_.serviceName()};

    // Mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::size_t streamed_ = 0;
    float loudestLevel_ = 0;
    std::vector<quint64> silences_;
    std::vector<std::pair<CaptureInterruption, quint64>> failures_;

    // Declared last on purpose of order: everything its callbacks and environment refer to is
    // built before it and destroyed after it. Moving it up would let a late callback reach a mutex
    // or counter that no longer exists.
    AudioCaptureManager manager_{
        [this](float level, const std::vector<float>&, quint64) {
            const std::lock_guard lock(mutex_);
            loudestLevel_ = std::max(loudestLevel_, level);
        },
        [this](const std::vector<float>& samples) {
            const std::lock_guard lock(mutex_);
            streamed_ += samples.size();
        },
        std::make_shared<SerialDispatchQueue>(QStringLiteral("test.audioCapture.teardown")),
        {},
        std::make_shared<SerialDispatchQueue>(QStringLiteral("test.audioCapture.write")),
        AudioCaptureManager::Environment{
            .makeEngine = [] { return std::make_unique<PulseInputEngine>(); },
            .listInputSources =
                [] { return AudioSourceInventory::availableInputSources(PulseDeviceServer()); },
            .readDefaultInputDeviceID =
                [] { return AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer()); },
            .defaults = defaults_,
            .clock = &machineClock_,
            .sleepWatcher = &sleepWatcher_,
            .notificationCenter = &center_,
            .watchHardware =
                [](AudioHardwareWatch::ChangeHandler onChange) {
                    return std::make_unique<PulseHardwareMonitor>(std::move(onChange));
                },
        }};
};

TEST_F(AudioCaptureManagerPulseTest, FindsAWavPlayedIntoTheMicrophoneInTheRecording) {
    const PulseTestDevices devices;
    const std::optional<quint32> microphone = sourceIndex(devices.microphoneName());
    ASSERT_TRUE(microphone);
    // 0.3 s of silence, 1 s of a 1 kHz tone, 0.3 s of silence.
    std::vector<float> played(16000 * 16 / 10, 0.0F);
    // The tone covers frames 4800 to 20'800 of 25'600, so exactly one second of the file is loud.
    const AudioPCMBuffer tone = test::sineBuffer(16000, 1000, {0.5F}, 16000);
    std::copy(tone.channel(0).begin(), tone.channel(0).end(), played.begin() + 4800);
    const QString wav = folder_.filePath(QStringLiteral("played.wav"));
    dantrel::test::writeWavFile(wav.toStdString(), {16000, 1, played});

    // The capture has to be running before the file is played, or the beginning of the tone would
    // be missing. The recording is read only after the stop has been awaited, when the file is
    // complete.
    manager_.startCapture(dictationOn(*microphone, devices.microphoneName()));
    devices.play(wav);
    runTask(manager_.stopCapture());

    const test::Recording recording = test::readRecording(*manager_.lastRecordingURL());
    ASSERT_EQ(recording.sampleRate, 16000);
    ASSERT_EQ(recording.channelCount, 1);
    // The tone is where 20 ms windows are loud, and nowhere else.
    constexpr std::size_t window = 320;
    std::vector<float> loud;
    int loudWindows = 0;
    for (std::size_t start = 0; start + window <= recording.samples.size(); start += window) {
        const std::span<const float> part = std::span(recording.samples).subspan(start, window);
        if (test::rootMeanSquare(part) > 0.1F) {
            ++loudWindows;
            loud.insert(loud.end(), part.begin(), part.end());
        }
    }
    // One second in 20 ms windows makes 50. The tolerance is for the edges, since the tone need
    // not begin on a window's boundary. The level expected below, 0.354, is the peak of 0.5
    // divided by the square root of two.
    EXPECT_NEAR(loudWindows, 50, 2);
    EXPECT_NEAR(test::toneFrequency(loud, 16000), 1000, 15);
    EXPECT_NEAR(test::rootMeanSquare(loud), 0.354, 0.03);
    // The level is not the plain sample peak: a tone of peak 0.5 is expected to bring it above
    // 0.9.
    EXPECT_GT(loudestLevel(), 0.9F);
    // Streaming ends with the capture's generation: what the server still
    // held at the stop reaches the file but not the listener, never the
    // other way round.
    EXPECT_LE(streamedCount(), recording.samples.size());
}

TEST_F(AudioCaptureManagerPulseTest, ResamplesA48kHzSourceTo16kHz) {
    const auto sine = PulseTestSource::sine(440);
    startOn(*sine);
    ASSERT_TRUE(waitForStreamedSamples(16000));
    runTask(manager_.stopCapture());

    const test::Recording recording = test::readRecording(*manager_.lastRecordingURL());
    EXPECT_EQ(recording.sampleRate, 16000);
    EXPECT_GE(recording.samples.size(), 16000U);
    // Leaves out the first 800 samples, 50 ms, so that the start of the capture does not disturb
    // the measured pitch.
    const std::span<const float> steady = std::span(recording.samples).subspan(800);
    EXPECT_NEAR(test::toneFrequency(steady, 16000), 440, 5);
    EXPECT_GT(test::rootMeanSquare(steady), 0.05F);
}

// What a program killed now would leave: the take's file as it is while the
// capture goes on.
TEST_F(AudioCaptureManagerPulseTest, TheTakesHeaderFollowsItsAudioWhileRecording) {
    const auto sine = PulseTestSource::sine(440);
    startOn(*sine);
    ASSERT_TRUE(waitForStreamedSamples(16000));
    const std::filesystem::path take = *manager_.lastRecordingURL();
    // Streamed samples were written first.
    const auto written = qint64(streamedCount());
    EXPECT_TRUE(DictationTakeFile::isTakeName(take.filename()));
    EXPECT_TRUE(SoundFileWriter::isBeingWritten(take));
    const std::optional<WavFileHeader> header = WavFileHeader::read(take);
    ASSERT_TRUE(header);
    // A quarter of a second behind at most, and the block the writer has not
    // counted yet.
    EXPECT_GE(header->declaredFrames(), written - 4000 - AudioCaptureManager::tapBufferFrames);
    // Brings the header up to date at once, so the slack allowed above is gone: every sample
    // counted earlier must now be declared.
    manager_.updateRecordingHeader();
    EXPECT_GE(WavFileHeader::read(take)->declaredFrames(), written);

    runTask(manager_.stopCapture());
    EXPECT_FALSE(SoundFileWriter::isBeingWritten(take));
    EXPECT_FALSE(WavFileHeader::read(take)->needsRepair());
}

TEST_F(AudioCaptureManagerPulseTest, ASilentSourceStopsTheCaptureAutomatically) {
    // Stored before the capture starts, with a short duration so that the silent source triggers
    // the stop soon.
    defaults_->setBoolean(Keys::silenceAutoStop, true);
    defaults_->setNumber(Keys::silenceDuration, 0.3);
    const auto quiet = PulseTestSource::silent();
    const quint64 generation = startOn(*quiet);

    ASSERT_TRUE(runEventLoopUntil([&] { return !silences().empty(); }));
    // The report names the capture it is about, which lets a listener tell it from a late report
    // on an earlier one.
    EXPECT_EQ(silences().front(), generation);
    runTask(manager_.stopCapture());
}

TEST_F(AudioCaptureManagerPulseTest, LosingTheSourceEndsTheCaptureAndKeepsItsAudio) {
    const struct {
        const char* name;
        // Takes the owning pointer by reference because unplugging means destroying the source,
        // while the other case needs it alive to suspend it. A suspended source is still listed
        // but sends no samples, and both must be reported as the same cause.
        std::function<void(std::unique_ptr<PulseTestSource>&)> lose;
    } cases[] = {
        {"the source is unplugged",
         [](auto& source) {
             source.reset();
         }},
        {"the source stops delivering",
         [](auto& source) {
             EXPECT_EQ(runCommand(QStringLiteral("pactl"), {QStringLiteral("suspend-source"),
                                                            source->name(), QStringLiteral("1")})
                           .exitCode,
                       0);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Both cases run in one fixture. Without this, the first failure would end the second wait
        // at once, and the comparison with a single entry would fail.
        failures_.clear();
        std::unique_ptr<PulseTestSource> source = PulseTestSource::sine();
        const quint64 generation = startOn(*source);
        // The count runs on from the previous case. If that one ended at 5000, this one waits for
        // 9000, so the 4000 new samples, a quarter of a second, are known to come from this
        // source.
        const std::size_t before = streamedCount();
        ASSERT_TRUE(waitForStreamedSamples(before + 4000));

        testCase.lose(source);

        ASSERT_TRUE(runEventLoopUntil([&] { return !failures_.empty(); }));
        EXPECT_EQ(failures_, (std::vector<std::pair<CaptureInterruption, quint64>>{
                                 {{CaptureInterruption::Cause::microphoneWentAway,
                                   QStringLiteral("Microphone disconnected — recording stopped.")},
                                  generation}}));
        // The test never calls stopCapture: the manager ends the capture itself, and the samples
        // streamed before the loss must be in the file.
        EXPECT_GE(test::readRecording(*manager_.lastRecordingURL()).samples.size(), 4000U);
    }
}

TEST_F(AudioCaptureManagerPulseTest, GoingToSleepEndsTheCaptureOnce) {
    int announcements = 0;
    QObject::connect(&sleepWatcher_, &SystemSleepWatcher::willSleep, [&] { ++announcements; });
    const auto sine = PulseTestSource::sine();
    const quint64 generation = startOn(*sine);
    ASSERT_TRUE(waitForStreamedSamples(1600));

    logind_.prepareForSleep(false); // waking up is no reason to stop
    logind_.prepareForSleep(true);
    logind_.prepareForSleep(true);
    // Waiting for both announcements makes sure that the second signal has been handled before the
    // failures are compared. Otherwise a duplicate failure could arrive after the check and go
    // unnoticed.
    ASSERT_TRUE(runEventLoopUntil([&] { return announcements == 2 && !failures_.empty(); }));

    EXPECT_EQ(failures_, (std::vector<std::pair<CaptureInterruption, quint64>>{
                             {{CaptureInterruption::Cause::computerSlept,
                               QStringLiteral("Computer went to sleep — recording stopped.")},
                              generation}}));
    // The capture is over although nobody asked for a stop, so its generation is no longer the
    // current one.
    EXPECT_FALSE(manager_.isCurrentCaptureGeneration(generation));
    EXPECT_GT(test::readRecording(*manager_.lastRecordingURL()).samples.size(), 0U);
}

TEST_F(AudioCaptureManagerPulseTest, TheChosenMicrophoneIsFoundByNameWhenIndexesChange) {
    PulseTestDevices first;
    PulseTestDevices second;
    // Each microphone gets its own pitch, and neither is a multiple of the other, so the frequency
    // in the recording shows which one was captured.
    const QString firstTone = writeTone(folder_, 470);
    const QString secondTone = writeTone(folder_, 1130);
    const AppPreferences preferences(defaults_);
    // Stores the name together with the index that the second microphone has now, which the
    // replugging below makes out of date.
    preferences.setAudioSourceConfiguration(dictationChosenFromList(second.microphoneName()),
                                            AudioCaptureIntent::dictation);
    // Both go away and come back in the other order, under new indexes.
    first.unplug();
    second.unplug();
    second.plugIn();
    first.plugIn();
    const std::optional<quint32> firstIndex = sourceIndex(first.microphoneName());
    const std::optional<quint32> secondIndex = sourceIndex(second.microphoneName());
    ASSERT_TRUE(firstIndex && secondIndex);

    const struct {
        const char* name;
        std::function<void()> store;
    } cases[] = {
        {"the stored index names no source now",
         [] {
         }},
        {"the stored index now names the other microphone",
         [&] {
             AudioSourceConfiguration stored =
                 preferences.audioSourceConfiguration(AudioCaptureIntent::dictation);
             // Only the index is replaced. The stored identity now contradicts itself, with the
             // first microphone's index beside the second one's name, and the name has to win.
             stored.source->coreAudioDeviceID = *firstIndex;
             preferences.setAudioSourceConfiguration(stored, AudioCaptureIntent::dictation);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.store();

        // Called without a configuration, so the source comes from the stored preferences. Both
        // tones are played during the one capture: choosing the wrong microphone would give 470
        // Hz, not silence.
        manager_.startCapture();
        first.play(firstTone);
        second.play(secondTone);
        runTask(manager_.stopCapture());

        const HeardTone heard = heardTone(*manager_.lastRecordingURL());
        EXPECT_NEAR(heard.loudWindows, 25, 3);
        EXPECT_NEAR(heard.frequency, 1130, 15);
        const AudioSourceConfiguration stored =
            preferences.audioSourceConfiguration(AudioCaptureIntent::dictation);
        ASSERT_TRUE(stored.source);
        EXPECT_EQ(stored.source->deviceUID, second.microphoneName());
        // By the end of the capture the outdated index has been corrected in both places, in the
        // source configuration and, as decimal text, under the separate device key. The name is
        // unchanged.
        EXPECT_EQ(stored.source->coreAudioDeviceID, secondIndex);
        EXPECT_EQ(defaults_->string(Keys::selectedAudioDevice), QString::number(*secondIndex));
    }
}

TEST_F(AudioCaptureManagerPulseTest, AStoredIndexWithoutANameStillChoosesByIndex) {
    const PulseTestDevices first;
    const PulseTestDevices second;
    const std::optional<quint32> secondIndex = sourceIndex(second.microphoneName());
    ASSERT_TRUE(secondIndex);
    // Only the plain device key is written, so there is no name to search for and the index has to
    // be taken at its word.
    defaults_->setString(Keys::selectedAudioDevice, QString::number(*secondIndex));

    manager_.startCapture();
    first.play(writeTone(folder_, 470));
    second.play(writeTone(folder_, 1130));
    runTask(manager_.stopCapture());

    const HeardTone heard = heardTone(*manager_.lastRecordingURL());
    EXPECT_NEAR(heard.loudWindows, 25, 3);
    EXPECT_NEAR(heard.frequency, 1130, 15);
}

TEST_F(AudioCaptureManagerPulseTest, AnUnpluggedMicrophoneIsAnnouncedAndChosenAgainWhenItReturns) {
    std::vector<QVariantMap> announced;
    QObject::connect(&center_, &NotificationCenter::notificationPosted,
                     [&](const QString& name, const QVariantMap& userInfo) {
                         if (name ==
                             AudioInputHardwareChangeNotification::vlAudioInputDevicesChanged) {
                             announced.push_back(userInfo);
                         }
                     });
    // Counts just the announcements that say a stored choice was cleared; arrivals and departures
    // of other devices are announced too and must not be counted.
    const auto clearedAnnouncements = [&] {
        return std::count_if(announced.begin(), announced.end(), [](const QVariantMap& userInfo) {
            return AudioInputSelectionSupport::didClearStoredSelection(userInfo);
        });
    };
    PulseTestDevices microphone;
    // The first announcement shows that the monitor is already watching. Unplugging before that
    // could go unnoticed and leave the later waits without an event. Nothing was stored yet, so
    // nothing can have been cleared.
    ASSERT_TRUE(runEventLoopUntil([&] { return !announced.empty(); }));
    EXPECT_EQ(clearedAnnouncements(), 0);
    const AppPreferences preferences(defaults_);
    preferences.setAudioSourceConfiguration(dictationChosenFromList(microphone.microphoneName()),
                                            AudioCaptureIntent::dictation);
    // Reads the preferences afresh on each call, so that the polling below sees what the manager
    // has written in the meantime.
    const auto storedSource = [&] {
        return preferences.audioSourceConfiguration(AudioCaptureIntent::dictation).source;
    };

    microphone.unplug();
    ASSERT_TRUE(runEventLoopUntil([&] { return clearedAnnouncements() == 1; }));
    // Back on the system default, with the choice kept by name.
    ASSERT_TRUE(storedSource());
    EXPECT_EQ(storedSource()->deviceUID, microphone.microphoneName());
    // The index is gone from the configuration and the device key is removed, since the server may
    // give a freed number to something else, while the name stays so that the microphone can be
    // recognised later.
    EXPECT_FALSE(storedSource()->coreAudioDeviceID);
    EXPECT_FALSE(defaults_->object(Keys::selectedAudioDevice).isValid());
    {
        // Opened before the start so that the message is caught. The capture still runs, on the
        // default source, and the missing device is only logged.
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AudioCapture"));
        manager_.startCapture();
        runTask(manager_.stopCapture());
        const auto messages = log.messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& message) {
            return message == std::pair(QtCriticalMsg,
                                        QStringLiteral("Audio device \"Dantrel_Test_Microphone\" "
                                                       "is not present. Using default."));
        }));
    }

    microphone.plugIn();
    const std::optional<quint32> index = sourceIndex(microphone.microphoneName());
    ASSERT_TRUE(index);
    // No capture is started here: the return of the device alone makes the manager find it by name
    // and store its new index.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return storedSource() && storedSource()->coreAudioDeviceID == index; }));
    EXPECT_EQ(defaults_->string(Keys::selectedAudioDevice), QString::number(*index));
    // The return is announced as well, but it must not count as another cleared choice.
    EXPECT_EQ(clearedAnnouncements(), 1);

    manager_.startCapture();
    microphone.play(writeTone(folder_, 1130));
    runTask(manager_.stopCapture());
    EXPECT_NEAR(heardTone(*manager_.lastRecordingURL()).frequency, 1130, 15);
}

// Needs no fixture, as the functions used here take the device server as an argument and no
// capture is started. The lists and the default lookups are checked against each other, whatever
// devices the machine has.
TEST(AudioCaptureManagerDevicesTest, ListsTheServersInputsAndOutputs) {
    const auto sine = PulseTestSource::sine();
    const QList<AudioInputDevice> inputs =
        AudioCaptureManager::availableInputDevices(PulseDeviceServer());
    const auto listed = std::find_if(inputs.begin(), inputs.end(), [&](const auto& device) {
        // The listed name is the description shown to people, not the server's source name, so the
        // search has to use the description.
        return device.name == sine->description();
    });
    ASSERT_NE(listed, inputs.end());
    EXPECT_EQ(listed->id, sine->index());
    EXPECT_FALSE(listed->isDefault);
    const auto defaultInput = std::find_if(inputs.begin(), inputs.end(),
                                           [](const auto& device) { return device.isDefault; });
    ASSERT_NE(defaultInput, inputs.end());
    EXPECT_EQ(AudioCaptureManager::defaultInputDeviceID(PulseDeviceServer()), defaultInput->id);

    const QList<AudioOutputDevice> outputs =
        AudioCaptureManager::availableOutputDevices(PulseDeviceServer());
    const auto defaultOutput = std::find_if(outputs.begin(), outputs.end(),
                                            [](const auto& device) { return device.isDefault; });
    ASSERT_NE(defaultOutput, outputs.end());
    EXPECT_EQ(AudioCaptureManager::defaultOutputDeviceID(PulseDeviceServer()), defaultOutput->id);
    // Choosing the current default changes nothing; a device that is not
    // there is refused with the server's status.
    EXPECT_NO_THROW(
        AudioCaptureManager::setSystemDefaultOutputDevice(PulseDeviceServer(), defaultOutput->id));
    try {
        // The number fits into 32 bits but is far beyond any index in use. If the call returns,
        // FAIL ends the test; otherwise the error must carry both the status and the text meant
        // for the user.
        AudioCaptureManager::setSystemDefaultOutputDevice(PulseDeviceServer(), 4'000'000'000U);
        FAIL() << "an unknown output was accepted";
    } catch (const AudioDeviceRoutingError& error) {
        EXPECT_EQ(error.status(), 5);
        EXPECT_EQ(error.message(),
                  QStringLiteral("Dantrel couldn't switch the computer output device. Try again, "
                                 "or change it in your desktop's sound settings."));
    }
}

} // namespace
} // namespace velmora
