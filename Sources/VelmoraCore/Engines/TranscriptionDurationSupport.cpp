/*
 * Picks the duration to store, preferring the measured one; NaN fails both comparisons and so
 * counts as zero too.
 */
#include "TranscriptionDurationSupport.h"

namespace velmora::TranscriptionDurationSupport {

double recordedAudioDuration(double engineReportedDuration, double validatedDuration) {
    if (validatedDuration > 0.0) {
        return validatedDuration;
    }
    if (engineReportedDuration > 0.0) {
        return engineReportedDuration;
    }
    return 0.0;
}

} // namespace velmora::TranscriptionDurationSupport
