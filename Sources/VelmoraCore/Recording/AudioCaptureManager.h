#pragma once

#include "VelmoraCore/Audio/Capture/AudioCaptureSignalPath.h"
#include "VelmoraCore/Audio/Capture/RecordingMaxDurationState.h"
#include "VelmoraCore/Audio/Sources/AudioInputDevice.h"
#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Audio/Sources/AudioOutputDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioDeviceServer.h"
#include "VelmoraCore/Contracts/Audio/AudioHardwareWatch.h"
#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Recording/CaptureInterruption.h"
#include "VelmoraCore/Support/LockGuarded.h"
#include "VelmoraCore/Support/Process/ProcessExitRescue.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class NotificationCenter;
class PlatformError;
class SerialDispatchQueue;
class SleepWatch;
class UserDefaultsStore;

// Records the microphone for one dictation at a time into a temporary WAV
// file of 16 kHz mono 32-bit float samples, with level metering, silence
// detection and a maximum recording time.
//
// Every capture carries a generation number that moves on when it starts
// and again when it stops; every callback names its generation, and a
// receiver drops what belongs to an older one. The manager itself lives on
// the main thread, where captures are started, paused, resumed and stopped.
// Audio runs on three other threads: the sound server's (metering, silence,
// channel projection), the write queue (conversion, file writes, streaming)
// and the teardown queue (closing the file after a stop).
//
// Callbacks and where they run:
// - level: the sound server's thread, and once more on the stopping thread
//   with level 0, 48 zeros and the new generation;
// - streaming: the write queue, with each converted block;
// - silence (also the maximum-duration stop): the sound server's thread for
//   silence, the main thread for the maximum duration;
// - capture error: the main thread, at most once per capture, after the
//   capture has been stopped and its file closed, with why it ended.
class AudioCaptureManager final : public QObject {
    Q_OBJECT

public:
    using LevelCallback = AudioCaptureSignalPath::LevelCallback;
    using StreamingCallback = AudioCaptureSignalPath::SamplesCallback;
    using SilenceCallback = AudioCaptureSignalPath::GenerationCallback;
    using CaptureErrorCallback =
        std::function<void(const CaptureInterruption& interruption, quint64 generation)>;
    using EngineFactory = std::function<std::unique_ptr<AudioInputEngine>()>;
    // Throws PlatformError when the sound system cannot be followed.
    using HardwareWatchFactory = std::function<std::unique_ptr<AudioHardwareWatch>(
        AudioHardwareWatch::ChangeHandler onChange)>;

    // What the manager records with and reports to; the composition root
    // builds the desktop's (the sound server, logind's sleep watcher).
    struct Environment {
        // A fresh input engine for every start.
        EngineFactory makeEngine;
        // The inputs present now, as the inventory lists them.
        std::function<QList<AudioInputSourceDevice>()> listInputSources;
        std::function<std::optional<quint32>()> readDefaultInputDeviceID;
        // The settings read at every start and the stored microphone choice.
        std::shared_ptr<UserDefaultsStore> defaults;
        // Times the maximum duration (main thread) and silence (the sound
        // server's thread, so its now() must be safe there while silence
        // detection is on).
        ContinuousClock* clock = nullptr;
        // None: the computer's sleep is not watched.
        SleepWatch* sleepWatcher = nullptr;
        // Where hardware changes are announced.
        NotificationCenter* notificationCenter = nullptr;
        // Follows the sound server's hardware events from construction on;
        // empty: they are not followed.
        HardwareWatchFactory watchHardware;
        // Completes the take's file should the process end abruptly (the
        // display died); none: the file is completed only when closed.
        ProcessExitRescue* exitRescue = nullptr;
    };

    static constexpr int tapBufferFrames = 512;
    // How long a stop waits at most for the sound server to hand over what
    // the microphone captured before it (a busy machine delivers late, in
    // large blocks).
    static constexpr std::chrono::milliseconds capturedAudioWaitLimit{1000};
    static const QString microphoneDisconnectedMessage;
    static const QString soundServerStoppedMessage;
    static const QString computerWentToSleepMessage;

    // The form the application uses: its own two queues and the
    // environment.
    AudioCaptureManager(LevelCallback onLevelUpdate, Environment environment,
                        StreamingCallback onStreamingSamples = {}, QObject* parent = nullptr);
    // stopCaptureHardware, when given, replaces stopping the engine.
    AudioCaptureManager(LevelCallback onLevelUpdate, StreamingCallback onStreamingSamples,
                        std::shared_ptr<SerialDispatchQueue> captureTeardownQueue,
                        std::function<void()> stopCaptureHardware,
                        std::shared_ptr<SerialDispatchQueue> recordingWriteQueue,
                        Environment environment, QObject* parent = nullptr);
    ~AudioCaptureManager() override;

