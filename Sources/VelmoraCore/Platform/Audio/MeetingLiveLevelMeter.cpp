#include "MeetingLiveLevelMeter.h"

#include <algorithm>
#include <cmath>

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
    microphone_.store({});
    systemAudio_.store({});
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
    level(track).store(measure(buffer));
}

MeetingLiveCaptureLevels MeetingLiveLevelMeter::read() const {
    if (!isOpen_.load(std::memory_order_acquire)) {
        return {};
    }
    return {.microphone = microphone_.load(), .systemAudio = systemAudio_.load()};
}

MeetingLiveSourceLevel MeetingLiveLevelMeter::measure(const MeetingLiveAudioBuffer& buffer) {
    const std::vector<float>& samples = buffer.interleavedSamples;
    if (samples.empty()) {
        return {};
    }
    double sumOfSquares = 0.0;
    float peak = 0.0F;
    for (const float sample : samples) {
        sumOfSquares += double(sample) * double(sample);
        peak = std::max(peak, std::abs(sample));
    }
    return {.rms = static_cast<float>(std::sqrt(sumOfSquares / double(samples.size()))),
            .peak = peak};
}

MeetingLiveLevelMeter::TrackLevel& MeetingLiveLevelMeter::level(MeetingLiveCaptureTrack track) {
    return track == MeetingLiveCaptureTrack::microphone ? microphone_ : systemAudio_;
}

} // namespace velmora
