/*
 * Derives totals, shares, the slowest stage and a JSON form from the stage times of a run. Two
 * constant tables pair a name with a member pointer, and the methods walk them instead of naming
 * fields: the display names serve the percentages and the bottleneck, the field names serve both
 * directions of JSON. Only fromStages computes the totals; the other methods take them as stored.
 */
#include "PipelineTimings.h"

#include "Kestrune/Shared/JsonFields.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace kestrune {

namespace {

using Stage = std::pair<const char*, double PipelineTimings::*>;

// The order matters, since bottleneckStage settles ties by it. The totals are left out: a total is
// at least as large as its non-negative parts and would pass for the slowest stage.
constexpr std::array<Stage, 6> stages{{
    {"Model Compilation", &PipelineTimings::modelCompilationSeconds},
    {"Audio Loading", &PipelineTimings::audioLoadingSeconds},
    {"Segmentation", &PipelineTimings::segmentationSeconds},
    {"Embedding Extraction", &PipelineTimings::embeddingExtractionSeconds},
    {"Speaker Clustering", &PipelineTimings::speakerClusteringSeconds},
    {"Post Processing", &PipelineTimings::postProcessingSeconds},
}};

// The same keys are written and read, so after a renaming fromJson would throw on objects stored
// under the old key.
constexpr std::array<std::pair<const char*, double PipelineTimings::*>, 8> jsonFields{{
    {"modelCompilationSeconds", &PipelineTimings::modelCompilationSeconds},
    {"audioLoadingSeconds", &PipelineTimings::audioLoadingSeconds},
    {"segmentationSeconds", &PipelineTimings::segmentationSeconds},
    {"embeddingExtractionSeconds", &PipelineTimings::embeddingExtractionSeconds},
    {"speakerClusteringSeconds", &PipelineTimings::speakerClusteringSeconds},
    {"postProcessingSeconds", &PipelineTimings::postProcessingSeconds},
    {"totalInferenceSeconds", &PipelineTimings::totalInferenceSeconds},
    {"totalProcessingSeconds", &PipelineTimings::totalProcessingSeconds},
}};

} // namespace

PipelineTimings PipelineTimings::fromStages(double modelCompilationSeconds,
                                            double audioLoadingSeconds, double segmentationSeconds,
                                            double embeddingExtractionSeconds,
                                            double speakerClusteringSeconds,
                                            double postProcessingSeconds) {
    PipelineTimings timings;
    timings.modelCompilationSeconds = modelCompilationSeconds;
    timings.audioLoadingSeconds = audioLoadingSeconds;
    timings.segmentationSeconds = segmentationSeconds;
    timings.embeddingExtractionSeconds = embeddingExtractionSeconds;
    timings.speakerClusteringSeconds = speakerClusteringSeconds;
    timings.postProcessingSeconds = postProcessingSeconds;
    // Stage times of 1, 2, 3, 4, 5 and 6 in parameter order give 3 + 4 + 5 = 12 for inference and
    // 21 for processing.
    timings.totalInferenceSeconds =
        segmentationSeconds + embeddingExtractionSeconds + speakerClusteringSeconds;
    timings.totalProcessingSeconds = modelCompilationSeconds + audioLoadingSeconds +
                                     segmentationSeconds + embeddingExtractionSeconds +
                                     speakerClusteringSeconds + postProcessingSeconds;
    return timings;
}

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    std::map<std::string, double> percentages;
    // The negated comparison also turns away a not-a-number total, which "<= 0" would let through
    // to the division.
    if (!(totalProcessingSeconds > 0)) {
        return percentages;
    }
    for (const auto& [name, field] : stages) {
        // A stage of 3 seconds in a total of 12 gives 25. The shares add up to 100 only if the
        // stored total matches the stages.
        percentages.emplace(name, this->*field / totalProcessingSeconds * 100);
    }
    return percentages;
}

std::string PipelineTimings::bottleneckStage() const {
    const Stage* slowest = &stages.front();
    for (const Stage& stage : stages) {
        // Times of 2, 5, 5, 1, 0 and 0 name "Audio Loading": the third stage is not strictly
        // greater than the second.
        if (this->*stage.second > this->*slowest->second) {
            slowest = &stage;
        }
    }
    return slowest->first;
}

nlohmann::json PipelineTimings::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, field] : jsonFields) {
        object[key] = this->*field;
    }
    return object;
}

PipelineTimings PipelineTimings::fromJson(const nlohmann::json& object) {
    PipelineTimings timings;
    for (const auto& [key, field] : jsonFields) {
        // A throw here leaves nothing half read, as the object being filled is local.
        timings.*field = JsonFields::requiredNumber(object, key);
    }
    return timings;
}

} // namespace kestrune
