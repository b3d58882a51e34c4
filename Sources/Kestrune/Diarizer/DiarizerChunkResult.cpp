/*
 * Holds one step's predictions and answers lookups by slot and frame. Finalized and tentative
 * lookups share one bounds-checked helper and differ only in the buffer and frame count they pass.
 */
#include "DiarizerChunkResult.h"

#include <utility>

namespace kestrune {
namespace {

// Here frame counts from the start of the given buffer, not from the start of the timeline.
float valueAt(const std::vector<float>& predictions, std::int64_t frameCount, int speaker,
              std::int64_t frame, int numSpeakers) noexcept {
    if (speaker < 0 || speaker >= numSpeakers || frame < 0 || frame >= frameCount) {
        return 0.0f;
    }
    // With 4 slots, frame 2 of slot 1 is value 2 * 4 + 1 = 9.
    const auto index = static_cast<std::size_t>(frame) * static_cast<std::size_t>(numSpeakers) +
                       static_cast<std::size_t>(speaker);
    // The frame count is supplied separately from the buffer, so a buffer shorter than the count
    // yields 0 rather than a read past its end.
    return index < predictions.size() ? predictions[index] : 0.0f;
}

} // namespace

DiarizerChunkResult::DiarizerChunkResult(std::int64_t startFrame,
                                         std::vector<float> finalizedPredictions,
                                         std::int64_t finalizedFrameCount,
                                         std::vector<float> tentativePredictions,
                                         std::int64_t tentativeFrameCount)
    : finalizedPredictions_(std::move(finalizedPredictions))
    , finalizedFrameCount_(finalizedFrameCount)
    , startFrame_(startFrame)
    , tentativePredictions_(std::move(tentativePredictions))
    , tentativeFrameCount_(tentativeFrameCount) {}

float DiarizerChunkResult::probability(int speaker, std::int64_t frame,
                                       int numSpeakers) const noexcept {
    return valueAt(finalizedPredictions_, finalizedFrameCount_, speaker, frame, numSpeakers);
}

float DiarizerChunkResult::tentativeProbability(int speaker, std::int64_t frame,
                                                int numSpeakers) const noexcept {
    return valueAt(tentativePredictions_, tentativeFrameCount_, speaker, frame, numSpeakers);
}

} // namespace kestrune
