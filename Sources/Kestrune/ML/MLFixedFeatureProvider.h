#pragma once

#include "MLFeatureProvider.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace kestrune::ml {

// A provider over a handful of named values, kept in place: making one
// allocates nothing, for the inputs of a step that runs thousands of times a
// second. The names must outlive the provider (string literals, as a rule).
template <std::size_t Count>
class MLFixedFeatureProvider final : public MLFeatureProvider {
public:
    using Entry = std::pair<std::string_view, MLFeatureValue>;

    explicit MLFixedFeatureProvider(std::array<Entry, Count> entries)
        : entries_(std::move(entries)) {}

    std::set<std::string> featureNames() const override {
        std::set<std::string> names;
        for (const Entry& entry : entries_) {
            names.emplace(entry.first);
        }
        return names;
    }

    std::optional<MLFeatureValue> featureValue(std::string_view name) const override {
        for (const Entry& entry : entries_) {
            if (entry.first == name) {
                return entry.second;
            }
        }
        return std::nullopt;
    }

private:
    std::array<Entry, Count> entries_;
};

} // namespace kestrune::ml
