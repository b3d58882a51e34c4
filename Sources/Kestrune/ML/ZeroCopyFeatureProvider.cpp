/*
 * Looks up one output of a finished model and moves its value into a new single-entry dictionary
 * under the next model's input name.
 */
#include "ZeroCopyFeatureProvider.h"

namespace kestrune::ml {

std::optional<ZeroCopyFeatureProvider>
ZeroCopyFeatureProvider::chain(const MLFeatureProvider& source, std::string_view outputName,
                               std::string inputName) {
    std::optional<MLFeatureValue> value = source.featureValue(outputName);
    if (!value) {
        return std::nullopt;
    }
    MLFeatureDictionary features;
    features.insert_or_assign(std::move(inputName), std::move(*value));
    return ZeroCopyFeatureProvider(std::move(features));
}

} // namespace kestrune::ml
