/*
 * Runs one audio take at a time: a start opens an input engine whose tap feeds the signal path and
 * its file, and a stop, an interruption or a failure ends it. Each take has a generation number,
 * and late events carry theirs, so those of an earlier take are dropped. Engines are torn down on
 * one serial queue and the file is written on another; a new start waits for the teardown first.
 * Events from other threads are queued to the main thread before they touch the manager. The
 * device functions at the end keep no state.
 */
#include "AudioCaptureManager.h"

#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Capture/WriterDrainCompletion.h"
#include "VelmoraCore/Audio/Sources/AudioDeviceRoutingError.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Audio/Sources/AudioSourceResolution.h"
#include "VelmoraCore/Contracts/Power/SleepWatch.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Recording/AudioInputSelectionSupport.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <system_error>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(captureLog, "com.dantrel.AudioCapture")

using Keys = AppPreferencesKeys;

// Takes the completion by value, so the coroutine's frame keeps it alive while it waits, whatever
// happens to the manager.
QCoro::Task<> waitForDrain(std::shared_ptr<WriterDrainCompletion> completion) {
    co_await completion->wait();
}

} // namespace

const QString AudioCaptureManager::microphoneDisconnectedMessage =
    QStringLiteral("Microphone disconnected — recording stopped.");
const QString AudioCaptureManager::soundServerStoppedMessage =
    QStringLiteral("Sound server stopped — recording stopped.");
const QString AudioCaptureManager::computerWentToSleepMessage =
    QStringLiteral("Computer went to sleep — recording stopped.");

// The empty function means that stops act on the real engine. The two queues must be different
// ones: a teardown job waits for the write queue with sync, which on a shared serial queue would
// wait for itself.
AudioCaptureManager::AudioCaptureManager(LevelCallback onLevelUpdate, Environment environment,
                                         StreamingCallback onStreamingSamples, QObject* parent)
    : AudioCaptureManager(
          std::move(onLevelUpdate), std::move(onStreamingSamples),
          std::make_shared<SerialDispatchQueue>(
              QStringLiteral("com.velmora.audioCapture.teardown")),
          {},
          std::make_shared<SerialDispatchQueue>(QStringLiteral("com.velmora.audioCapture.write")),
          std::move(environment), parent) {}

AudioCaptureManager::AudioCaptureManager(LevelCallback onLevelUpdate,
                                         StreamingCallback onStreamingSamples,
                                         std::shared_ptr<SerialDispatchQueue> captureTeardownQueue,
                                         std::function<void()> stopCaptureHardware,
                                         std::shared_ptr<SerialDispatchQueue> recordingWriteQueue,
                                         Environment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , captureTeardownQueue_(std::move(captureTeardownQueue))
    , recordingWriteQueue_(std::move(recordingWriteQueue))
    , stopCaptureHardwareOverride_(std::move(stopCaptureHardware))
    , signalPath_(std::make_shared<AudioCaptureSignalPath>(
          std::move(onLevelUpdate),
          // Failures found on the audio threads are taken to the main thread,
          // where the capture is stopped before anyone is told.
          [manager = QPointer<AudioCaptureManager>(this)](const QString& message,
                                                          quint64 generation) {
              // Posted to the application object and not to the manager, which may be gone by the
              // time the event runs. The QPointer is checked on the main thread, in stopAndReport.
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [manager, message, generation] {
                      // The coroutine starts at once and goes on after this local task object is
                      // gone, so nothing has to await it.
                      const QCoro::Task<> reporting = stopAndReport(
                          manager,
                          CaptureInterruption{CaptureInterruption::Cause::captureFailed, message},
                          generation);
                  },
                  Qt::QueuedConnection);
          },
          recordingWriteQueue_, *environment_.clock)) {
    signalPath_->setStreamingCallback(std::move(onStreamingSamples));
    installAudioHardwareListenersIfNeeded();
    if (environment_.exitRescue != nullptr) {
        // The handler holds the signal path and not this manager. Each ending brings the header up
        // to date; only a closed display also leaves a note, and only when there is a recording
        // file.
        headerRescue_ =
            environment_.exitRescue->add([path = signalPath_](ProcessExitRescue::Ending ending) {
                path->updateRecordingHeader();
                // The next launch tells the user why the take ended.
                if (const std::optional<std::filesystem::path> take = path->recordingFile();
                    take && ending == ProcessExitRescue::Ending::displayClosed) {
                    DictationTakeFile::noteDisplayClosed(*take);
                }
            });
    }
}

