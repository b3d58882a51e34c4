#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// A streaming engine that reports where its utterances ended.
class StreamingAsrEouProvider {
public:
    virtual ~StreamingAsrEouProvider() = default;

    // The stream position in milliseconds of each confirmed end of utterance.
    virtual std::vector<std::int64_t> getEouTimestampsMs() const = 0;

protected:
    StreamingAsrEouProvider() = default;
    StreamingAsrEouProvider(const StreamingAsrEouProvider&) = default;
    StreamingAsrEouProvider& operator=(const StreamingAsrEouProvider&) = default;
};

} // namespace kestrune
