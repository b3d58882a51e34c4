#pragma once

#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackend.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureRequest.h"
#include "VelmoraCore/Platform/Audio/MeetingLiveCaptureTrack.h"
#include "VelmoraCore/Platform/Audio/MeetingLiveLevelMeter.h"
#include "VelmoraCore/Platform/Audio/MeetingLiveSampleSource.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

class MeetingLiveAudioFileWriter;
class MeetingLiveCaptureStopNotifier;

// Records a live meeting as two tracks: what the computer plays (the monitor
// of the sound server's default output, 48 kHz stereo) and the microphone
// (the meeting microphone's remembered source, else the default input, at its
// own rate and at most two channels), each into its own 32-bit float WAVE
// file of the request.
//
// Buffers of both tracks are appended one at a time on the serial queue
// "com.velmora.meetings.liveCapture.samples", never on the sound server's
// thread, under the one lock that also guards the capture's state; each
// appended buffer also sets its track's level, which levels() reads without
// that lock. A capture
// that breaks down by itself (a failed append, a source that goes away, a
// server that quits) is stopped and cleaned up by the backend, which posts
// one unexpected-stop notice for it.
//
// Made through make(): the failure clean-up runs on a worker thread holding
// the backend weakly.
class PulseMeetingLiveCaptureBackend final
    : public MeetingLiveCaptureBackend,
      public std::enable_shared_from_this<PulseMeetingLiveCaptureBackend> {
public:
    // Opens the request's two sources; throws when they cannot be found.
    using SampleSourceFactory =
        std::function<std::unique_ptr<MeetingLiveSampleSource>(const MeetingLiveCaptureRequest&)>;

    // Records from the PulseAudio server, posting on stopNotifier.
    static std::shared_ptr<PulseMeetingLiveCaptureBackend>
    make(MeetingLiveCaptureStopNotifier& stopNotifier);
    static std::shared_ptr<PulseMeetingLiveCaptureBackend>
    make(SampleSourceFactory sampleSources, MeetingLiveCaptureStopNotifier& stopNotifier);

    ~PulseMeetingLiveCaptureBackend() override;

    // Always available: whether this backend exists at all is the default
    // backend's decision.
    MeetingLiveCaptureBackendAvailability availability() const override;
    // Completes once both sources record. Throws captureAlreadyRunning while
    // a capture runs, the source's error when a source cannot be opened.
    QCoro::Task<> startCapture(MeetingLiveCaptureRequest request) override;
    // Stops both sources and completes with both files closed, holding every
    // buffer delivered before. Does nothing when no capture runs.
    QCoro::Task<> stopCapture() override;
    // Both tracks' last levels, from the start until the capture is cleaned
    // up.
    MeetingLiveCaptureLevels levels() const override;

    const QString& sampleQueueLabel() const { return sampleHandlerQueue_.label(); }

private:
    struct Token {};

public:
    PulseMeetingLiveCaptureBackend(Token, SampleSourceFactory sampleSources,
                                   MeetingLiveCaptureStopNotifier& stopNotifier);

private:
    void startOnWorker(const MeetingLiveCaptureRequest& request);
    void stopOnWorker(const std::shared_ptr<MeetingLiveSampleSource>& source);
    void receive(MeetingLiveCaptureTrack track, MeetingLiveAudioBuffer buffer);
    void append(MeetingLiveCaptureTrack track, const MeetingLiveAudioBuffer& buffer);
    void handleInternalFailure(const QString& errorMessage);
    void handleSourceStop(const QString& reason);
    // Stops the source of the capture that failed and, when that capture is
    // still the running one, cleans up and posts the notice (when a meeting
    // is given).
    void finishFailedCapture(const std::shared_ptr<MeetingLiveSampleSource>& source,
                             const std::optional<QUuid>& meetingID, const QString& errorMessage);
    void cleanupState();

    const SampleSourceFactory sampleSources_;
    MeetingLiveCaptureStopNotifier& stopNotifier_;

    // Guards the five fields below; held for each whole append.
    std::mutex stateLock_;
    std::shared_ptr<MeetingLiveSampleSource> source_;
    std::optional<MeetingLiveCaptureRequest> activeRequest_;
    std::unique_ptr<MeetingLiveAudioFileWriter> microphoneWriter_;
    std::unique_ptr<MeetingLiveAudioFileWriter> systemAudioWriter_;
    bool isStoppingInternally_ = false;

    // Written on the sample queue, read from any thread.
    MeetingLiveLevelMeter levelMeter_;

    // Last, so that it is drained and joined before the fields above go.
    SerialDispatchQueue sampleHandlerQueue_{
        QStringLiteral("com.velmora.meetings.liveCapture.samples")};
};

} // namespace velmora
