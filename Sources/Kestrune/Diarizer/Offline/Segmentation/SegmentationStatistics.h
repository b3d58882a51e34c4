#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

// What one segmentation run saw, gathered frame by frame for the debug log:
// winner counts and probability sums per class, speech frames, the winning
// probabilities and their cumulative histogram, and the time spent
// preparing inputs and predicting.
class SegmentationStatistics {
public:
    static constexpr std::size_t classCount = 8;
    static constexpr std::array<float, 9> histogramThresholds = {0.5f,  0.7f,  0.8f,   0.9f,  0.95f,
                                                                 0.98f, 0.99f, 0.995f, 0.999f};

    // A frame's class probabilities and winning class: the first
    // `classCount` probabilities are summed per class and the winner counted
    // when it is one of them.
    void addFrame(std::span<const float> probabilities, std::size_t winner);
    // A frame on which some speaker is active, won with probability
    // `winning`; `silence` is its class-0 probability.
    void addSpeechFrame(float winning, float silence);
    // A frame whose speech probability reaches the onset threshold.
    void addMaskSpeechFrame() { ++maskSpeechFrames_; }

    void addPreparation(std::chrono::steady_clock::duration elapsed, std::int64_t windows);
    void addPrediction(std::chrono::steady_clock::duration elapsed) { predictionTotal_ += elapsed; }

    // The summary lines, each only when what it divides by is above 0.
    // `frames` is the frame count per window; `timingLine` is set to the
    // timing line (empty when no window was predicted).
    std::vector<std::string> summary(std::int64_t frames, std::int64_t chunks, double frameDuration,
                                     std::string& timingLine) const;

private:
    std::array<std::int64_t, classCount> winnerCounts_{};
    std::array<float, classCount> probabilitySums_{};
    std::int64_t maskSpeechFrames_ = 0;
    std::int64_t speechFrames_ = 0;
    double winningSum_ = 0;
    double silenceSum_ = 0;
    float smallest_ = 1.0f;
    float largest_ = 0.0f;
    std::array<std::int64_t, histogramThresholds.size()> histogram_{};
    std::chrono::steady_clock::duration preparationTotal_{};
    std::chrono::steady_clock::duration predictionTotal_{};
    std::int64_t windowsPredicted_ = 0;
};

} // namespace kestrune
