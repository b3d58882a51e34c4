/*
 * Answers lookups by name from the dictionary given at creation, with a missing name reported as
 * an empty optional, not an error.
 */
#include "MLDictionaryFeatureProvider.h"

namespace kestrune::ml {

std::set<std::string> MLDictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : dictionary_) {
        names.insert(entry.first);
    }
    return names;
}

std::optional<MLFeatureValue>
MLDictionaryFeatureProvider::featureValue(std::string_view name) const {
    // The map's std::less<> comparator lets find() take the string_view without building a
    // std::string.
    const auto found = dictionary_.find(name);
    if (found == dictionary_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<MLMultiArray> MLDictionaryFeatureProvider::multiArray(std::string_view name) const {
    const auto found = dictionary_.find(name);
    // The end() test must come first, as the second test dereferences the iterator.
    if (found == dictionary_.end() || found->second.multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    return *found->second.multiArrayValue();
}

} // namespace kestrune::ml
