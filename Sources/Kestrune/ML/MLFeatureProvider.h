#pragma once

#include "MLFeatureValue.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrune::ml {

// Anything that hands a model its inputs by name, or gives a prediction's
// outputs back.
class MLFeatureProvider {
public:
    virtual ~MLFeatureProvider() = default;

    virtual std::set<std::string> featureNames() const = 0;
    // The value under the name, or nothing when the provider has none.
    virtual std::optional<MLFeatureValue> featureValue(std::string_view name) const = 0;

protected:
    MLFeatureProvider() = default;
    MLFeatureProvider(const MLFeatureProvider&) = default;
    MLFeatureProvider(MLFeatureProvider&&) = default;
    MLFeatureProvider& operator=(const MLFeatureProvider&) = default;
    MLFeatureProvider& operator=(MLFeatureProvider&&) = default;
};

} // namespace kestrune::ml
