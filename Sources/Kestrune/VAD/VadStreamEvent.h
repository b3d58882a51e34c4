#pragma once

#include <cstdint>
#include <optional>

namespace kestrune {

// Speech began or ended at a sample of the stream.
struct VadStreamEvent {
    enum class Kind {
        speechStart,
        speechEnd,
    };

    Kind kind = Kind::speechStart;
    std::int64_t sampleIndex = 0;
    // In seconds, when the caller asked for it.
    std::optional<double> time;

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }

    friend bool operator==(const VadStreamEvent&, const VadStreamEvent&) = default;
};

} // namespace kestrune
