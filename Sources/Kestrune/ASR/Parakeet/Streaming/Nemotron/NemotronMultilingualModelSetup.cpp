/*
 * Prepares loaded models for repeated predictions and reads facts from their descriptions. Compute
 * units can be overridden through the environment, and output arrays are allocated ahead so that
 * predictions can write into them. The two remaining queries tell the caller whether a model keeps
 * its own state and how many frames a batched joint takes. The functions are independent of each
 * other, except that makePredictionOptions leaves out the names given by loopbackOutputNames.
 */
#include "NemotronMultilingualModelSetup.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <utility>

namespace kestrune::NemotronMultilingualModelSetup {
namespace {

struct ComputeUnitWord {
    std::string_view word;
    ml::MLComputeUnits units;
};

// In the order they are compared.
constexpr std::array<ComputeUnitWord, 5> computeUnitWords{{
    {"CPU", ml::MLComputeUnits::cpuOnly},
    {"CPU_ONLY", ml::MLComputeUnits::cpuOnly},
    {"CPU_AND_NE", ml::MLComputeUnits::cpuAndNeuralEngine},
    {"CPU_AND_GPU", ml::MLComputeUnits::cpuAndGPU},
    {"ALL", ml::MLComputeUnits::all},
}};

} // namespace

ml::MLModelConfiguration computeUnitOverride(std::string_view name,
                                             const ml::MLModelConfiguration& base,
                                             const AppLogger& logger) {
    // The name is copied into a string because getenv needs a terminating null, which a
    // string_view does not promise.
    const char* setting = std::getenv(std::string(name).c_str());
    if (setting == nullptr) {
        return base;
    }
    // Lower-case settings such as "cpu_only" match too. A variable that is set but empty is not
    // null, so it reaches the warning below and leaves the base in force.
    const std::string value = UnicodeText::uppercased(setting);
    const auto match =
        std::find_if(computeUnitWords.begin(), computeUnitWords.end(),
                     [&value](const ComputeUnitWord& word) { return word.word == value; });
    if (match == computeUnitWords.end()) {
        logger.warning("Unknown value for " + std::string(name) + ": " + value + "; ignoring");
        return base;
    }
    // Starts from a default configuration, not from base, so other settings made in base are not
    // carried over when an override applies.
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = match->units;
    logger.info(std::string(name) + "=" + value + " \u2192 MLComputeUnits." +
                std::to_string(ml::toRawValue(match->units)));
    return configuration;
}

const std::set<std::string, std::less<>>& loopbackOutputNames() {
    static const std::set<std::string, std::less<>> names{
        "h_out", "c_out", "cache_channel_out", "cache_time_out", "cache_len_out", "mel_cache_out"};
    return names;
}

std::optional<ml::MLPredictionOptions> makePredictionOptions(const ml::MLModel* model) {
    if (model == nullptr) {
        return std::nullopt;
    }
    ml::MLPredictionOptions options;
    for (const ml::MLFeatureDescription& output : model->modelDescription().outputs) {
        const bool flexible = !output.shapeRange.empty();
        const bool empty = std::any_of(output.shape.begin(), output.shape.end(),
                                       [](std::int64_t extent) { return extent < 1; });
        // A loop-back output is an input of the next prediction; with one fixed backing, that
        // prediction would write over the array it is still reading. Flexible or empty shapes give
        // no definite size to allocate.
        if (loopbackOutputNames().contains(output.name) || flexible || empty) {
            continue;
        }
        try {
            options.outputBackings.insert_or_assign(
                output.name, ml::MLMultiArray(output.shape, output.dataType));
        } catch (const std::exception&) {
            // Without a backing the model returns an array of its own.
        }
    }
    // Returning nothing lets the caller tell that no output got a backing, also when each
    // allocation failed.
    if (options.outputBackings.empty()) {
        return std::nullopt;
    }
    return options;
}

bool declaresState(const ml::MLModel& model) {
    return !model.modelDescription().states.empty();
}

std::optional<std::int64_t> batchedJointWidth(const ml::MLModel& batchedJoint) {
    const ml::MLFeatureDescription* input = batchedJoint.modelDescription().input("encoder_proj");
    // An input of shape [1, 4, 640] gives 4. The size test comes first because shape[1] is read
    // right after it.
    if (input == nullptr || input->shape.size() < 2 || input->shape[1] < 1) {
        return std::nullopt;
    }
    return input->shape[1];
}

} // namespace kestrune::NemotronMultilingualModelSetup
