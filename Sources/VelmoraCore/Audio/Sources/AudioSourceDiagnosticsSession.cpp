/*
 * A test picks an input, taps its buffers on the sound system's thread and posts each measured
 * result to the main thread, where it becomes the snapshot. The engine, the snapshot and the
 * running flag change on the main thread only. A generation number ties every posted result to its
 * test; stop() moves it on, which makes whatever is still queued stale.
 */
#include "AudioSourceDiagnosticsSession.h"

#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"
#include "VelmoraCore/Audio/Sources/AudioSourceResolution.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QLoggingCategory>

#include <cmath>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(diagnosticsLog, "com.dantrel.AudioSourceDiagnostics")

} // namespace

const QString AudioSourceDiagnosticsSession::noInputDeviceMessage =
    QStringLiteral("No audio input device is available.");

AudioSourceDiagnosticsSession::AudioSourceDiagnosticsSession(std::optional<double> autoStopAfter,
                                                             ContinuousClock& clock,
                                                             EngineFactory makeEngine,
                                                             SourceLister listInputSources,
                                                             QObject* parent)
    : QObject(parent)
    , defaultAutoStopAfter_(autoStopAfter)
    , clock_(clock)
    , makeEngine_(std::move(makeEngine))
    , listInputSources_(std::move(listInputSources)) {}

AudioSourceDiagnosticsSession::~AudioSourceDiagnosticsSession() {
    // The tap posts to this object; once it is removed nothing more arrives.
    stopTask_.cancel();
    // The engine is shut down directly rather than through stop(), so no signal is emitted during
    // destruction.
    if (engine_) {
        engine_->removeTap();
        engine_->stop();
    }
}

void AudioSourceDiagnosticsSession::start(const AudioSourceConfiguration& configuration) {
    start(configuration, defaultAutoStopAfter_);
}

void AudioSourceDiagnosticsSession::start(const AudioSourceConfiguration& configuration,
                                          std::optional<double> autoStopAfter) {
    // Ends the old test first and gives the new one a fresh generation. With generation_ at 4,
    // this start runs as 5; the next stop makes it 6, and results still queued under 5 are
    // dropped. If anything below throws, no test is left running.
    stop();
    std::unique_ptr<AudioInputEngine> engine = makeEngine_();

    QString sourceName = AudioSourceConfiguration::systemDefaultSourceName;
    if (configuration.source) {
        sourceName = configuration.source->displayName;
        // The device is chosen before the format is read below, since the format has to be that of
        // the input the test will record.
        chooseInputDevice(*engine, *configuration.source);
    }
    const AudioChannelPolicy policy = configuration.channelPolicy;
    const std::optional<AudioCaptureIntent> intent = configuration.intent;
    const auto snapshotWith = [&](QList<AudioChannelActivity> channels, AudioSourceHealth health) {
        return AudioSourceDiagnosticsSnapshot{sourceName, std::move(channels), std::move(health),
                                              policy, intent};
    };

    const AudioInputEngine::Format format = engine->inputFormat();
    // Written as a negation so that a NaN sample rate is refused along with zero and negative
    // ones.
    if (!(format.sampleRate > 0) || format.channelCount == 0) {
        publish(snapshotWith({}, AudioSourceHealth::unavailable(noInputDeviceMessage)));
        throw AudioCaptureError::noInputDevice();
    }

    // Runs on the sound system's thread. The destructor removes the tap
    // before this object goes, and Qt drops what is still queued for it.
    // Buffers and interruptions still queued when this test ends (stopped,
    // replaced or interrupted) are dropped: they belong to an older test.
    const quint64 generation = generation_;
    // The tap works on the buffer and on captured copies; the members generation_ and snapshot_
    // are touched only in the queued call.
    engine->installTap(
        bufferFrames, [this, generation, sourceName, policy, intent](const AudioPCMBuffer& buffer) {
            QList<AudioChannelActivity> channels = AudioChannelProjector::diagnostics(buffer);
            // The verdict needs the channels, so it is reached before they are moved into the
            // snapshot.
            AudioSourceHealth health = AudioChannelProjector::health(channels, policy);
            AudioSourceDiagnosticsSnapshot snapshot{sourceName, std::move(channels),
                                                    std::move(health), policy, intent};
            QMetaObject::invokeMethod(
                this,
                [this, generation, snapshot = std::move(snapshot)] {
                    if (generation == generation_) {
                        publish(snapshot);
                    }
                },
                Qt::QueuedConnection);
        });

    // Also the sound system's thread: the input went away or was taken
    // from the test. The test ends on a snapshot that says so.
    engine->setInterruptionHandler(
        [this, generation, sourceName, policy, intent](AudioInputEngine::Interruption /*lost*/) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, sourceName, policy, intent] {
                    if (generation != generation_) {
                        return;
                    }
                    // Stopping comes first: isRunning turns false before the unavailable snapshot
                    // appears, and the generation moves on, so measurements queued behind this
                    // call cannot overwrite that snapshot.
                    stop();
                    publish(AudioSourceDiagnosticsSnapshot{
                        sourceName,
                        {},
                        AudioSourceHealth::unavailable(noInputDeviceMessage),
                        policy,
                        intent});
                },
                Qt::QueuedConnection);
        });

    try {
        // The engine is still local here and becomes the member only once it has started; after a
        // failure it is destroyed as the exception leaves.
        engine->start();
    } catch (const PlatformError& error) {
        engine->removeTap();
        publish(snapshotWith({}, AudioSourceHealth::unavailable(error.description())));
        qCCritical(diagnosticsLog).noquote()
            << QStringLiteral("Audio source diagnostics failed: %1").arg(error.description());
        throw;
    }
    engine_ = std::move(engine);
    setRunning(true);
    // Buffers may arrive as soon as the engine starts, but their results are queued and run after
    // this function returns, so this silent snapshot comes before the first measured one.
    publish(snapshotWith({}, AudioSourceHealth::silent()));
    // Scheduled last, so the time counts from a successful start and a failed one leaves no
    // automatic stop behind.
    scheduleAutoStop(autoStopAfter);
}

