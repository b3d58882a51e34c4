/*
 * Reduces a take to two decibel figures. Samples become mean power per frame, a sliding sum then
 * finds the loudest run of frames and a partial sort the quiet floor. Averaging is done on linear
 * power; only the two results are converted to decibels.
 */
#include "WhisperTakeLevel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace velmora {

namespace {

constexpr double frameSeconds = 0.03;
constexpr std::size_t framesPerSyllable = 10;
constexpr double floorQuantile = 0.1;
constexpr double quietestPower = 1e-12; // -120 dBFS

// The lower bound keeps log10 away from zero, and 10 * log10(1e-12) = -120 matches the defaults of
// an unmeasured level.
double decibels(double power) {
    return 10.0 * std::log10(std::max(power, quietestPower));
}

} // namespace

WhisperTakeLevel WhisperTakeLevel::measure(std::span<const float> samples, double sampleRate) {
    const auto frameLength = static_cast<std::size_t>(std::lround(sampleRate * frameSeconds));
    // Past this check there is at least one frame, so run is not zero and sorted.size() - 1 cannot
    // wrap.
    if (frameLength == 0 || samples.size() < frameLength) {
        return {};
    }
    std::vector<double> framePowers;
    framePowers.reserve(samples.size() / frameLength);
    // Whole frames only: at 16 kHz a frame is 480 samples, so 1000 samples give two frames and the
    // last 40 are left out.
    for (std::size_t start = 0; start + frameLength <= samples.size(); start += frameLength) {
        double sum = 0.0;
        for (const float sample : samples.subspan(start, frameLength)) {
            sum += static_cast<double>(sample) * static_cast<double>(sample);
        }
        framePowers.push_back(sum / static_cast<double>(frameLength));
    }

    // The loudest run of a syllable's frames (all of them in a shorter take).
    const std::size_t run = std::min(framesPerSyllable, framePowers.size());
    double runSum = 0.0;
    for (std::size_t index = 0; index < run; ++index) {
        runSum += framePowers[index];
    }
    double loudestRunSum = runSum;
    for (std::size_t index = run; index < framePowers.size(); ++index) {
        runSum += framePowers[index] - framePowers[index - run];
        loudestRunSum = std::max(loudestRunSum, runSum);
    }

    std::vector<double> sorted = framePowers;
    // 100 frames give index floor(0.1 * 99) = 9, the tenth quietest; a single frame gives 0.
    const auto floorIndex = static_cast<std::ptrdiff_t>(
        std::floor(floorQuantile * static_cast<double>(sorted.size() - 1)));
    std::nth_element(sorted.begin(), sorted.begin() + floorIndex, sorted.end());

    return {.loudestDecibels = decibels(loudestRunSum / static_cast<double>(run)),
            .floorDecibels = decibels(sorted[static_cast<std::size_t>(floorIndex)])};
}

} // namespace velmora