AudioCaptureManager::~AudioCaptureManager() {
    // A stopped engine still handing over its last audio reports to this
    // manager until it is gone.
    captureTeardownQueue_->sync([] {});
    // The monitor and the engine call back on other threads with a plain pointer to this manager,
    // so both are stopped here, while its members still exist.
    removeInterruptionObservers();
    hardwareMonitor_.reset();
    if (engine_) {
        engine_->removeTap();
        engine_->stop();
    }
}

// Start

quint64 AudioCaptureManager::startCapture() {
    return startCapture(AppPreferences(environment_.defaults)
                            .audioSourceConfiguration(AudioCaptureIntent::dictation));
}

quint64 AudioCaptureManager::startCapture(const AudioSourceConfiguration& configuration) {
    // The first attempt may recover once and does not force the default input.
    return startCapture(configuration, true, false);
}

// Returns the generation of the new take, which its later callbacks carry. A failed engine start
// may lead to one more call from recoverFromStartFailure, with attemptRecovery false, so the
// recursion goes no deeper than one level.
quint64 AudioCaptureManager::startCapture(const AudioSourceConfiguration& configuration,
                                          bool attemptRecovery, bool forceSystemDefaultInput) {
    // A previous stop closes its file first.
    captureTeardownQueue_->sync([] {});
    // Runs after the blocks already queued for writing, so audio of the previous take cannot end
    // up in the new file. The generation then moves on, which makes that take's late events stale.
    resetWriterOnWriteQueue();
    const quint64 generation = signalPath_->meterState().beginCapture();

    removeInterruptionObservers();
    if (engine_) {
        engine_->removeTap();
        engine_->stop();
    }
    captureHardwareIsActive_ = false;
    engine_ = environment_.makeEngine();
    // Before the device choice, which asks the server again: a frozen one
    // would hold the start for another wait.
    if (!engine_->reachedSoundServer()) {
        qCCritical(captureLog) << "No sound server answers";
        throw AudioCaptureError::soundServerUnavailable();
    }

    const InputChoice choice = chooseInputDevice(configuration, forceSystemDefaultInput);

    const AudioInputEngine::Format format = engine_->inputFormat();
    qCInfo(captureLog).noquote() << QStringLiteral("Audio input format: sampleRate=%1 channels=%2")
                                        .arg(format.sampleRate, 0, 'f', 6)
                                        .arg(format.channelCount);
    // Written as a negation so that a rate that is not a number is refused along with 0. The check
    // comes before a file is made, so this failure leaves none to remove.
    if (!(format.sampleRate > 0) || format.channelCount == 0) {
        qCCritical(captureLog).noquote()
            << QStringLiteral("No valid audio input: sampleRate=%1 channels=%2")
                   .arg(format.sampleRate, 0, 'f', 6)
                   .arg(format.channelCount);
        throw AudioCaptureError::noInputDevice();
    }

    lastRecordingURL_ =
        DictationTakeFile::newPath(DictationTakeFile::folder(), QDateTime::currentDateTimeUtc());
    // A take outlives a program killed while recording: the header follows.
    auto file = std::make_unique<SoundFileWriter>(
        *lastRecordingURL_, static_cast<int>(AudioCaptureSignalPath::recordingSampleRate), 1,
        SoundFileWriter::liveHeaderInterval);
    // The lambda may capture by reference because sync returns only once it has run. The signal
    // path owns the writer afterwards.
    recordingWriteQueue_->sync([&] { signalPath_->prepareWriter(std::move(file)); });
    signalPath_->resetFailureState();
    // Read at each start, so changed settings apply from the next take. This replaces the
    // maximum-duration state and must therefore come before that state's start below.
    readCaptureSettings();

    engine_->setInterruptionHandler([this, generation](AudioInputEngine::Interruption lost) {
        // The sound server's thread; the engine is stopped before this
        // manager goes, so it is still here.
        QMetaObject::invokeMethod(
            this,
            [this, generation, lost] {
                // Compared on the main thread when the event runs. The observed generation is set
                // only after a successful start and cleared by a stop, so an event from a failed
                // start, or one queued behind a stop, finds no match and is dropped.
                if (observedCaptureGeneration_ == generation) {
                    handleCaptureInterruption(
                        lost == AudioInputEngine::Interruption::soundServerLost
                            ? CaptureInterruption{CaptureInterruption::Cause::soundServerWentAway,
                                                  soundServerStoppedMessage}
                            : CaptureInterruption{CaptureInterruption::Cause::microphoneWentAway,
                                                  microphoneDisconnectedMessage},
                        generation);
                }
            },
            Qt::QueuedConnection);
    });
    // Installed before the engine starts, so the first block delivered already has a receiver. The
    // handler carries the generation it belongs to.
    engine_->installTap(tapBufferFrames,
                        signalPath_->makeTapHandler(generation, configuration.channelPolicy));

    qCInfo(captureLog) << "Starting audio engine...";
    // From the stream's first delivery on, which may come before the start
    // returns.
    signalPath_->setCapturing(true);
    try {
        engine_->start();
    } catch (const PlatformError& error) {
        // Everything this attempt set up is undone before recovery, because a retry runs the whole
        // start again with a new engine and a new file.
        signalPath_->setCapturing(false);
        engine_->removeTap();
        cleanUpFailedStart();
        qCCritical(captureLog).noquote()
            << QStringLiteral("Audio engine start failed: %1 (error domain=%2 code=%3)")
                   .arg(error.description(), error.domain())
                   .arg(error.code());
        return recoverFromStartFailure(error, configuration, choice, attemptRecovery,
                                       forceSystemDefaultInput);
    }

    // Set only once the engine runs. These two fields outlast a pause, which is how resumeCapture
    // tells a paused take from an ended one.
    activeCaptureGeneration_ = generation;
    captureHardwareIsActive_ = true;
    installInterruptionObservers(generation);
    qCInfo(captureLog) << "Audio engine started successfully";
    scheduleMaxDurationTimer(maxDurationState_.start(environment_.clock->now()), generation);
    return generation;
}

