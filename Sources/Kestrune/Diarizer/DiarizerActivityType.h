#pragma once

namespace kestrune {

// How a frame's probability enters a segment's activity.
enum class DiarizerActivityType {
    // The probability itself.
    sigmoids,
    // The log-odds of the probability, clamped into [0.000001, 0.999999].
    logits,
};

// The value averaged into a segment's activity for probability p.
float evaluateActivity(DiarizerActivityType type, float probability) noexcept;

} // namespace kestrune
