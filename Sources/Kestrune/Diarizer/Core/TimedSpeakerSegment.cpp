/*
 * Builds a segment with a newly drawn random id, moving the label and the embedding out of the
 * by-value parameters so that they are not copied again.
 */
#include "TimedSpeakerSegment.h"

#include <utility>

namespace kestrune {

TimedSpeakerSegment::TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding,
                                         float startTimeSeconds, float endTimeSeconds,
                                         float qualityScore)
    : id(Uuid::random())
    , speakerId(std::move(speakerId))
    , embedding(std::move(embedding))
    , startTimeSeconds(startTimeSeconds)
    , endTimeSeconds(endTimeSeconds)
    , qualityScore(qualityScore) {}

} // namespace kestrune
