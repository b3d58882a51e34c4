#pragma once

#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureRequest.h"
#include "VelmoraCore/Platform/Audio/MeetingLiveAudioFormat.h"
#include "VelmoraCore/Platform/Audio/MeetingLiveSampleSource.h"

#include <QString>

#include <memory>
#include <mutex>

namespace velmora {

class PulseCaptureStream;
class PulseConnection;

// The two sources of a live meeting on one connection to the PulseAudio
// server: the monitor of the default output, recorded as 48 kHz stereo, and
// the microphone, recorded at its own rate with at most two channels.
class PulseMeetingLiveSampleSource final : public MeetingLiveSampleSource {
public:
    // The sources for the request: its meeting microphone's remembered
    // source name (avCaptureUniqueID), else the server's default input.
    // Throws PlatformError when the server cannot be reached and
    // PulseMeetingLiveCaptureError::noShareableDisplay when there is no
    // default output to monitor.
    static std::unique_ptr<MeetingLiveSampleSource> open(const MeetingLiveCaptureRequest& request);

    ~PulseMeetingLiveSampleSource() override;

    // Throws failedToAddOutput with the server's description when a source
    // refuses to record.
    void start(SamplesHandler samples, StopHandler stopped) override;
    void stop() override;

    const QString& systemAudioSourceName() const { return systemAudio_.sourceName; }
    const QString& microphoneSourceName() const { return microphone_.sourceName; }

private:
    struct Track {
        QString sourceName;
        MeetingLiveAudioFormat format;
    };

    PulseMeetingLiveSampleSource(std::shared_ptr<PulseConnection> connection, Track systemAudio,
                                 Track microphone);
    std::unique_ptr<PulseCaptureStream> makeStream(MeetingLiveCaptureTrack track,
                                                   const Track& source,
                                                   const SamplesHandler& samples,
                                                   const StopHandler& stopped) const;

    std::shared_ptr<PulseConnection> connection_;
    Track systemAudio_;
    Track microphone_;
    // Stops may come from the caller and from a failure at once.
    std::mutex streamsLock_;
    std::unique_ptr<PulseCaptureStream> systemAudioStream_;
    std::unique_ptr<PulseCaptureStream> microphoneStream_;
};

} // namespace velmora
