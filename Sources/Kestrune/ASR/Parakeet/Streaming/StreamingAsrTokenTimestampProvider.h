#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// A streaming engine that hands out when each of its tokens was spoken.
class StreamingAsrTokenTimestampProvider {
public:
    virtual ~StreamingAsrTokenTimestampProvider() = default;

    // One start time in milliseconds per accumulated token, in token order.
    virtual std::vector<std::int64_t> getTokenTimestampsMs() const = 0;

protected:
    StreamingAsrTokenTimestampProvider() = default;
    StreamingAsrTokenTimestampProvider(const StreamingAsrTokenTimestampProvider&) = default;
    StreamingAsrTokenTimestampProvider&
    operator=(const StreamingAsrTokenTimestampProvider&) = default;
};

} // namespace kestrune
