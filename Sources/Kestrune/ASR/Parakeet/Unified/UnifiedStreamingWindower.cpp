/*
 * Advances through a growing audio stream one chunk at a time, giving each window as much past
 * audio as fits, until a final window ends the stream and later calls return nothing until
 * reset().
 */
#include "UnifiedStreamingWindower.h"

#include <algorithm>

namespace kestrune {

std::optional<UnifiedStreamingWindower::WindowPlan>
UnifiedStreamingWindower::nextWindow(std::int64_t totalSamples, bool isFinal) {
    if (finalFlushEmitted) {
        return std::nullopt;
    }
    // The first window must also hold its look-ahead.
    const std::int64_t need =
        config.chunkSamples() + (consumedSamples == 0 ? config.rightSamples() : 0);
    // With 13 chunk and 13 look-ahead frames of 1280 samples, the first window ends at 33280 and
    // the next at 49920.
    std::int64_t end = consumedSamples + need;
    if (totalSamples < end) {
        if (!isFinal) {
            return std::nullopt;
        }
        end = totalSamples;
        // With no new audio, a final window still decodes the look-ahead
        // frames the previous window held back.
        if (consumedSamples >= totalSamples &&
            (totalSamples < 1 || consumedSamples != totalSamples)) {
            return std::nullopt;
        }
    }
    // A final call with more than one chunk left still plans an ordinary window, so the caller
    // must keep asking. From 33280 consumed of 60000, it plans an end of 49920, then the final
    // 60000.
    const bool final = isFinal && end >= totalSamples;
    if (final) {
        finalFlushEmitted = true;
    }
    const std::int64_t frame = config.frameSamples;
    const std::int64_t earliest = std::max<std::int64_t>(0, end - config.windowSamples());
    // Rounds up to a frame boundary so the window never exceeds its full size: 17120 becomes 14 *
    // 1280 = 17920.
    const std::int64_t start = (earliest + frame - 1) / frame * frame;
    consumedSamples = end;
    return WindowPlan{.startSample = start,
                      .endSample = end,
                      .startFrame = start / frame,
                      .rightContextFrames = final ? 0 : config.rightFrames};
}

void UnifiedStreamingWindower::reset() {
    consumedSamples = 0;
    decodedFrames = 0;
    finalFlushEmitted = false;
}

} // namespace kestrune
