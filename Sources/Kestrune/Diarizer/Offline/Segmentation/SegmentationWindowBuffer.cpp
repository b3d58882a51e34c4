/*
 * Holds a single window and refills it in place, by a full read or by shifting the overlap and
 * reading one step. Both ways end by zeroing what the source could not supply, so no samples of an
 * earlier window linger.
 */
#include "SegmentationWindowBuffer.h"

#include <algorithm>

namespace kestrune {

SegmentationWindowBuffer::SegmentationWindowBuffer(std::int64_t windowSize, std::int64_t stepSize)
    : windowSize_(windowSize)
    , stepSize_(stepSize)
    , samples_(static_cast<std::size_t>(std::max<std::int64_t>(windowSize, 0)), 0.0f) {}

void SegmentationWindowBuffer::fill(const AudioSampleSource& source, std::int64_t offset) {
    const bool shifts =
        stepSize_ < windowSize_ && holdsWindow_ && offset == heldOffset_ + stepSize_;
    // Cleared before reading: if the source throws, the samples may be half replaced, and the next
    // fill must read the whole window instead of shifting.
    holdsWindow_ = false;
    if (shifts) {
        shiftAndRead(source, offset);
    } else {
        readWhole(source, offset);
    }
    heldOffset_ = offset;
    holdsWindow_ = true;
}

void SegmentationWindowBuffer::readWhole(const AudioSampleSource& source, std::int64_t offset) {
    const std::int64_t count =
        std::max<std::int64_t>(std::min(source.sampleCount() - offset, windowSize_), 0);
    if (count > 0) {
        source.copySamples(samples_.data(), offset, count);
    }
    std::fill(samples_.begin() + count, samples_.end(), 0.0f);
}

void SegmentationWindowBuffer::shiftAndRead(const AudioSampleSource& source, std::int64_t offset) {
    const std::int64_t overlap = windowSize_ - stepSize_;
    std::copy(samples_.begin() + stepSize_, samples_.end(), samples_.begin());
    // Negative when the recording ends inside the overlap, hence the clamp below. With window 10,
    // step 2 and offset 8, a 15-sample source gives 15 - 16 = -1, so nothing is read and zeros
    // start at index 8.
    const std::int64_t count = std::min(source.sampleCount() - (offset + overlap), stepSize_);
    if (count > 0) {
        source.copySamples(samples_.data() + overlap, offset + overlap, count);
    }
    std::fill(samples_.begin() + overlap + std::max<std::int64_t>(count, 0), samples_.end(), 0.0f);
}

} // namespace kestrune
