#include "AudioSampleSource.h"

#include <algorithm>
#include <cstring>

namespace kestrune {

void AudioSampleSource::copyRange(const float* samples, std::int64_t available, float* destination,
                                  std::int64_t offset, std::int64_t count) {
    if (count < 1 || available < 1) {
        return;
    }
    const std::int64_t start = std::max<std::int64_t>(offset, 0);
    if (start >= available) {
        return;
    }
    const std::int64_t copied = std::min(count, available - start);
    const float* source = samples + start;
    if (source != destination) {
        std::memmove(destination, source, std::size_t(copied) * sizeof(float));
    }
}

} // namespace kestrune
