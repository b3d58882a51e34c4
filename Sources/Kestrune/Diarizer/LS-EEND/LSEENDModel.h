#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ModelNamesDiarization.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "LSEENDInput.h"
#include "LSEENDMetadata.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrune {

// A loaded LS-EEND model with its configuration. Predictions on one model
// are serialised by its own lock; the state lives in the input objects.
class LSEENDModel {
public:
    // Loads a compiled model folder. Model loading errors pass through;
    // LSEENDError::initializationFailed when the creator metadata has no
    // "config" or the configuration is unusable; std::invalid_argument when
    // it does not decode.
    LSEENDModel(const std::filesystem::path& modelURL, ml::MLComputeUnits computeUnits);

    // Loads the variant's model for the step from
    // <cacheDirectory or the models folder>/<repo folder>/<sub-folder>/<file>,
    // first fetching that bundle from the hub when nothing is there.
    static std::unique_ptr<LSEENDModel>
    loadFromHuggingFace(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                        const std::optional<std::filesystem::path>& cacheDirectory,
                        ml::MLComputeUnits computeUnits,
                        const DownloadProgressHandler& progressHandler);

    LSEENDModel(const LSEENDModel&) = delete;
    LSEENDModel& operator=(const LSEENDModel&) = delete;

    const LSEENDMetadata& metadata() const { return metadata_; }
    const ml::MLModel& model() const { return model_; }

    // Runs one step on the input, which the model updates in place, and
    // returns rows warmupFrames ..< chunkSize of the probabilities,
    // maxSpeakers values per row. Prediction errors pass through;
    // LSEENDError::inferenceFailed when the probabilities' innermost stride
    // is not 1.
    std::vector<float> predict(LSEENDInput& input) const;

private:
    ml::MLModel model_;
    LSEENDMetadata metadata_;
    mutable std::mutex mutex_;
};

} // namespace kestrune
