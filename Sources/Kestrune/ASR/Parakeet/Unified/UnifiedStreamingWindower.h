#pragma once

#include "UnifiedConfig.h"

#include <cstdint>
#include <optional>

namespace kestrune {

// Plans which slice of the buffered audio the next streaming encoder call
// sees and how many of its trailing frames are look-ahead only. Also keeps
// the recognizer's mark of the frames decoded so far.
struct UnifiedStreamingWindower {
    struct WindowPlan {
        // Global index of the first sample; a multiple of frameSamples.
        std::int64_t startSample = 0;
        // Global index one past the last sample.
        std::int64_t endSample = 0;
        // startSample / frameSamples.
        std::int64_t startFrame = 0;
        // Trailing frames that are look-ahead only: rightFrames, or 0 for
        // the final window.
        std::int64_t rightContextFrames = 0;

        friend bool operator==(const WindowPlan&, const WindowPlan&) = default;
    };

    UnifiedConfig config;
    // Where the last planned window ended; 0 before the first.
    std::int64_t consumedSamples = 0;
    // Global encoder frame up to which frames are decoded; kept by the
    // recognizer, never read by the planner.
    std::int64_t decodedFrames = 0;
    // True once the final window has been planned.
    bool finalFlushEmitted = false;

    // The next window over `totalSamples` received samples, or nothing when
    // there is not enough audio yet (or the final window was planned).
    // With `isFinal`, a last window decodes everything up to the end,
    // including the look-ahead the previous window held back.
    std::optional<WindowPlan> nextWindow(std::int64_t totalSamples, bool isFinal);

    // Back to a new stream: 0, 0 and false.
    void reset();
};

} // namespace kestrune
