/*
 * Builds the settings of the sliding-window recognizer and checks that their window fits the
 * model. The factories only fill in values and check nothing, so a bad combination surfaces when
 * validate() runs. Seconds become samples solely through samples(), which windowSamples() and
 * validate() share, so the limit is tested on the same truncated counts that make up the window.
 */
#include "SlidingWindowAsrConfig.h"

#include "Kestrune/Shared/Text/FloatText.h"
#include "SlidingWindowAsrError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace kestrune {

namespace {

// Far beyond any window, yet three of them still add up without overflow.
constexpr double sampleLimit = 1152921504606846976.0; // 2^60

} // namespace

SlidingWindowAsrConfig SlidingWindowAsrConfig::defaultConfig() {
    return SlidingWindowAsrConfig{};
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::streaming() {
    SlidingWindowAsrConfig config;
    config.hypothesisChunkSeconds = 1.0;
    config.confirmationThreshold = 0.8;
    return config;
}

// The contexts stay at 2 s each, so a chunkDuration above 11 s overruns the model's input and is
// refused by validate(), not here. The hypothesis chunk is half the chunk up to 1 s: 1.5 gives
// 0.75, 4.0 gives 1.0.
SlidingWindowAsrConfig SlidingWindowAsrConfig::custom(double chunkDuration,
                                                      double confirmationThreshold) {
    SlidingWindowAsrConfig config;
    config.chunkSeconds = chunkDuration;
    config.hypothesisChunkSeconds = std::min(chunkDuration * 0.5, 1.0);
    config.confirmationThreshold = confirmationThreshold;
    return config;
}

// Passing nullopt removes an earlier override, and asrConfig() then falls back to the default
// decoder settings.
SlidingWindowAsrConfig
SlidingWindowAsrConfig::applying(std::optional<TdtConfig> newTdtConfig) const {
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = std::move(newTdtConfig);
    return copy;
}

std::int64_t SlidingWindowAsrConfig::samples(double seconds) {
    const double product = seconds * double(sampleRate);
    // Clamping leaves NaN as it is, and converting NaN to an integer is undefined behaviour.
    if (std::isnan(product)) {
        return 0;
    }
    return std::int64_t(std::clamp(product, -sampleLimit, sampleLimit));
}

std::int64_t SlidingWindowAsrConfig::windowSamples() const {
    return samples(leftContextSeconds) + samples(chunkSeconds) + samples(rightContextSeconds);
}

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    ASRConfig config = ASRConfig::defaults();
    config.tdtConfig = tdtConfig.value_or(TdtConfig::defaults());
    return config;
}

void SlidingWindowAsrConfig::validate() const {
    const std::array<std::pair<const char*, double>, 3> parts{{
        {"leftContextSeconds", leftContextSeconds},
        {"chunkSeconds", chunkSeconds},
        {"rightContextSeconds", rightContextSeconds},
    }};
    // Runs before any conversion, because samples() would turn NaN into 0 and infinity into the
    // limit and so hide the real cause.
    for (const auto& [name, seconds] : parts) {
        if (!std::isfinite(seconds)) {
            throw SlidingWindowAsrError::invalidConfiguration(std::string(name) +
                                                              " must be a finite number");
        }
        if (seconds < 0) {
            throw SlidingWindowAsrError::invalidConfiguration(std::string(name) +
                                                              " must not be negative");
        }
    }
    // One sample lasts 0.0000625 s; a chunk of 0.00005 s gives 0.8, truncated to 0.
    if (samples(chunkSeconds) < 1) {
        throw SlidingWindowAsrError::invalidConfiguration(
            "chunkSeconds = " + FloatText::decimal(chunkSeconds) +
            "s is shorter than one sample at 16 kHz");
    }
    const std::int64_t window = windowSamples();
    // The default lands exactly on the limit and passes: 32000 + 176000 + 32000 = 240000.
    if (window > maxModelSamples) {
        const double total = leftContextSeconds + chunkSeconds + rightContextSeconds;
        throw SlidingWindowAsrError::invalidConfiguration(
            "leftContextSeconds + chunkSeconds + rightContextSeconds = " +
            FloatText::decimal(total) + "s (" + std::to_string(window) +
            " samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)");
    }
}

} // namespace kestrune
