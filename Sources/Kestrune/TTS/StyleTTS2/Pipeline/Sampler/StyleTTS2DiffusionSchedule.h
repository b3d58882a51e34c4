#pragma once

#include <cstdint>
#include <vector>

namespace kestrune::StyleTTS2DiffusionSchedule {

// numSteps + 1 Karras noise levels, from sigmaMax down to sigmaMin, then 0.
// Throws StyleTTS2Error::invalidTensorShape for fewer than 2 steps.
std::vector<double> karrasSigmas(std::int64_t numSteps, double sigmaMin, double sigmaMax,
                                 double rho);

} // namespace kestrune::StyleTTS2DiffusionSchedule
