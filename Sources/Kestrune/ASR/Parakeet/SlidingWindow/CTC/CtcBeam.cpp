/*
 * Computes a beam's scores on demand from its stored parts, so no cached total can fall out of
 * step.
 */
#include "CtcBeam.h"

#include "LogAddExp.h"

namespace kestrune {

float CtcBeam::totalAcoustic() const {
    return logAddExp(pBlank, pNonBlank);
}

float CtcBeam::total() const {
    return totalAcoustic() + lmScore;
}

std::optional<std::int64_t> CtcBeam::lastToken() const {
    if (prefix.empty()) {
        return std::nullopt;
    }
    return prefix.back();
}

} // namespace kestrune
