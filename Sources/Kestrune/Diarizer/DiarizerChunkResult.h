#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// One model step's output for a diarizer timeline: finalized frames that
// will never change, followed by tentative look-ahead frames. Predictions
// are frame-major (frame i, slot s at i * slot count + s).
class DiarizerChunkResult {
public:
    DiarizerChunkResult(std::int64_t startFrame, std::vector<float> finalizedPredictions,
                        std::int64_t finalizedFrameCount, std::vector<float> tentativePredictions,
                        std::int64_t tentativeFrameCount);

    const std::vector<float>& finalizedPredictions() const noexcept {
        return finalizedPredictions_;
    }
    std::int64_t finalizedFrameCount() const noexcept { return finalizedFrameCount_; }
    // Absolute frame of the first finalized frame.
    std::int64_t startFrame() const noexcept { return startFrame_; }
    const std::vector<float>& tentativePredictions() const noexcept {
        return tentativePredictions_;
    }
    std::int64_t tentativeFrameCount() const noexcept { return tentativeFrameCount_; }
    std::int64_t tentativeStartFrame() const noexcept { return startFrame_ + finalizedFrameCount_; }

    // The finalized probability of a slot at a chunk-relative frame; 0
    // outside the chunk's frames or slots.
    float probability(int speaker, std::int64_t frame, int numSpeakers) const noexcept;
    // The same on the tentative side.
    float tentativeProbability(int speaker, std::int64_t frame, int numSpeakers) const noexcept;

    friend bool operator==(const DiarizerChunkResult&, const DiarizerChunkResult&) = default;

private:
    std::vector<float> finalizedPredictions_;
    std::int64_t finalizedFrameCount_;
    std::int64_t startFrame_;
    std::vector<float> tentativePredictions_;
    std::int64_t tentativeFrameCount_;
};

} // namespace kestrune
