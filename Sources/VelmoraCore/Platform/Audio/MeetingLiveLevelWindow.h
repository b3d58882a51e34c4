#pragma once

#include "MeetingLiveAudioBuffer.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveSourceLevel.h"

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

namespace velmora {

// The level of one live meeting source over its last 50 ms, counted in the
// source's own frames and carried across blocks: the sound server delivers
// blocks of any size (a few samples or a third of a second), so a level of
// the last block alone would jump between a fraction of the signal and its
// whole. Not thread-safe; its owner serialises the calls.
class MeetingLiveLevelWindow {
public:
    static constexpr std::chrono::milliseconds span{50};

    // Adds the block's samples and answers the RMS and peak over the last
    // span of frames (all frames so far while fewer have arrived). A block in
    // another format than the one before starts the window again.
    MeetingLiveSourceLevel add(const MeetingLiveAudioBuffer& buffer);
    // Forgets every sample.
    void clear();

    // The RMS and peak over every sample; silence for none.
    static MeetingLiveSourceLevel measure(std::span<const float> samples);

private:
    MeetingLiveAudioFormat format_;
    // The last span's samples, interleaved, oldest first.
    std::vector<float> recent_;
};

} // namespace velmora
