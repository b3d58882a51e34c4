/*
 * Builds model inputs either by adding one model's output to a dictionary or by pairing waveforms
 * with masks.
 */
#include "ZeroCopyDiarizerFeatureProvider.h"

#include <algorithm>

namespace kestrune::ml {

std::optional<ZeroCopyDiarizerFeatureProvider>
ZeroCopyDiarizerFeatureProvider::chain(const MLFeatureProvider& source, std::string_view outputName,
                                       std::string inputName,
                                       MLFeatureDictionary additionalFeatures) {
    std::optional<MLFeatureValue> value = source.featureValue(outputName);
    if (!value) {
        return std::nullopt;
    }
    // The dictionary is a by-value parameter, so a caller that passed an lvalue keeps its own
    // unchanged.
    additionalFeatures.insert_or_assign(std::move(inputName), std::move(*value));
    return ZeroCopyDiarizerFeatureProvider(std::move(additionalFeatures));
}

std::vector<ZeroCopyDiarizerFeatureProvider>
ZeroCopyDiarizerFeatureProvider::batchProvider(const std::vector<MLMultiArray>& waveforms,
                                               const std::vector<MLMultiArray>& masks) {
    // Surplus entries are dropped without an error: 3 waveforms and 2 masks give 2 providers, and
    // an empty list on either side gives none.
    const std::size_t count = std::min(waveforms.size(), masks.size());
    std::vector<ZeroCopyDiarizerFeatureProvider> providers;
    providers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MLFeatureDictionary features;
        features.emplace("waveform", MLFeatureValue(waveforms[i]));
        features.emplace("mask", MLFeatureValue(masks[i]));
        providers.emplace_back(std::move(features));
    }
    return providers;
}

} // namespace kestrune::ml
