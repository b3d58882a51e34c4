#pragma once

#include "MLFeatureProvider.h"

#include <map>

namespace kestrune::ml {

using MLFeatureDictionary = std::map<std::string, MLFeatureValue, std::less<>>;

// A provider over a fixed dictionary of values, set at creation. Arrays in
// it are held as handles, so nothing is copied on the way to a model.
class MLDictionaryFeatureProvider : public MLFeatureProvider {
public:
    explicit MLDictionaryFeatureProvider(MLFeatureDictionary dictionary)
        : dictionary_(std::move(dictionary)) {}

    const MLFeatureDictionary& dictionary() const { return dictionary_; }

    std::set<std::string> featureNames() const override;
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;
    // The array under `name` (a handle: nothing is copied); none when the
    // name is missing or holds another kind of value.
    std::optional<MLMultiArray> multiArray(std::string_view name) const;

private:
    MLFeatureDictionary dictionary_;
};

} // namespace kestrune::ml
