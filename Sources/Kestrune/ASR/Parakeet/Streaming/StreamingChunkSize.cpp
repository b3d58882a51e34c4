/*
 * Maps each chunk size to the numbers its model set needs. The sample counts, shifts and decoded
 * frame counts are fixed in tables, and the mel frame count and both durations are computed from
 * them, so a new size needs an entry in every switch and a look at preCacheSize(), which singles
 * out ms320.
 */
#include "StreamingChunkSize.h"

#include <cmath>

namespace kestrune {
namespace {

constexpr std::int64_t sampleRate = 16000;
constexpr std::int64_t fftSize = 512;
constexpr std::int64_t windowLength = 400;
constexpr std::int64_t hopLength = 160;

} // namespace

std::int64_t chunkSamples(StreamingChunkSize chunkSize) {
    switch (chunkSize) {
    case StreamingChunkSize::ms160:
        return 2560;
    case StreamingChunkSize::ms320:
        return 10080;
    case StreamingChunkSize::ms1280:
        return 20480;
    }
    // Reached only by a value outside the enumerators, for instance from a cast.
    return 0;
}

std::int64_t melFrames(StreamingChunkSize chunkSize) {
    // The integer division drops an incomplete last hop: for ms320, (10080 + 512 - 400) / 160 is
    // 63.7, cut to 63, and the added 1 gives 64.
    return (chunkSamples(chunkSize) + fftSize - windowLength) / hopLength + 1;
}

std::int64_t durationMs(StreamingChunkSize chunkSize) {
    // Multiplying first keeps the integer division from losing the result: 10080 / 16000 alone
    // would be 0.
    return chunkSamples(chunkSize) * 1000 / sampleRate;
}

std::string modelSubdirectory(StreamingChunkSize chunkSize) {
    switch (chunkSize) {
    case StreamingChunkSize::ms160:
        return "160ms";
    case StreamingChunkSize::ms320:
        return "320ms";
    case StreamingChunkSize::ms1280:
        return "1280ms";
    }
    return {};
}

std::int64_t validOutputLen(StreamingChunkSize chunkSize) {
    switch (chunkSize) {
    case StreamingChunkSize::ms160:
        return 2;
    case StreamingChunkSize::ms320:
        return 4;
    case StreamingChunkSize::ms1280:
        return 16;
    }
    return 0;
}

std::int64_t preCacheSize(StreamingChunkSize chunkSize) {
    return chunkSize == StreamingChunkSize::ms320 ? 9 : 16;
}

std::int64_t shiftSamples(StreamingChunkSize chunkSize) {
    switch (chunkSize) {
    case StreamingChunkSize::ms160:
        return 1280;
    case StreamingChunkSize::ms320:
        return 5120;
    case StreamingChunkSize::ms1280:
        return 20480;
    }
    return 0;
}

std::int64_t tokenFrameDurationMs(StreamingChunkSize chunkSize) {
    const auto numerator = static_cast<float>(shiftSamples(chunkSize) * 1000);
    const auto denominator = static_cast<float>(validOutputLen(chunkSize) * sampleRate);
    // For ms160 this is 1280000 / 32000 = 40, for ms320 5120000 / 64000 = 80.
    return std::lround(numerator / denominator);
}

Repo repo(StreamingChunkSize chunkSize) {
    switch (chunkSize) {
    case StreamingChunkSize::ms160:
        return Repo::parakeetEou160;
    case StreamingChunkSize::ms320:
        return Repo::parakeetEou320;
    case StreamingChunkSize::ms1280:
        return Repo::parakeetEou1280;
    }
    return Repo::parakeetEou160;
}

} // namespace kestrune
