#pragma once

#include "Kestrune/Shared/Audio/AudioSampleSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// The one window of samples a segmentation run works on, zero-padded past
// the end of the recording. When windows overlap and the next one starts
// one step after the window held, the overlap is moved to the front and only
// the new step is read from the source.
class SegmentationWindowBuffer {
public:
    SegmentationWindowBuffer(std::int64_t windowSize, std::int64_t stepSize);

    // Makes the buffer hold the window starting at sample `offset`. Throws
    // the source's errors; the buffer then holds no window.
    void fill(const AudioSampleSource& source, std::int64_t offset);

    std::span<const float> samples() const { return samples_; }

private:
    void readWhole(const AudioSampleSource& source, std::int64_t offset);
    void shiftAndRead(const AudioSampleSource& source, std::int64_t offset);

    std::int64_t windowSize_;
    std::int64_t stepSize_;
    std::vector<float> samples_;
    std::int64_t heldOffset_ = 0;
    bool holdsWindow_ = false;
};

} // namespace kestrune
