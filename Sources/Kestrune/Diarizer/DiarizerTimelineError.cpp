/*
 * Builds the error text before the base class is constructed and keeps both counts for later
 * inspection, so that callers need not parse the message.
 */
#include "DiarizerTimelineError.h"

#include <string>

namespace kestrune {

DiarizerTimelineError::DiarizerTimelineError(Case errorCase, std::int64_t count,
                                             std::int64_t speakerCount)
    : CaseError(errorCase, description(errorCase, count, speakerCount))
    , count_(count)
    , speakerCount_(speakerCount) {}

std::string DiarizerTimelineError::description(Case errorCase, std::int64_t count,
                                               std::int64_t speakerCount) {
    // Every case other than the finalized one reads as "tentative"; 7 values for 4 speakers give
    // "(7) isn't a multiple of the speaker count (4)".
    const char* const kind =
        errorCase == Case::misalignedFinalizedPredictions ? "finalized" : "tentative";
    return std::string("The number of ") + kind + " predictions (" + std::to_string(count) +
           ") isn't a multiple of the speaker count (" + std::to_string(speakerCount) + ").";
}

} // namespace kestrune
