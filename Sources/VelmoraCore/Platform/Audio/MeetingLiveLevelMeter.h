#pragma once

#include "MeetingLiveAudioBuffer.h"
#include "MeetingLiveCaptureTrack.h"
#include "MeetingLiveLevelWindow.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureLevels.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveSourceLevel.h"

#include <atomic>

namespace velmora {

// The level of each track of a live meeting over its last 50 ms of frames
// (MeetingLiveLevelWindow), handed from the thread that appends the blocks
// to any reader without a lock: each value is an atomic of its own, so a
// reader may see one track a block ahead of the other, never a torn value.
// open(), close() and record() are called one at a time (the backend holds
// its state lock for each); read() from any thread.
class MeetingLiveLevelMeter {
public:
    // A capture begins: both tracks read silence until their first block,
    // and no sample of an earlier capture counts.
    void open();
    // The capture is over: read() answers nothing again.
    void close();
    // Adds a block of the track to its window and publishes the window's
    // level; an empty block leaves the level as it was.
    void record(MeetingLiveCaptureTrack track, const MeetingLiveAudioBuffer& buffer);
    // Both tracks' levels while open, nothing otherwise.
    MeetingLiveCaptureLevels read() const;

private:
    struct TrackLevel {
        std::atomic<float> rms{0.0F};
        std::atomic<float> peak{0.0F};
        // Only on the recording side.
        MeetingLiveLevelWindow window;

        void store(MeetingLiveSourceLevel level);
        MeetingLiveSourceLevel load() const;
    };

    TrackLevel& level(MeetingLiveCaptureTrack track);

    std::atomic<bool> isOpen_{false};
    TrackLevel microphone_;
    TrackLevel systemAudio_;
};

} // namespace velmora
