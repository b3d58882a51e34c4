#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "UnifiedEncoderPrecision.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace kestrune {

// The four models of a Parakeet Unified recognizer, each absent until
// loaded.
struct UnifiedModelSet {
    // Loads one model folder ("*.mlmodelc") with a configuration.
    using ModelLoader = std::function<ml::MLModel(const std::filesystem::path& folder,
                                                  const ml::MLModelConfiguration& configuration)>;

    std::optional<ml::MLModel> preprocessor;
    std::optional<ml::MLModel> encoder;
    std::optional<ml::MLModel> decoder;
    std::optional<ml::MLModel> jointDecision;

    bool isComplete() const { return preprocessor && encoder && decoder && jointDecision; }

    // MLModel::load, or the given loader.
    static ModelLoader loaderOrDefault(ModelLoader loader);

    // Loads the preprocessor, the encoder file, the decoder and the joint
    // decision from the folder, in that order, each stored as soon as it is
    // loaded; the first failure is passed on. All but the encoder run on the
    // CPU only. The encoder gets `configuration`, except that an 8-bit
    // encoder asked to use all compute units gets a fresh configuration for
    // the CPU and Neural Engine.
    void load(const std::filesystem::path& folder, std::string_view encoderFile,
              UnifiedEncoderPrecision precision, const ml::MLModelConfiguration& configuration,
              const ModelLoader& loader);
};

} // namespace kestrune
