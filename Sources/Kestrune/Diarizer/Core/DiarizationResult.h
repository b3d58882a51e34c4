#pragma once

#include "ChunkEmbedding.h"
#include "PipelineTimings.h"
#include "TimedSpeakerSegment.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What a diarization run produced, online or offline.
struct DiarizationResult {
    // In the order the pipeline emitted them.
    std::vector<TimedSpeakerSegment> segments;
    // Speaker id to that speaker's embedding.
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;

    friend bool operator==(const DiarizationResult&, const DiarizationResult&) = default;
};

} // namespace kestrune
