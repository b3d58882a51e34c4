#pragma once

#include "DiarizerChunkResult.h"
#include "DiarizerSegment.h"

#include <vector>

namespace kestrune {

// What one timeline call produced: the segments it closed, in emission
// order, the complete current set of tentative segments, and the chunk the
// call worked on.
struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;
    std::vector<DiarizerSegment> tentativeSegments;
    DiarizerChunkResult chunkResult;
};

} // namespace kestrune