void AudioCaptureManager::updateRecordingHeader() const {
    signalPath_->updateRecordingHeader();
}

AudioCaptureManager::InputChoice
AudioCaptureManager::chooseInputDevice(const AudioSourceConfiguration& configuration,
                                       bool forceSystemDefaultInput) {
    // The sources are listed once and kept in the choice, so a later failure message names the
    // same devices this decision was based on.
    InputChoice choice{environment_.listInputSources(), std::nullopt};
    AudioInputSelectionSupport::clearStoredSelectionIfUnavailable(
        AppPreferences(environment_.defaults), choice.sources);
    const AudioSourceResolution resolution =
        AudioSourceResolution::resolve(configuration.source, choice.sources);
    choice.requestedDevice = resolution.deviceID();
    // The requested device is still recorded in the choice, but the engine is not switched to it
    // and keeps the input it was made with.
    if (forceSystemDefaultInput) {
        return choice;
    }
    if (resolution.kind == AudioSourceResolution::Kind::unavailable) {
        qCCritical(captureLog).noquote()
            << QStringLiteral("Audio device \"%1\" is not present. Using default.")
                   .arg(configuration.source->displayName);
    }
    setInputDevice(choice.requestedDevice);
    return choice;
}

void AudioCaptureManager::setInputDevice(std::optional<quint32> deviceID) {
    if (!deviceID || !engine_) {
        return;
    }
    // A refused device is logged and does not fail the start: the take goes on with the engine's
    // default input.
    if (const int status = engine_->setInputDevice(*deviceID); status != 0) {
        qCCritical(captureLog).noquote()
            << QStringLiteral("Failed to set audio device %1: PulseAudio error %2. Using default.")
                   .arg(*deviceID)
                   .arg(status);
    }
}

