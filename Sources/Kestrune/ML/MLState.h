#pragma once

#include "MLFeatureDescription.h"
#include "MLMultiArray.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune::ml {

// The tensors a stateful model keeps between predictions, by name. A
// prediction made with the state reads them and updates them in place.
// Copies are handles onto one state, as the arrays inside it are: a change
// made through one copy is seen through all of them. One prediction or one
// caller at a time may use a state.
class MLState {
public:
    using Arrays = std::map<std::string, MLMultiArray, std::less<>>;

    // Zero-filled, densely packed tensors of the described names, element
    // types and shapes.
    explicit MLState(const std::vector<MLFeatureDescription>& states);
    // A state over arrays of the caller's, in whatever layout they have.
    explicit MLState(Arrays arrays);

    // Runs `body` with the named tensor; values written through it become
    // the state's. Throws std::invalid_argument naming a tensor the state
    // does not hold.
    template <typename Body>
    decltype(auto) withMultiArray(std::string_view name, Body&& body) const {
        return std::forward<Body>(body)(multiArray(name));
    }

    // The named tensor, or std::invalid_argument as above.
    const MLMultiArray& multiArray(std::string_view name) const;
    const Arrays& arrays() const { return *arrays_; }

private:
    std::shared_ptr<const Arrays> arrays_;
};

} // namespace kestrune::ml
