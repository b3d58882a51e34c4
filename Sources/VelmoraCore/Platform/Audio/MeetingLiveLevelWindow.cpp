/*
 * Keeps a sliding window of recent samples and measures it anew after each block. add() restarts
 * on a format change, appends whole frames, trims the oldest and hands the rest to measure().
 */
#include "MeetingLiveLevelWindow.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

std::size_t windowFrames(const MeetingLiveAudioFormat& format) {
    const double seconds = std::chrono::duration<double>(MeetingLiveLevelWindow::span).count();
    // 48000 Hz gives 2400 frames; a rate of 0 gives 1, so the window always has room for a frame.
    return std::max<std::size_t>(1, std::size_t(std::lround(format.sampleRate * seconds)));
}

} // namespace

MeetingLiveSourceLevel MeetingLiveLevelWindow::add(const MeetingLiveAudioBuffer& buffer) {
    if (buffer.format != format_) {
        format_ = buffer.format;
        recent_.clear();
    }
    const std::size_t capacity = windowFrames(format_) * buffer.samplesPerFrame();
    const std::vector<float>& samples = buffer.interleavedSamples;
    // Whole frames only, so that the window never starts inside a frame.
    const std::size_t whole = samples.size() - samples.size() % buffer.samplesPerFrame();
    // For 48 kHz stereo the capacity is 4800 samples, so a block of 32000 copies only its last
    // 4800.
    const std::size_t kept = std::min(whole, capacity);
    recent_.insert(recent_.end(), samples.begin() + std::ptrdiff_t(whole - kept),
                   samples.begin() + std::ptrdiff_t(whole));
    if (recent_.size() > capacity) {
        // Capacity is a multiple of the frame size, so the cut falls between frames.
        recent_.erase(recent_.begin(), recent_.end() - std::ptrdiff_t(capacity));
    }
    return measure(recent_);
}

void MeetingLiveLevelWindow::clear() {
    format_ = {};
    recent_.clear();
}

MeetingLiveSourceLevel MeetingLiveLevelWindow::measure(std::span<const float> samples) {
    if (samples.empty()) {
        return {};
    }
    // Samples 0.6 and -0.8 sum to 1.0, giving an RMS of about 0.707 and a peak of 0.8.
    double sumOfSquares = 0.0;
    float peak = 0.0F;
    for (const float sample : samples) {
        sumOfSquares += double(sample) * double(sample);
        peak = std::max(peak, std::abs(sample));
    }
    return {.rms = static_cast<float>(std::sqrt(sumOfSquares / double(samples.size()))),
            .peak = peak};
}

} // namespace velmora