void AudioCaptureManager::readCaptureSettings() {
    const UserDefaultsStore& defaults = *environment_.defaults;
    // Without stored values the silence threshold is 0.02 and the duration 3 seconds; whether
    // silence stops a take at all is a setting of its own.
    signalPath_->setSilenceSettings(AudioCaptureSignalPath::SilenceSettings{
        .enabled = defaults.boolean(Keys::silenceAutoStop),
        .threshold =
            static_cast<float>(defaults.storedNumber(Keys::silenceThreshold).value_or(0.02)),
        .durationSeconds = defaults.storedNumber(Keys::silenceDuration).value_or(3.0),
    });
    configureMaxDuration(defaults.number(Keys::maxRecordingDuration));
}

void AudioCaptureManager::cleanUpFailedStart() {
    captureHardwareIsActive_ = false;
    // The writer is closed before its file is removed. An error in removing it is ignored, so that
    // it does not replace the start failure being handled. The engine is kept, because
    // recoverFromStartFailure still reads it.
    resetWriterOnWriteQueue();
    if (lastRecordingURL_) {
        std::error_code ignored;
        std::filesystem::remove(*lastRecordingURL_, ignored);
    }
    lastRecordingURL_.reset();
}

quint64 AudioCaptureManager::recoverFromStartFailure(const PlatformError& error,
                                                     const AudioSourceConfiguration& configuration,
                                                     const InputChoice& choice,
                                                     bool attemptRecovery,
                                                     bool forceSystemDefaultInput) {
    using AudioInputSelectionSupport::StartupRecoveryAction;
    const std::optional<quint32> requested = choice.requestedDevice;
    const std::optional<quint32> defaultDevice = environment_.readDefaultInputDeviceID();
    const StartupRecoveryAction action = AudioInputSelectionSupport::startupRecoveryAction(
        error, *engine_, requested, defaultDevice);

    // Only a first attempt gets here with attemptRecovery true. The stored selection is cleared
    // only if the chosen action asks for it; otherwise the retry leaves the user's choice as it
    // was.
    if (attemptRecovery && action.kind == StartupRecoveryAction::Kind::retryWithSystemDefault) {
        if (action.clearStoredSelection) {
            AudioInputSelectionSupport::clearStoredSelection(AppPreferences(environment_.defaults),
                                                             AudioCaptureIntent::dictation);
            qCCritical(captureLog) << "Cleared stale microphone selection after startup failure";
        }
        qCCritical(captureLog) << "Retrying audio capture startup with system default input device";
        return startCapture(configuration, false, true);
    }

    // The message should name the device that was really tried. If device 7 was requested and the
    // default is 3, a failed forced retry looks up 3, while a first attempt that is not retried
    // looks up 7.
    const bool usedSystemDefault = forceSystemDefaultInput || !requested;
    const std::optional<quint32> currentDevice = usedSystemDefault ? defaultDevice : requested;
    std::optional<QString> currentName;
    QStringList names;
    for (const AudioInputSourceDevice& device : choice.sources) {
        names.append(device.name);
        // An empty currentDevice equals no id, so without a known default this finds nothing and
        // the search below takes over.
        if (!currentName && currentDevice == device.id) {
            currentName = device.name;
        }
    }
    // Falls back to the first source flagged as default. If there is none either, the message is
    // built without a current name.
    if (!currentName) {
        const auto firstDefault = std::find_if(choice.sources.begin(), choice.sources.end(),
                                               [](const auto& device) { return device.isDefault; });
        if (firstDefault != choice.sources.end()) {
            currentName = firstDefault->name;
        }
    }
    throw AudioCaptureError::engineStartFailed(AudioInputSelectionSupport::startupFailureMessage(
        error, *engine_, currentName, names, forceSystemDefaultInput));
}

// Pause, resume, stop

void AudioCaptureManager::pauseCapture() {
    // The take stays active while paused: its file, generation and hardware flag are kept. With
    // capturing off, handleCaptureInterruption ignores events until the resume.
    signalPath_->setCapturing(false);
    if (engine_ && captureHardwareIsActive_) {
        // The tap stays installed for the resume.
        engine_->stop();
    }
    maxDurationState_.pause(environment_.clock->now());
    maxDurationTimer_ = {};
}

