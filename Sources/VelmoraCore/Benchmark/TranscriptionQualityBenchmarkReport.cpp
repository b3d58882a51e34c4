/*
 * Turns a finished comparison into one pass or fail verdict using stored fields alone, so the
 * phrase lists, the density and the analyzer report must be filled in first.
 */
#include "TranscriptionQualityBenchmarkReport.h"

namespace velmora {

bool TranscriptionQualityBenchmarkReport::passesLongFormIntegrityGate() const {
    const bool trustedState = qualityReport.state == TranscriptQualityState::good ||
                              qualityReport.state == TranscriptQualityState::reviewRecommended;
    return trustedState && missingRequiredPhrases.isEmpty() && presentForbiddenPhrases.isEmpty() &&
           missingDomainTerms.isEmpty() &&
           repeatedNGramDensity <= maximumLongFormRepeatedNGramDensity;
}

} // namespace velmora
