#pragma once

#include <string>
#include <vector>

namespace kestrune {

// A streaming engine that hands out the vocabulary pieces of its tokens.
class StreamingAsrRawTokenProvider {
public:
    virtual ~StreamingAsrRawTokenProvider() = default;

    // The piece of each accumulated token, "▁" untouched, in token order.
    virtual std::vector<std::string> getRawTokenStrings() const = 0;

protected:
    StreamingAsrRawTokenProvider() = default;
    StreamingAsrRawTokenProvider(const StreamingAsrRawTokenProvider&) = default;
    StreamingAsrRawTokenProvider& operator=(const StreamingAsrRawTokenProvider&) = default;
};

} // namespace kestrune