void AudioSourceDiagnosticsSession::chooseInputDevice(AudioInputEngine& engine,
                                                      const AudioSourceIdentity& source) const {
    // Whatever goes wrong here, the test goes on with the default input under
    // the chosen name.
    const AudioSourceResolution resolution =
        AudioSourceResolution::resolve(source, listInputSources_());
    if (resolution.kind == AudioSourceResolution::Kind::unavailable) {
        qCCritical(diagnosticsLog).noquote()
            << QStringLiteral("Diagnostics input device \"%1\" is not present.")
                   .arg(source.displayName);
        return;
    }
    // Without a device number nothing is set, and the engine keeps its default input.
    const std::optional<quint32> device = resolution.deviceID();
    if (!device) {
        return;
    }
    if (const int status = engine.setInputDevice(*device); status != 0) {
        qCCritical(diagnosticsLog).noquote()
            << QStringLiteral("Failed to set diagnostics input device %1: PulseAudio error %2.")
                   .arg(*device)
                   .arg(status);
    }
}

void AudioSourceDiagnosticsSession::stop() {
    // Counts on even when no engine runs, so every call makes earlier deliveries stale.
    ++generation_;
    stopTask_ = {};
    if (engine_) {
        // The tap goes before the engine is stopped and destroyed, as in the destructor, so no
        // buffer is delivered during the shutdown.
        engine_->removeTap();
        engine_->stop();
        engine_.reset();
    }
    setRunning(false);
}

void AudioSourceDiagnosticsSession::publish(AudioSourceDiagnosticsSnapshot snapshot) {
    // The value is stored before the signal, so receivers read the new snapshot; the signal is
    // emitted even when the value is the same as before.
    snapshot_ = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void AudioSourceDiagnosticsSession::setRunning(bool running) {
    // Only real changes are announced. Restarting a running test therefore emits twice, once for
    // false in stop() and once for true after the new engine has started.
    if (isRunning_ == running) {
        return;
    }
    isRunning_ = running;
    Q_EMIT isRunningChanged();
}

void AudioSourceDiagnosticsSession::scheduleAutoStop(std::optional<double> seconds) {
    // None, zero, negative and NaN all mean no automatic stop; 2.5 ends the test two and a half
    // seconds later on the session's clock.
    if (!seconds || !(*seconds > 0)) {
        return;
    }
    stopTask_ = DelayedMainActorTask::schedule(
        clock_, ContinuousClock::durationFromSeconds(*seconds), [this] { stop(); });
}

} // namespace velmora
