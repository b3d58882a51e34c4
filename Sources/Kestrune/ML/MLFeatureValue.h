#pragma once

#include "MLMultiArray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kestrune::ml {

// What a feature value holds.
enum class MLFeatureType {
    int64,
    float64,
    string,
    multiArray,
};

std::string_view toRawValue(MLFeatureType type);

// One named input or output of a model: an integer, a number, a text or a
// multi-array. A multi-array is held as a handle, so copying the value never
// copies the array's elements.
class MLFeatureValue {
public:
    explicit MLFeatureValue(std::int64_t value) : value_(value) {}
    explicit MLFeatureValue(double value) : value_(value) {}
    explicit MLFeatureValue(std::string value) : value_(std::move(value)) {}
    explicit MLFeatureValue(MLMultiArray value) : value_(std::move(value)) {}

    MLFeatureType type() const;

    // The held value, or 0, 0.0, "" and null when the value is of another type.
    std::int64_t int64Value() const;
    double doubleValue() const;
    std::string_view stringValue() const;
    const MLMultiArray* multiArrayValue() const { return std::get_if<MLMultiArray>(&value_); }

private:
    std::variant<std::int64_t, double, std::string, MLMultiArray> value_;
};

} // namespace kestrune::ml