    // Starts a capture on the configuration's source (the system default
    // input without one, or when the source is not present now) and returns
    // its generation. The source is found through AudioSourceResolution, so a
    // source stored under an index that has since changed is still found by
    // its name. Waits first until a
    // previous stop has closed its file. Throws AudioCaptureError when there
    // is no input or the engine cannot start (after at most one retry on the
    // system default), and PlatformError when the file cannot be created.
    quint64 startCapture(const AudioSourceConfiguration& configuration);
    // The same with the stored dictation source.
    quint64 startCapture();
    void pauseCapture();
    // Throws the engine's PlatformError when it cannot restart; the capture
    // then stays paused.
    void resumeCapture();
    // Stops at once: the generation moves on and nothing is metered or
    // streamed any more. The task completes when the file is closed, once
    // it holds what the input captured up to the stop (waiting at most
    // capturedAudioWaitLimit for the sound server to hand it over, off the
    // main thread). Harmless when nothing is capturing.
    QCoro::Task<> stopCapture();

    bool isCurrentCaptureGeneration(quint64 generation) const;
    // The file of the latest capture; a stop keeps it, a failed start
    // clears it.
    const std::optional<std::filesystem::path>& lastRecordingURL() const {
        return lastRecordingURL_;
    }

    // Brings the header of the file being recorded up to date with what was
    // written so far; from any thread, so that a program about to end
    // without a stop leaves a whole take. Nothing while no file is open.
    void updateRecordingHeader() const;

    // Replace the callback; an empty one removes it.
    void setStreamingCallback(StreamingCallback callback);
    void setSilenceCallback(SilenceCallback callback);
    void setCaptureErrorCallback(CaptureErrorCallback callback);

    // Take effect until the next start, which reads the settings again.
    void configureSilenceDetection(bool enabled, float threshold, double duration);
    void configureMaxDuration(double seconds);

    // Input devices of the inventory, in its order.
    static QList<AudioInputDevice> availableInputDevices(const AudioDeviceServer& server);
    // Playback devices with at least one channel and a name, in the server's
    // order.
    static QList<AudioOutputDevice> availableOutputDevices(const AudioDeviceServer& server);
    // None when the server cannot tell.
    static std::optional<quint32> defaultInputDeviceID(const AudioDeviceServer& server);
    static std::optional<quint32> defaultOutputDeviceID(const AudioDeviceServer& server);
    // Throws AudioDeviceRoutingError with the server's status.
    static void setSystemDefaultOutputDevice(const AudioDeviceServer& server, quint32 deviceID);
    // Records the current engine's input from this device; a device that
    // cannot be chosen is logged and the engine keeps the system default.
    void setInputDevice(std::optional<quint32> deviceID);

private:
    quint64 startCapture(const AudioSourceConfiguration& configuration, bool attemptRecovery,
                         bool forceSystemDefaultInput);
    // The inputs listed for one attempt and the device number it asked for
    // (the source's current index; none for the system default).
    struct InputChoice {
        QList<AudioInputSourceDevice> sources;
        std::optional<quint32> requestedDevice;
    };
    InputChoice chooseInputDevice(const AudioSourceConfiguration& configuration,
                                  bool forceSystemDefaultInput);
    void readCaptureSettings();
    void cleanUpFailedStart();
    quint64 recoverFromStartFailure(const PlatformError& error,
                                    const AudioSourceConfiguration& configuration,
                                    const InputChoice& choice, bool attemptRecovery,
                                    bool forceSystemDefaultInput);
    QCoro::Task<> stopCapture(std::chrono::milliseconds capturedAudioWait);
    // The running engine, taken from the capture, to be stopped once it has
    // handed over its last audio; none when nothing runs (or the override
    // stopped it).
    std::shared_ptr<AudioInputEngine> stopCaptureHardware();
    void resetWriterOnWriteQueue();

    void installInterruptionObservers(quint64 generation);
    void removeInterruptionObservers();
    void handleCaptureInterruption(CaptureInterruption interruption, quint64 generation);
    static QCoro::Task<> stopAndReport(QPointer<AudioCaptureManager> manager,
                                       CaptureInterruption interruption, quint64 generation);

    void scheduleMaxDurationTimer(double interval, quint64 captureGeneration);
    void requestAutoStop(quint64 captureGeneration) const;

    void installAudioHardwareListenersIfNeeded();
    void handleAudioHardwareInventoryDidChange();

    const Environment environment_;
    const std::shared_ptr<SerialDispatchQueue> captureTeardownQueue_;
    const std::shared_ptr<SerialDispatchQueue> recordingWriteQueue_;
    const std::function<void()> stopCaptureHardwareOverride_;
    const std::shared_ptr<AudioCaptureSignalPath> signalPath_;
    LockGuarded<CaptureErrorCallback> captureErrorCallback_;

    // Main thread only from here on.
    std::unique_ptr<AudioInputEngine> engine_;
    bool captureHardwareIsActive_ = false;
    std::optional<quint64> activeCaptureGeneration_;
    RecordingMaxDurationState maxDurationState_;
    DelayedMainActorTask::Handle maxDurationTimer_;
    QMetaObject::Connection sleepObserver_;
    std::optional<quint64> observedCaptureGeneration_;
    std::unique_ptr<AudioHardwareWatch> hardwareMonitor_;
    std::optional<std::filesystem::path> lastRecordingURL_;
    // The open take's header, completed when the process ends abruptly;
    // dropped first.
    ProcessExitRescue::Registration headerRescue_;
};

} // namespace velmora
