#pragma once

#include "MLDictionaryFeatureProvider.h"

#include <optional>
#include <string_view>

namespace kestrune::ml {

// Hands arrays to a model without copying them: a dictionary provider whose
// values are held as handles and never change after creation.
class ZeroCopyFeatureProvider : public MLDictionaryFeatureProvider {
public:
    explicit ZeroCopyFeatureProvider(MLFeatureDictionary features)
        : MLDictionaryFeatureProvider(std::move(features)) {}

    const MLFeatureDictionary& features() const { return dictionary(); }

    // One model's output as the next model's input: a provider whose only
    // entry is the source's `outputName` value under `inputName`, the same
    // array and not a copy. Nothing when the source has no such output.
    static std::optional<ZeroCopyFeatureProvider>
    chain(const MLFeatureProvider& source, std::string_view outputName, std::string inputName);
};

} // namespace kestrune::ml
