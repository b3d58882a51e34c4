#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kestrune {

// Seconds spent in each stage of one diarization run, with two totals.
struct PipelineTimings {
    double modelCompilationSeconds = 0;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double speakerClusteringSeconds = 0;
    double postProcessingSeconds = 0;
    // Segmentation, embedding extraction and clustering.
    double totalInferenceSeconds = 0;
    // All six stages.
    double totalProcessingSeconds = 0;

    // The six stage times with both totals computed from them.
    static PipelineTimings fromStages(double modelCompilationSeconds, double audioLoadingSeconds,
                                      double segmentationSeconds, double embeddingExtractionSeconds,
                                      double speakerClusteringSeconds,
                                      double postProcessingSeconds);

    // Each stage's share of totalProcessingSeconds in percent, under the
    // stage names "Model Compilation", "Audio Loading", "Segmentation",
    // "Embedding Extraction", "Speaker Clustering" and "Post Processing";
    // empty unless the total is positive.
    std::map<std::string, double> stagePercentages() const;

    // The name of the slowest stage; a tie goes to the earlier stage, so
    // all-zero timings name "Model Compilation".
    std::string bottleneckStage() const;

    // The object with the eight field names as keys.
    nlohmann::json toJson() const;
    // Reads all eight keys, totals as stored; throws nlohmann::json::exception
    // when a key is missing or its value is not a number.
    static PipelineTimings fromJson(const nlohmann::json& object);

    friend bool operator==(const PipelineTimings&, const PipelineTimings&) = default;
};

} // namespace kestrune
