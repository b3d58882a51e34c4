#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The steps the grapheme-to-phoneme models share: where their bundles lie,
// their integer input rows, one prediction's output array, the greedy
// choice of the next token and the continuous-integration rule.
namespace kestrune::G2PInference {

// The folder below the speech-synthesis cache root that holds the models.
std::filesystem::path modelFolder(const std::filesystem::path& cacheRoot);

// "<file> not found at <path>" for the first of the bundles that `folder`
// lacks; nothing when all are there.
std::optional<std::string> missingBundle(const std::filesystem::path& folder,
                                         std::initializer_list<std::string_view> fileNames);

// A [1, n] int32 array holding `values`.
ml::MLMultiArray int32Row(const std::vector<std::int32_t>& values);

// The index of the highest score at `position` of logits shaped [1, n, V]:
// scanned upwards from negative infinity, a score wins only when
// strictly greater, so ties go to the lower index and NaN never wins; 0 when
// no score was taken (V = 0, or nothing but NaN and negative infinity).
// Nothing when the logits are not shaped [1, n, V] with `position` < n.
std::optional<std::int64_t> greedyToken(const ml::MLMultiArray& logits, std::int64_t position);

// The model bundle loaded to run on the CPU only; the model layer's load
// error propagates.
ml::MLModel loadOnCPU(const std::filesystem::path& bundle);

// Whether the process environment holds a variable named "CI", whatever
// its value.
bool isRunningInCI();

// Runs `load`. Its failure is passed on, except while "CI" is in the
// environment: then `warning` is logged and false returned.
bool loadUnlessSkippedInCI(const std::function<void()>& load, const AppLogger& logger,
                           const std::string& warning);

// The array output `name` of one prediction of `model`; `failure()` is
// thrown when the prediction fails or gives no such array.
template <typename Failure>
ml::MLMultiArray predictedArray(const ml::MLModel& model,
                                const ml::MLDictionaryFeatureProvider& input, std::string_view name,
                                Failure failure) {
    std::optional<ml::MLDictionaryFeatureProvider> output;
    try {
        output = model.prediction(input);
    } catch (...) {
        throw failure();
    }
    const std::optional<ml::MLFeatureValue> value = output->featureValue(name);
    if (!value || value->multiArrayValue() == nullptr) {
        throw failure();
    }
    return *value->multiArrayValue();
}

} // namespace kestrune::G2PInference
