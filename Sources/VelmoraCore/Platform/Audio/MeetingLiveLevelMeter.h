#pragma once

#include "MeetingLiveAudioBuffer.h"
#include "MeetingLiveCaptureTrack.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureLevels.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveSourceLevel.h"

#include <atomic>

namespace velmora {

// The level of the last block of each track of a live meeting, handed from
// the thread that appends the blocks to any reader without a lock: each
// value is an atomic of its own, so a reader may see one track a block ahead
// of the other, never a torn value.
class MeetingLiveLevelMeter {
public:
    // A capture begins: both tracks read silence until their first block.
    void open();
    // The capture is over: read() answers nothing again.
    void close();
    // Measures a block of the track; an empty block leaves the level as it
    // was.
    void record(MeetingLiveCaptureTrack track, const MeetingLiveAudioBuffer& buffer);
    // Both tracks' levels while open, nothing otherwise.
    MeetingLiveCaptureLevels read() const;

    // The block's RMS and peak over all its samples.
    static MeetingLiveSourceLevel measure(const MeetingLiveAudioBuffer& buffer);

private:
    struct TrackLevel {
        std::atomic<float> rms{0.0F};
        std::atomic<float> peak{0.0F};

        void store(MeetingLiveSourceLevel level);
        MeetingLiveSourceLevel load() const;
    };

    TrackLevel& level(MeetingLiveCaptureTrack track);

    std::atomic<bool> isOpen_{false};
    TrackLevel microphone_;
    TrackLevel systemAudio_;
};

} // namespace velmora
