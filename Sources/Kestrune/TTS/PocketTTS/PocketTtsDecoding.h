#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "PocketTtsMimiKeys.h"
#include "PocketTtsMimiState.h"
#include "PocketTtsSeededRNG.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// From the flow-LM's hidden state to audio: the seeded noise, the fused flow
// decoder and the streaming Mimi decoder. Failures are PocketTTSError
// (processingFailed) unless said otherwise; errors of array creation, file
// reading and the models pass through unchanged.
namespace kestrune::PocketTtsSynthesizer {

using FrameNoise = std::array<float, 32>;

// One frame's Gaussian noise with variance `temperature`: per value two
// bounded draws in 0 ... 2^24 and the cosine branch of Box-Muller.
FrameNoise frameNoise(float temperature, SeededRNG& rng);

// The 32-value latent for the hidden state: draws the frame's noise first
// (so the generator advances even when the call fails), then runs the flow
// decoder once.
std::vector<float> flowDecode(const ml::MLMultiArray& transformerOut, float temperature,
                              const ml::MLModel& model, SeededRNG& rng);

// A new [1, dim] float32 array of the first dim values of a float32 array.
ml::MLMultiArray reshapeToFlat(const ml::MLMultiArray& array, std::int64_t dim);

// One Mimi decoder call: the latent plus every paired state input in; the
// frame's 1,920 samples out, each state input rebound to its paired output.
std::vector<float> runMimiDecoder(std::span<const float> latent, MimiState& state,
                                  const ml::MLModel& model, const PocketTtsMimiKeys& mimiKeys);

// The decoder's starting state from "constants_bin/mimi_init_state/<name>.bin"
// in the language pack folder; zeros where a file is missing or of the wrong
// size.
MimiState loadMimiInitialState(const std::filesystem::path& folder,
                               const PocketTtsMimiKeys& mimiKeys);

} // namespace kestrune::PocketTtsSynthesizer
