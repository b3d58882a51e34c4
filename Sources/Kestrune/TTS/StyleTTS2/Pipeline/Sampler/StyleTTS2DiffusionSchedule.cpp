/*
 * Interpolates linearly between the rho-th roots of the two noise bounds and raises each point
 * back to the power rho, which for rho above 1 crowds the levels towards sigmaMin.
 */
#include "StyleTTS2DiffusionSchedule.h"

#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <cmath>
#include <string>

namespace kestrune::StyleTTS2DiffusionSchedule {

std::vector<double> karrasSigmas(std::int64_t numSteps, double sigmaMin, double sigmaMax,
                                 double rho) {
    if (numSteps < 2) {
        throw StyleTTS2Error::invalidTensorShape("diffusion_schedule", "at least 2 steps",
                                                 std::to_string(numSteps));
    }
    const double maxInv = std::pow(sigmaMax, 1.0 / rho);
    const double minInv = std::pow(sigmaMin, 1.0 / rho);
    std::vector<double> sigmas;
    sigmas.reserve(static_cast<std::size_t>(numSteps + 1));
    for (std::int64_t step = 0; step < numSteps; ++step) {
        // With 5 steps the fractions are 0, 0.25, 0.5, 0.75 and 1; a single step would divide by
        // zero here.
        const double fraction = static_cast<double>(step) / static_cast<double>(numSteps - 1);
        sigmas.push_back(std::pow(maxInv + fraction * (minInv - maxInv), rho));
    }
    sigmas.push_back(0.0);
    return sigmas;
}

} // namespace kestrune::StyleTTS2DiffusionSchedule