void AudioCaptureManager::resumeCapture() {
    // Only a paused capture resumes: starting an engine whose capture has
    // ended would open the microphone with nothing to stop it.
    if (!engine_ || !captureHardwareIsActive_) {
        return;
    }
    signalPath_->setCapturing(true);
    try {
        engine_->start();
    } catch (...) {
        // A failed resume puts the take back into its paused state: the duration clock has not
        // been resumed, and the hardware flag is still set, so a later stop still tears down the
        // engine and closes the file.
        signalPath_->setCapturing(false);
        throw;
    }
    if (!activeCaptureGeneration_) {
        return;
    }
    scheduleMaxDurationTimer(maxDurationState_.resume(environment_.clock->now()),
                             *activeCaptureGeneration_);
}

QCoro::Task<> AudioCaptureManager::stopCapture() {
    return stopCapture(capturedAudioWaitLimit);
}

// Not a coroutine itself: everything except the wait for the file is done when it returns,
// including the change of generation. The returned task ends once the teardown job has closed the
// file.
QCoro::Task<> AudioCaptureManager::stopCapture(std::chrono::milliseconds capturedAudioWait) {
    activeCaptureGeneration_.reset();
    signalPath_->setCapturing(false);
    // What the input captured up to now still goes into the file, though the
    // capture's generation moves on below.
    signalPath_->keepWritingStoppedCapture(signalPath_->meterState().generation());
    // Takes the engine out of the manager, so the teardown job holds it and engine_ is empty when
    // the next start makes its own.
    std::shared_ptr<AudioInputEngine> finishing = stopCaptureHardware();
    maxDurationTimer_ = {};

    auto completion = std::make_shared<WriterDrainCompletion>();
    // The order inside the job saves the end of the take: the engine first hands over its last
    // audio, which may queue more blocks, and only then does the sync on the write queue close the
    // file behind them. The job holds what it needs by value and does not use the manager.
    captureTeardownQueue_->async([writeQueue = recordingWriteQueue_, path = signalPath_, completion,
                                  engine = std::move(finishing), capturedAudioWait]() mutable {
        // Off the main thread: the server may take a while to hand over the
        // take's last audio.
        if (engine) {
            engine->removeTapAfterCapturedAudio(capturedAudioWait);
            engine->stop();
            // Releases the job's hold on the engine here, before the wait for the write queue and
            // not at some later point when the job is destroyed.
            engine.reset();
        }
        // After every block already queued for writing.
        writeQueue->sync([&path] { path->resetWriter(); });
        completion->finish();
    });

    // From here on, events that carry the old generation are stale. The zero level is published
    // with the new generation, so the meter drops to rest and is not dropped as an old reading.
    const AudioCaptureMeterState::Reset reset = signalPath_->meterState().invalidateAndReset();
    signalPath_->publishLevel(0, reset.levels, reset.generation);
    maxDurationState_.stop();
    signalPath_->resetFailureState();
    return waitForDrain(std::move(completion));
}

// Returns the engine to tear down, or null when there is nothing to hand over: a substitute
// function did the work, or no hardware is active, as on a second stop in a row. The caller still
// queues its job then, to close the writer.
std::shared_ptr<AudioInputEngine> AudioCaptureManager::stopCaptureHardware() {
    if (stopCaptureHardwareOverride_) {
        stopCaptureHardwareOverride_();
        return nullptr;
    }
    if (!captureHardwareIsActive_) {
        return nullptr;
    }
    captureHardwareIsActive_ = false;
    removeInterruptionObservers();
    // Called at the moment of the stop, on this thread; the tap is removed later, on the teardown
    // queue.
    engine_->markStop();
    return std::shared_ptr<AudioInputEngine>(std::move(engine_));
}

void AudioCaptureManager::resetWriterOnWriteQueue() {
    recordingWriteQueue_->sync([this] { signalPath_->resetWriter(); });
}

// The common test for late events: false once a newer start or a stop has moved the generation on.
bool AudioCaptureManager::isCurrentCaptureGeneration(quint64 generation) const {
    return generation == signalPath_->meterState().generation();
}

// Callbacks and settings

void AudioCaptureManager::setStreamingCallback(StreamingCallback callback) {
    signalPath_->setStreamingCallback(std::move(callback));
}

