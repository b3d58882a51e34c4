#pragma once

#include <cstdint>

namespace kestrune {

// Windowed, random access to one long mono signal of 32-bit float samples.
// Sources only read, so several readers may copy from one at once.
class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;

    virtual std::int64_t sampleCount() const = 0;
    // Copies up to count samples from sample offset on to the start of
    // destination, which has room for count. A negative offset reads from
    // sample 0; a range beyond the end copies less or nothing; destination
    // elements past the copied ones are left as they were.
    virtual void copySamples(float* destination, std::int64_t offset, std::int64_t count) const = 0;

protected:
    AudioSampleSource() = default;
    AudioSampleSource(const AudioSampleSource&) = default;
    AudioSampleSource& operator=(const AudioSampleSource&) = default;

    // The copy rule shared by every source, over samples[0 … available).
    static void copyRange(const float* samples, std::int64_t available, float* destination,
                          std::int64_t offset, std::int64_t count);
};

} // namespace kestrune
