#pragma once

#include "VelmoraCore/Audio/Capture/AudioCaptureMeterState.h"
#include "VelmoraCore/Contracts/Audio/AudioChannelPolicy.h"
#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Support/LockGuarded.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AudioSampleRateConverter;
class SerialDispatchQueue;
class SoundFileWriter;

// The dictation recorder's audio between the input tap and the file. On the
// sound server's thread each buffer is metered, checked for silence and
// reduced to one channel; on the serial write queue it is converted to
// 16 kHz, written to the file and handed to the streaming consumer, in
// capture order. Failures found on either thread are reported once per
// capture through the failure reporter.
//
// AudioCaptureManager owns the path and drives its capture life cycle; the
// tap and the write queue reach it through weak references, so work that
// arrives after the manager is gone is dropped.
class AudioCaptureSignalPath : public std::enable_shared_from_this<AudioCaptureSignalPath> {
public:
    // level in 0...1, the 48 latest levels, the capture generation.
    using LevelCallback =
        std::function<void(float level, const std::vector<float>& levels, quint64 generation)>;
    using SamplesCallback = std::function<void(const std::vector<float>& samples)>;
    using GenerationCallback = std::function<void(quint64 generation)>;
    // Called once per capture, on the reporting thread, with a failure's
    // message; the manager takes it to the main thread.
    using FailureReporter = std::function<void(const QString& message, quint64 generation)>;

    struct SilenceSettings {
        bool enabled = false;
        float threshold = 0.02F;
        double durationSeconds = 3.0;

        bool operator==(const SilenceSettings&) const = default;
    };

    static constexpr double recordingSampleRate = 16000;
    static constexpr int maxConsecutiveWriteErrors = 3;

    static const QString conversionFailedMessage;
    static const QString writeFailedRepeatedlyMessage;

    // clock gives the silence timer's time; its now() is read on the sound
    // server's thread while silence detection is on.
    AudioCaptureSignalPath(LevelCallback onLevelUpdate, FailureReporter reportFailure,
                           std::shared_ptr<SerialDispatchQueue> writeQueue, ContinuousClock& clock);
    ~AudioCaptureSignalPath();
    AudioCaptureSignalPath(const AudioCaptureSignalPath&) = delete;
    AudioCaptureSignalPath& operator=(const AudioCaptureSignalPath&) = delete;

    AudioCaptureMeterState& meterState() { return meterState_; }
    const AudioCaptureMeterState& meterState() const { return meterState_; }

    // Buffers are processed only while capturing.
    bool isCapturing() const { return isCapturing_.get(); }
    void setCapturing(bool capturing) { isCapturing_.set(capturing); }
    // A stopped capture whose input still hands over what it captured before
    // the stop: its buffers go on into the file (unmetered, unstreamed)
    // until the writer is reset.
    void keepWritingStoppedCapture(quint64 generation) { finishingGeneration_.set(generation); }

    void setSilenceSettings(const SilenceSettings& settings) { silenceSettings_.set(settings); }
    SilenceSettings silenceSettings() const { return silenceSettings_.get(); }

    void setStreamingCallback(SamplesCallback callback) {
        streamingCallback_.set(std::move(callback));
    }
    void setSilenceCallback(GenerationCallback callback) {
        silenceCallback_.set(std::move(callback));
    }
    GenerationCallback silenceCallback() const { return silenceCallback_.get(); }

    // Calls the level callback on the calling thread.
    void publishLevel(float level, const std::vector<float>& levels, quint64 generation) const;

    // A capture failure of generation: dropped unless the generation is
    // current and nothing was reported for this capture yet.
    void reportCaptureFailure(const QString& message, quint64 generation);
    // Marks the capture's one report as taken; false when it already was.
    bool claimFailureReport();
    // A new capture may report again and write errors count from zero.
    void resetFailureState();

    // The tap for one capture: processes each buffer of the input, holding
    // this path weakly.
    AudioInputEngine::TapHandler makeTapHandler(quint64 generation, AudioChannelPolicy policy);

    // On the write queue only: forget the file (closing it), the output, the
    // converter and a stopped capture still written; then, with
    // prepareWriter, write to a new file.
    void resetWriter();
    void prepareWriter(std::unique_ptr<SoundFileWriter> file);
    // From any thread: the open file's header counts what was written so far.
    // A reset meanwhile closes the file once this returns.
    void updateRecordingHeader() const;
    // From any thread: the file being written; none between takes.
    std::optional<std::filesystem::path> recordingFile() const;

private:
    struct WriteState {
        // Once set, the writer ignores further blocks of the capture.
        bool converterCreationFailed = false;
        // File-write failures in a row.
        int writeErrorCount = 0;
    };

    // What the tap does with one buffer on the sound server's thread.
    void processTapBuffer(const AudioPCMBuffer& buffer, quint64 generation,
                          const AudioChannelPolicy& policy);
    // What the write queue does with the samples the tap queued.
    void writeCapturedSamples(const std::vector<float>& samples, double inputSampleRate,
                              quint64 generation);
    // Projects the buffer to one channel and queues it for writing.
    void queueForWriting(const AudioPCMBuffer& buffer, quint64 generation,
                         const AudioChannelPolicy& policy);
    bool isFinishing(quint64 generation) const { return finishingGeneration_.get() == generation; }
    void checkSilence(float level, quint64 generation, const SilenceSettings& settings);
    std::unique_ptr<AudioSampleRateConverter>& converterFor(double inputSampleRate);
    void writeToFile(const std::vector<float>& output, quint64 generation);

    const LevelCallback onLevelUpdate_;
    const FailureReporter reportFailure_;
    const std::shared_ptr<SerialDispatchQueue> writeQueue_;
    ContinuousClock& clock_;

    AudioCaptureMeterState meterState_;
    LockGuarded<bool> isCapturing_{false};
    LockGuarded<std::optional<quint64>> finishingGeneration_;
    LockGuarded<SilenceSettings> silenceSettings_;
    LockGuarded<SamplesCallback> streamingCallback_;
    LockGuarded<GenerationCallback> silenceCallback_;
    LockGuarded<bool> hasReportedCaptureFailure_{false};
    LockGuarded<WriteState> writeState_;

    // Set and written on the write queue; its header is also updated from
    // other threads.
    LockGuarded<std::shared_ptr<SoundFileWriter>> audioFile_;
    // Touched on the write queue only.
    bool hasRecordingOutput_ = false;
    std::unique_ptr<AudioSampleRateConverter> recordingConverter_;
};

} // namespace velmora