void AudioCaptureManager::setSilenceCallback(SilenceCallback callback) {
    signalPath_->setSilenceCallback(std::move(callback));
}

void AudioCaptureManager::setCaptureErrorCallback(CaptureErrorCallback callback) {
    captureErrorCallback_.set(std::move(callback));
}

void AudioCaptureManager::configureSilenceDetection(bool enabled, float threshold,
                                                    double duration) {
    // Holds until the next start, where readCaptureSettings replaces these values with the stored
    // ones.
    signalPath_->setSilenceSettings({enabled, threshold, duration});
}

void AudioCaptureManager::configureMaxDuration(double seconds) {
    // Replaces the whole state, including any time already counted. A maximum of 0 or less means
    // no limit, as scheduleMaxDurationTimer then sets no timer.
    maxDurationState_ = RecordingMaxDurationState(seconds);
}

// Failures and interruptions

void AudioCaptureManager::installInterruptionObservers(quint64 generation) {
    // Removing first keeps a second call from leaving two sleep connections, each of which would
    // report.
    removeInterruptionObservers();
    observedCaptureGeneration_ = generation;
    if (environment_.sleepWatcher) {
        sleepObserver_ =
            connect(environment_.sleepWatcher, &SleepWatch::willSleep, this, [this, generation] {
                handleCaptureInterruption(
                    {CaptureInterruption::Cause::computerSlept, computerWentToSleepMessage},
                    generation);
            });
    }
}

void AudioCaptureManager::removeInterruptionObservers() {
    // May run repeatedly: disconnecting an empty connection does nothing.
    observedCaptureGeneration_.reset();
    disconnect(sleepObserver_);
    sleepObserver_ = {};
}

void AudioCaptureManager::handleCaptureInterruption(CaptureInterruption interruption,
                                                    quint64 generation) {
    // The claim comes last on purpose: an event that is stale, or that arrives while nothing is
    // being captured, must not take it from the one that counts.
    if (!isCurrentCaptureGeneration(generation) || !signalPath_->isCapturing() ||
        !signalPath_->claimFailureReport()) {
        return;
    }
    qCCritical(captureLog).noquote() << interruption.message;
    const QCoro::Task<> reporting = stopAndReport(this, std::move(interruption), generation);
}

// Static, with a guarded pointer held by value, because the manager may be destroyed while the
// coroutine waits. Failures from the signal path come here directly, which is why the generation
// is checked again.
QCoro::Task<> AudioCaptureManager::stopAndReport(QPointer<AudioCaptureManager> manager,
                                                 CaptureInterruption interruption,
                                                 quint64 generation) {
    if (!manager || !manager->isCurrentCaptureGeneration(generation)) {
        co_return;
    }
    // Copied before the wait: after it the manager may be gone and is not touched again.
    const CaptureErrorCallback callback = manager->captureErrorCallback_.get();
    // A lost input or server has nothing more to hand over.
    co_await manager->stopCapture(interruption.cause == CaptureInterruption::Cause::captureFailed ||
                                          interruption.cause ==
                                              CaptureInterruption::Cause::computerSlept
                                      ? capturedAudioWaitLimit
                                      : std::chrono::milliseconds(0));
    // Called only after the file is closed, so the receiver can open the finished take. It gets
    // the generation the take was started with, though the current one has moved on.
    if (callback) {
        callback(interruption, generation);
    }
}

// Maximum duration

void AudioCaptureManager::scheduleMaxDurationTimer(double interval, quint64 captureGeneration) {
    maxDurationTimer_ = {};
    // No limit is set, so no timer is needed; the negation also covers a value that is not a
    // number.
    if (!(maxDurationState_.maxDuration > 0)) {
        return;
    }
    if (interval > 0) {
        maxDurationTimer_ = DelayedMainActorTask::schedule(
            *environment_.clock, ContinuousClock::durationFromSeconds(interval),
            [this, captureGeneration] { requestAutoStop(captureGeneration); });
    } else {
        // No time is left, for example on a resume after the limit was used up, so the stop is
        // asked for at once and not through a timer.
        requestAutoStop(captureGeneration);
    }
}

