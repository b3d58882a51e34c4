/*
 * Checks the segmentation settings once, in the constructor, and derives thresholds and sample
 * counts from them. The conversions to samples do no checks of their own: they rely on the
 * constructor having refused NaN, negative and oversized durations. Both thresholds come from one
 * base value, and the silence threshold is computed from the speech threshold.
 */
#include "VadSegmentationConfig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kestrune {

namespace {

constexpr std::int64_t modelChunkSamples = 4096;
// 2^63: the first sample count a signed 64-bit integer cannot hold.
constexpr double firstUnrepresentableCount = 9223372036854775808.0;

[[noreturn]] void refuse(const char* field, const std::string& rule) {
    throw std::invalid_argument(std::string("VadSegmentationConfig.") + field + " must be " + rule);
}

void checkSampleCount(const char* field, double seconds) {
    // Converting a double outside the 64-bit range to an integer is undefined, so samples() needs
    // this limit. NaN would pass the comparison, which is why the callers test for it first.
    if (seconds * VadSegmentationConfig::sampleRate >= firstUnrepresentableCount) {
        refuse(field, "short enough for its sample count to fit a 64-bit integer");
    }
}

void checkDuration(const char* field, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        refuse(field, "finite and at least 0");
    }
    checkSampleCount(field, seconds);
}

void checkUnitInterval(const char* field, float value) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= 0.0f && value <= 1.0f)) {
        refuse(field, "between 0 and 1");
    }
}

std::int64_t samples(double seconds) {
    return static_cast<std::int64_t>(seconds * VadSegmentationConfig::sampleRate);
}

} // namespace

VadSegmentationConfig::VadSegmentationConfig(const Values& values) : values_(values) {
    checkDuration("minSpeechDuration", values.minSpeechDuration);
    checkDuration("minSilenceDuration", values.minSilenceDuration);
    if (!(values.maxSpeechDuration > 0)) {
        refuse("maxSpeechDuration", "greater than 0");
    }
    // Infinity means no limit and has no sample count to check; maxSpeechSamples answers it with
    // nothing.
    if (std::isfinite(values.maxSpeechDuration)) {
        checkSampleCount("maxSpeechDuration", values.maxSpeechDuration);
    }
    checkDuration("speechPadding", values.speechPadding);
    checkUnitInterval("silenceThresholdForSplit", values.silenceThresholdForSplit);
    if (values.negativeThreshold) {
        checkUnitInterval("negativeThreshold", *values.negativeThreshold);
    }
    // Refuses NaN as well as negatives. Infinity passes, and the results stay bounded: the silence
    // threshold stops at 0.01 and the speech threshold at 1.
    if (!(values.negativeThresholdOffset >= 0.0f)) {
        refuse("negativeThresholdOffset", "at least 0");
    }
    checkDuration("minSilenceAtMaxSpeech", values.minSilenceAtMaxSpeech);
}

float VadSegmentationConfig::effectiveNegativeThreshold(float baseThreshold) const {
    if (values_.negativeThreshold) {
        return *values_.negativeThreshold;
    }
    // Base 0.5 with offset 0.15 gives 0.35; base 0.1 would give -0.05 and is raised to 0.01, so a
    // probability of 0 still counts as silence.
    return std::max(baseThreshold - values_.negativeThresholdOffset, 0.01f);
}

float VadSegmentationConfig::speechThreshold(float baseThreshold) const {
    if (values_.negativeThreshold) {
        // A negative threshold of 0.4 with offset 0.15 gives 0.55, whatever the base is.
        return std::min(*values_.negativeThreshold + values_.negativeThresholdOffset, 1.0f);
    }
    return baseThreshold;
}

float VadSegmentationConfig::silenceThreshold(float baseThreshold) const {
    // Passes on the speech threshold, not the base. With a negative threshold set, that value is
    // returned and the argument has no effect.
    return effectiveNegativeThreshold(speechThreshold(baseThreshold));
}

std::int64_t VadSegmentationConfig::minSpeechSamples() const {
    return samples(values_.minSpeechDuration);
}

std::int64_t VadSegmentationConfig::minSilenceSamples() const {
    return samples(values_.minSilenceDuration);
}

std::int64_t VadSegmentationConfig::paddingSamples() const {
    return samples(values_.speechPadding);
}

std::int64_t VadSegmentationConfig::splitCandidateMinimumSamples() const {
    return samples(values_.minSilenceAtMaxSpeech);
}

std::optional<std::int64_t> VadSegmentationConfig::maxSpeechSamples() const {
    if (std::isinf(values_.maxSpeechDuration)) {
        return std::nullopt;
    }
    // Subtracted step by step, so a huge padding cannot overflow.
    std::int64_t remaining = samples(values_.maxSpeechDuration) - modelChunkSamples;
    const std::int64_t padding = paddingSamples();
    for (int side = 0; side < 2 && remaining > 0; ++side) {
        remaining -= padding;
    }
    // With the defaults, 224000 - 4096 - 2 * 1600 = 216704. A limit shorter than one chunk gives
    // 0, not a negative count.
    return std::max<std::int64_t>(remaining, 0);
}

} // namespace kestrune
