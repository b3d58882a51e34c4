#pragma once

#include <span>
#include <vector>

// Reshapes audio levels (0 to 1) for display as bars. Every function clamps
// what it reads and what it returns into [0, 1]; NaN reads as 0.
namespace velmora::AudioLevelProjector {

// Reduces (or stretches) a level history to exactly targetCount bars, each the
// peak-weighted mix of its bucket, then smooths neighbouring bars.
std::vector<float> project(std::span<const float> levels, int targetCount);

// Moves each previous bar toward its target by blendFactor. Lists of different
// lengths (or no previous bars) give the clamped targets.
std::vector<float> blend(std::span<const float> previous, std::span<const float> target,
                         float blendFactor);

// Moves each previous bar toward its target by riseFactor when rising and by
// fallFactor otherwise, never below floor.
std::vector<float> envelope(std::span<const float> previous, std::span<const float> target,
                            float riseFactor, float fallFactor, float floor);

// The clamped levels followed by the same levels in reverse order.
std::vector<float> mirrored(std::span<const float> levels);

} // namespace velmora::AudioLevelProjector