void AudioCaptureManager::requestAutoStop(quint64 captureGeneration) const {
    if (!isCurrentCaptureGeneration(captureGeneration)) {
        return;
    }
    // The limit uses the same callback as silence and does not stop the capture here: the receiver
    // has to do that. Without a callback nothing happens.
    if (const SilenceCallback callback = signalPath_->silenceCallback()) {
        callback(captureGeneration);
    }
}

// Hardware changes

void AudioCaptureManager::installAudioHardwareListenersIfNeeded() {
    // At most one monitor is made, and none when the environment offers no way to watch. If
    // registering fails, this is logged and the manager works on without one.
    if (hardwareMonitor_ || !environment_.watchHardware) {
        return;
    }
    try {
        hardwareMonitor_ = environment_.watchHardware([this] {
            // The sound server's thread; the monitor goes before this manager.
            QMetaObject::invokeMethod(
                this, [this] { handleAudioHardwareInventoryDidChange(); }, Qt::QueuedConnection);
        });
    } catch (const PlatformError& error) {
        qCCritical(captureLog).noquote()
            << QStringLiteral("Failed to register audio hardware listener: PulseAudio error %1")
                   .arg(error.code());
    }
}

void AudioCaptureManager::handleAudioHardwareInventoryDidChange() {
    // Deals with the stored selection only. A running take is not touched here; the loss of its
    // input arrives through the engine's interruption handler.
    const AudioInputSelectionSupport::HardwareInventoryRefreshResult result =
        AudioInputSelectionSupport::handleHardwareInventoryRefresh(
            AppPreferences(environment_.defaults), *environment_.notificationCenter,
            environment_.listInputSources());
    if (result.didClearStoredSelection) {
        qCInfo(captureLog)
            << "Cleared unavailable microphone selection after audio hardware change";
    }
}

// Devices

QList<AudioInputDevice>
AudioCaptureManager::availableInputDevices(const AudioDeviceServer& server) {
    QList<AudioInputDevice> devices;
    for (const AudioInputSourceDevice& source :
         AudioSourceInventory::availableInputSources(server)) {
        devices.append(AudioInputDevice{source.id, source.name, source.isDefault});
    }
    return devices;
}

std::optional<quint32> AudioCaptureManager::defaultInputDeviceID(const AudioDeviceServer& server) {
    return AudioSourceInventory::defaultInputDeviceID(server);
}

QList<AudioOutputDevice>
AudioCaptureManager::availableOutputDevices(const AudioDeviceServer& server) {
    try {
        const AudioDeviceServer::Outputs outputs = server.outputs();
        QList<AudioOutputDevice> devices;
        for (const PulseSink& sink : outputs.sinks) {
            // Sinks without channels or without a description are left out of the list, since
            // there would be nothing to play on or to show.
            if (sink.channelCount == 0 || sink.description.isEmpty()) {
                continue;
            }
            devices.append(AudioOutputDevice{sink.index, sink.description,
                                             sink.name == outputs.defaultSinkName});
        }
        return devices;
    } catch (const PlatformError&) {
        // A server failure gives an empty list, so callers cannot tell it from a machine without
        // outputs.
        return {};
    }
}

std::optional<quint32> AudioCaptureManager::defaultOutputDeviceID(const AudioDeviceServer& server) {
    try {
        const AudioDeviceServer::Outputs outputs = server.outputs();
        for (const PulseSink& sink : outputs.sinks) {
            // The server names its default instead of giving an index, so the name is looked up
            // here. Sinks are not filtered as in the list above, so the index returned may be
            // missing from that list.
            if (sink.name == outputs.defaultSinkName) {
                return sink.index;
            }
        }
    } catch (const PlatformError&) {
    }
    // Reached when the server failed and also when no sink bears the default's name.
    return std::nullopt;
}

void AudioCaptureManager::setSystemDefaultOutputDevice(const AudioDeviceServer& server,
                                                       quint32 deviceID) {
    try {
        server.setDefaultOutput(deviceID);
    } catch (const PlatformError& error) {
        // Unlike the reading functions, a failed change is reported to the caller, with the
        // server's error code kept.
        throw AudioDeviceRoutingError::unableToSetSystemDefaultOutputDevice(error.code());
    }
}

} // namespace velmora
