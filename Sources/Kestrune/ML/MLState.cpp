/*
 * Holds a model's tensors in one map that is fixed at construction and shared by all copies, so a
 * looked-up reference stays valid while any copy lives.
 */
#include "MLState.h"

#include <stdexcept>

namespace kestrune::ml {
namespace {

MLState::Arrays zeroArrays(const std::vector<MLFeatureDescription>& states) {
    MLState::Arrays arrays;
    for (const MLFeatureDescription& state : states) {
        // For a repeated name the first description wins, because emplace leaves an existing entry
        // alone.
        arrays.emplace(state.name, MLMultiArray(state.shape, state.dataType));
    }
    return arrays;
}

} // namespace

MLState::MLState(const std::vector<MLFeatureDescription>& states) : MLState(zeroArrays(states)) {}

MLState::MLState(Arrays arrays) : arrays_(std::make_shared<const Arrays>(std::move(arrays))) {}

const MLMultiArray& MLState::multiArray(std::string_view name) const {
    const auto found = arrays_->find(name);
    if (found == arrays_->end()) {
        throw std::invalid_argument("The model state has no tensor \"" + std::string(name) + "\".");
    }
    return found->second;
}

} // namespace kestrune::ml
