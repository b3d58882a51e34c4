/*
 * Collects the tallies and times of a segmentation run and turns them into log text. The add
 * methods only accumulate into counters and sums, so frames and timings may arrive interleaved.
 * Ratios and averages are worked out in summary, which changes none of the totals and can
 * therefore be called more than once.
 */
#include "SegmentationStatistics.h"

#include "Kestrune/Shared/Text/FloatText.h"

#include <algorithm>
#include <numeric>

namespace kestrune {
namespace {

using FloatText::fixed;

double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

// A seven-class row adds to the first seven sums and leaves the eighth as it was, while values
// past the eighth are dropped. A winner outside the range is not counted, though its row is still
// summed.
void SegmentationStatistics::addFrame(std::span<const float> probabilities, std::size_t winner) {
    const std::size_t summed = std::min(probabilities.size(), classCount);
    for (std::size_t c = 0; c < summed; ++c) {
        probabilitySums_[c] += probabilities[c];
    }
    if (winner < classCount) {
        ++winnerCounts_[winner];
    }
}

void SegmentationStatistics::addSpeechFrame(float winning, float silence) {
    ++speechFrames_;
    // The starting values 1 and 0 are the opposite ends of the probability range, so the first
    // frame sets both: 0.83 gives min 0.83 and max 0.83.
    smallest_ = std::min(smallest_, winning);
    largest_ = std::max(largest_, winning);
    // Each threshold reached is counted, not just the highest. A winning probability of 0.96
    // raises the counts for 0.5, 0.7, 0.8, 0.9 and 0.95, so the counts never grow from left to
    // right.
    for (std::size_t j = 0; j < histogramThresholds.size(); ++j) {
        if (winning >= histogramThresholds[j]) {
            ++histogram_[j];
        }
    }
    winningSum_ += winning;
    silenceSum_ += silence;
}

void SegmentationStatistics::addPreparation(std::chrono::steady_clock::duration elapsed,
                                            std::int64_t windows) {
    preparationTotal_ += elapsed;
    windowsPredicted_ += windows;
}

std::vector<std::string> SegmentationStatistics::summary(std::int64_t frames, std::int64_t chunks,
                                                         double frameDuration,
                                                         std::string& timingLine) const {
    std::vector<std::string> lines;
    // The 64-bit seed fixes the type accumulate sums in; a plain 0 would add in int.
    const std::int64_t total =
        std::accumulate(winnerCounts_.begin(), winnerCounts_.end(), std::int64_t{0});
    if (total > 0) {
        // Class 0 is the one without speakers, so the other winners are speech: 200 frames with 60
        // won by class 0 give 140 speech frames and a ratio of 0.700.
        const std::int64_t speech = total - winnerCounts_[0];
        lines.push_back(
            "Segmentation histogram: speechFrames=" + std::to_string(speech) + " totalFrames=" +
            std::to_string(total) + " speechRatio=" + fixed(double(speech) / double(total), 3) +
            " avgNonSpeechProb=" + fixed(double(probabilitySums_[0]) / double(total), 3));
    }
    const std::int64_t all = frames * chunks;
    if (all > 0) {
        lines.push_back(
            "Segmentation mask speech frames = " + std::to_string(maskSpeechFrames_) + " / " +
            std::to_string(all) + " (ratio=" + fixed(double(maskSpeechFrames_) / double(all), 3) +
            ", speechSeconds≈" + fixed(frameDuration * double(maskSpeechFrames_), 1) + "s)");
    }
    // Besides avoiding a division by zero, this keeps the starting min of 1 and max of 0 out of
    // the log.
    if (speechFrames_ > 0) {
        const double n = double(speechFrames_);
        lines.push_back("Winning speaker probability stats: count=" +
                        std::to_string(speechFrames_) + ", avg=" + fixed(winningSum_ / n, 3) +
                        ", min=" + fixed(smallest_, 3) + ", max=" + fixed(largest_, 3));
        std::string distribution = "Winning probability distribution ";
        for (std::size_t j = 0; j < histogramThresholds.size(); ++j) {
            distribution += (j == 0 ? "≥" : ", ≥") + fixed(histogramThresholds[j], 3) + ":" +
                            std::to_string(histogram_[j]);
        }
        lines.push_back(std::move(distribution));
        lines.push_back("Empty-class probability on speech frames: avg=" +
                        fixed(silenceSum_ / n, 3));
    }
    // Cleared first so that text the caller left in the string does not pass for a timing line
    // when no window was counted.
    timingLine.clear();
    if (windowsPredicted_ > 0) {
        // addPreparation alone counts windows, and both averages divide by that count: 64 windows
        // and 320 ms of prediction print 5.0000 ms per window.
        const double windows = double(windowsPredicted_);
        const double preparation = milliseconds(preparationTotal_);
        const double prediction = milliseconds(predictionTotal_);
        timingLine = "Segmentation timings: windows=" + std::to_string(windowsPredicted_) +
                     " prepareTotal=" + fixed(preparation, 2) +
                     "ms (perWindow=" + fixed(preparation / windows, 4) +
                     "ms) predictionTotal=" + fixed(prediction, 2) +
                     "ms (perWindow=" + fixed(prediction / windows, 4) + "ms)";
        lines.push_back(timingLine);
    }
    return lines;
}

} // namespace kestrune
