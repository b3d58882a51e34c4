/*
 * Picks a model loader and uses it to fill the four model slots from one folder, choosing compute
 * units for each model.
 */
#include "UnifiedModelSet.h"

#include "Kestrune/ModelNamesASR.h"

#include <utility>

namespace kestrune {

// An empty std::function would throw when called, so it is replaced here by a lambda around
// MLModel::load.
UnifiedModelSet::ModelLoader UnifiedModelSet::loaderOrDefault(ModelLoader loader) {
    if (loader) {
        return loader;
    }
    return [](const std::filesystem::path& folder, const ml::MLModelConfiguration& settings) {
        return ml::MLModel::load(folder, settings);
    };
}

void UnifiedModelSet::load(const std::filesystem::path& folder, std::string_view encoderFile,
                           UnifiedEncoderPrecision precision,
                           const ml::MLModelConfiguration& configuration,
                           const ModelLoader& loader) {
    namespace Files = ModelNames::ParakeetUnified;
    const ml::MLModelConfiguration cpuConfig{.computeUnits = ml::MLComputeUnits::cpuOnly};
    ml::MLModelConfiguration encoderConfig = configuration;
    // Only the pairing of int8 with all units is overridden; fp16, or int8 with any other units,
    // keeps the caller's whole configuration.
    if (precision == UnifiedEncoderPrecision::int8 &&
        configuration.computeUnits == ml::MLComputeUnits::all) {
        encoderConfig =
            ml::MLModelConfiguration{.computeUnits = ml::MLComputeUnits::cpuAndNeuralEngine};
    }
    // Slots are assigned one by one, so if the decoder fails on a first load, the preprocessor and
    // encoder stay set while isComplete() is false.
    preprocessor = loader(folder / Files::preprocessorFile, cpuConfig);
    encoder = loader(folder / encoderFile, encoderConfig);
    decoder = loader(folder / Files::decoderFile, cpuConfig);
    jointDecision = loader(folder / Files::jointDecisionFile, cpuConfig);
}

} // namespace kestrune
