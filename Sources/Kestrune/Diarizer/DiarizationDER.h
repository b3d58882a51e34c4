#pragma once

#include "DERResult.h"
#include "DERSpeakerSegment.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// Scores a hypothesis diarization against a reference: time in frames of a
// fixed step, frames near reference boundaries left out by a collar, and
// hypothesis speakers matched one to one to reference speakers for the
// largest total overlap.
struct DiarizationDER {
    // `frameStep` seconds per frame, above 0; `collar` seconds, the full
    // width of the unscored zone around each reference boundary, 0 or more.
    // Throws std::invalid_argument for any other step or collar (NaN
    // included), for a segment time that is not finite, and for a timeline
    // too long to count in frames.
    static DERResult compute(const std::vector<DERSpeakerSegment>& ref,
                             const std::vector<DERSpeakerSegment>& hyp, double frameStep,
                             double collar);

    // One flag per frame, true when the frame is scored: frames within half
    // the collar of a reference turn's start or end are not.
    static std::vector<bool> collarMask(const std::vector<DERSpeakerSegment>& ref,
                                        std::int64_t numFrames, double frameStep, double collar);
};

} // namespace kestrune
