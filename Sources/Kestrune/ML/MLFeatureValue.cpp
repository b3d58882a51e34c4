/*
 * Reads the variant inside a feature value: type() maps the held alternative to its enumerator,
 * and the getters return a zero or empty value on a mismatch instead of throwing.
 */
#include "MLFeatureValue.h"

namespace kestrune::ml {

std::string_view toRawValue(MLFeatureType type) {
    switch (type) {
    case MLFeatureType::int64:
        return "int64";
    case MLFeatureType::float64:
        return "double";
    case MLFeatureType::string:
        return "string";
    case MLFeatureType::multiArray:
        return "multiArray";
    }
    return "";
}

MLFeatureType MLFeatureValue::type() const {
    // The index follows the order of the alternatives in value_'s declaration, so reordering them
    // there means changing these cases too.
    switch (value_.index()) {
    case 0:
        return MLFeatureType::int64;
    case 1:
        return MLFeatureType::float64;
    case 2:
        return MLFeatureType::string;
    default:
        return MLFeatureType::multiArray;
    }
}

std::int64_t MLFeatureValue::int64Value() const {
    const std::int64_t* value = std::get_if<std::int64_t>(&value_);
    return value != nullptr ? *value : 0;
}

double MLFeatureValue::doubleValue() const {
    const double* value = std::get_if<double>(&value_);
    return value != nullptr ? *value : 0.0;
}

// The view points into the held string, so it must not outlive this value.
std::string_view MLFeatureValue::stringValue() const {
    const std::string* value = std::get_if<std::string>(&value_);
    return value != nullptr ? std::string_view(*value) : std::string_view();
}

} // namespace kestrune::ml
