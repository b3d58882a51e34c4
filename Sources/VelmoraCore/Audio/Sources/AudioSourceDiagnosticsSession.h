#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Audio/Sources/AudioSourceDiagnosticsSnapshot.h"
#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// A test capture of one input source: while it runs, every buffer of the
// input is measured and judged under the configuration's channel rule, and
// the result is published as the snapshot. Lives on the main thread; the
// snapshot keeps its last value after the capture stops, until the next
// start replaces it. A test whose input goes away (unplugged, suspended or
// taken by the sound server) stops and publishes an unavailable snapshot.
class AudioSourceDiagnosticsSession final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    using EngineFactory = std::function<std::unique_ptr<AudioInputEngine>()>;
    using SourceLister = std::function<QList<AudioInputSourceDevice>()>;

    // Frames per measured buffer.
    static constexpr int bufferFrames = 1024;
    // The verdict published when no input can be recorded.
    static const QString noInputDeviceMessage;

    // Records through the engines makeEngine makes and counts the automatic
    // stop on clock. autoStopAfter is in seconds; none, zero or less means no
    // automatic stop. listInputSources gives the inputs present now, among
    // which the configuration's source is found.
    AudioSourceDiagnosticsSession(std::optional<double> autoStopAfter, ContinuousClock& clock,
                                  EngineFactory makeEngine, SourceLister listInputSources,
                                  QObject* parent = nullptr);
    ~AudioSourceDiagnosticsSession() override;

    const std::optional<AudioSourceDiagnosticsSnapshot>& snapshot() const { return snapshot_; }
    bool isRunning() const { return isRunning_; }

    // Stops any running test, then starts one on the configuration's source
    // (the system's default input without one) with the session's automatic
    // stop. The source is found through AudioSourceResolution; one that is
    // not present now is logged and the default input is tested under its
    // name. Throws AudioCaptureError (noInputDevice) when there is no input
    // to record and PlatformError when the input cannot be opened; both
    // publish an unavailable snapshot first.
    void start(const AudioSourceConfiguration& configuration);
    void start(const AudioSourceConfiguration& configuration, std::optional<double> autoStopAfter);
    // Ends the test; harmless when nothing runs.
    void stop();

Q_SIGNALS:
    void snapshotChanged();
    void isRunningChanged();

private:
    void chooseInputDevice(AudioInputEngine& engine, const AudioSourceIdentity& source) const;
    void publish(AudioSourceDiagnosticsSnapshot snapshot);
    void setRunning(bool running);
    void scheduleAutoStop(std::optional<double> seconds);

    const std::optional<double> defaultAutoStopAfter_;
    ContinuousClock& clock_;
    const EngineFactory makeEngine_;
    const SourceLister listInputSources_;
    std::unique_ptr<AudioInputEngine> engine_;
    DelayedMainActorTask::Handle stopTask_;
    std::optional<AudioSourceDiagnosticsSnapshot> snapshot_;
    bool isRunning_ = false;
    // Moves on with every stop, so each test's late deliveries are known.
    quint64 generation_ = 0;
};

} // namespace velmora
