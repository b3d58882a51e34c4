#pragma once

// Live audio for the sliding-window recognizer's tests: 44.1 kHz stereo
// buffers whose samples, once converted to 16 kHz, hold
// their encoder frame number (index / 1280) plus one half, so the in-process
// models of FrameEchoModels read where each window starts even after
// resampling.

#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowTranscriptionUpdate.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"
#include "Kestrune/Shared/Concurrency/Channel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::test {

inline constexpr double liveRate = 44100;

// The stream's audio from second `from` to second `to`.
inline AudioPCMBuffer liveAudio(double from, double to) {
    const auto first = static_cast<std::int64_t>(std::llround(from * liveRate));
    const auto last = static_cast<std::int64_t>(std::llround(to * liveRate));
    std::vector<float> channel(static_cast<std::size_t>(last - first));
    for (std::size_t frame = 0; frame < channel.size(); ++frame) {
        const double at16k = double(first + std::int64_t(frame)) / liveRate * 16000;
        channel[frame] = float(std::floor(at16k / 1280)) + 0.5F;
    }
    return AudioPCMBuffer::fromChannels(liveRate, {channel, channel}).value();
}

// Seconds [from, to) of the stream in buffers of one second that start and
// end on half seconds (the first and last may be shorter). Each buffer is
// converted on its own, which softens its first samples; the windows start
// on whole seconds, so no window starts there.
inline void streamSeconds(SlidingWindowAsrManager& manager, int from, int to) {
    double start = from;
    while (start < to) {
        const double end = std::min(double(to), std::floor(start + 0.5) + 0.5);
        manager.streamAudio(liveAudio(start, end));
        start = end;
    }
}

// Everything left in an ended stream of updates.
inline std::vector<SlidingWindowTranscriptionUpdate>
drain(const Channel<SlidingWindowTranscriptionUpdate>& updates) {
    std::vector<SlidingWindowTranscriptionUpdate> received;
    while (std::optional<SlidingWindowTranscriptionUpdate> update = updates.next()) {
        received.push_back(std::move(*update));
    }
    return received;
}

} // namespace kestrune::test
