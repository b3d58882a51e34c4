/*
 * Passes each track's level from the recording side to readers through atomics. record() runs a
 * block through its track's window and stores the result, which read() copies out while the meter
 * is open. close() only lowers the flag; the old values stay until open() resets them.
 */
#include "MeetingLiveLevelMeter.h"

namespace velmora {

void MeetingLiveLevelMeter::TrackLevel::store(MeetingLiveSourceLevel level) {
    rms.store(level.rms, std::memory_order_relaxed);
    peak.store(level.peak, std::memory_order_relaxed);
}

MeetingLiveSourceLevel MeetingLiveLevelMeter::TrackLevel::load() const {
    return {.rms = rms.load(std::memory_order_relaxed),
            .peak = peak.load(std::memory_order_relaxed)};
}

void MeetingLiveLevelMeter::open() {
    for (TrackLevel* track : {&microphone_, &systemAudio_}) {
        track->window.clear();
        track->store({});
    }
    // Raised after the resets: paired with the acquire in read(), it ensures that a reader who
    // sees the meter open does not see levels from before the reset.
    isOpen_.store(true, std::memory_order_release);
}

void MeetingLiveLevelMeter::close() {
    isOpen_.store(false, std::memory_order_release);
}

void MeetingLiveLevelMeter::record(MeetingLiveCaptureTrack track,
                                   const MeetingLiveAudioBuffer& buffer) {
    if (buffer.interleavedSamples.empty()) {
        return;
    }
    TrackLevel& measured = level(track);
    measured.store(measured.window.add(buffer));
}

MeetingLiveCaptureLevels MeetingLiveLevelMeter::read() const {
    if (!isOpen_.load(std::memory_order_acquire)) {
        return {};
    }
    return {.microphone = microphone_.load(), .systemAudio = systemAudio_.load()};
}

MeetingLiveLevelMeter::TrackLevel& MeetingLiveLevelMeter::level(MeetingLiveCaptureTrack track) {
    return track == MeetingLiveCaptureTrack::microphone ? microphone_ : systemAudio_;
}

} // namespace velmora
