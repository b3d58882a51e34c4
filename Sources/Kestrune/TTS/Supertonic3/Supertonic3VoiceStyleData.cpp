/*
 * Converts a voice-style file between JSON text and Supertonic3VoiceStyleData. Decoding walks the
 * document from the top, once per style tensor, checking JSON types on the way and passing down a
 * dotted name such as "style_ttl.data row", so that an error tells which part is wrong. Encoding
 * rebuilds the same tree. Neither direction compares the nesting of the numbers with the dims.
 */
#include "Supertonic3VoiceStyleData.h"

#include "Kestrune/Shared/JsonFields.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune {

namespace {

using nlohmann::json;

// Hands back the reference it was given, so the check can sit inside a range-for. Without it,
// nlohmann would iterate over an object's members, or visit a lone number once as if it were a
// list of one.
const json& requiredArrayValue(const json& value, const std::string& what) {
    if (!value.is_array()) {
        throw std::runtime_error(what + " is not an array");
    }
    return value;
}

float styleFloat(const json& value, const std::string& what) {
    if (!value.is_number()) {
        throw std::runtime_error(what + " is not a number");
    }
    const double number = value.get<double>();
    // Tested before the cast, because converting a double beyond the float range is undefined
    // behaviour: 1e39 is refused, 3e38 passes.
    if (std::abs(number) > std::numeric_limits<float>::max()) {
        throw std::runtime_error(what + " does not fit a 32-bit float");
    }
    return static_cast<float>(number);
}

std::vector<std::vector<std::vector<float>>> nestedFloats(const json& object,
                                                          const std::string& name) {
    const std::string what = name + ".data";
    std::vector<std::vector<std::vector<float>>> outer;
    for (const json& middleValue : requiredArrayValue(object.at("data"), what)) {
        std::vector<std::vector<float>>& middle = outer.emplace_back();
        for (const json& innerValue : requiredArrayValue(middleValue, what + " element")) {
            std::vector<float>& inner = middle.emplace_back();
            const json& numbers = requiredArrayValue(innerValue, what + " row");
            inner.reserve(numbers.size());
            for (const json& number : numbers) {
                inner.push_back(styleFloat(number, what + " value"));
            }
        }
    }
    return outer;
}

std::vector<int> styleDims(const json& object, const std::string& name) {
    std::vector<int> result;
    for (const json& value : requiredArrayValue(object.at("dims"), name + ".dims")) {
        // The integer check works on a named field, so the element is wrapped as {"dim": value} to
        // reuse it.
        const json holder = {{"dim", value}};
        const std::int64_t dim = JsonFields::requiredInteger(holder, "dim");
        if (dim < std::numeric_limits<int>::min() || dim > std::numeric_limits<int>::max()) {
            throw std::runtime_error(name + ".dims value " + std::to_string(dim) +
                                     " does not fit an Int");
        }
        result.push_back(static_cast<int>(dim));
    }
    return result;
}

Supertonic3VoiceStyleData::Component styleComponent(const json& document, const char* key) {
    const json& value = document.at(key);
    if (!value.is_object()) {
        throw std::runtime_error(std::string(key) + " is not an object");
    }
    return {nestedFloats(value, key), styleDims(value, key),
            JsonFields::requiredString(value, "type")};
}

json encodedComponent(const Supertonic3VoiceStyleData::Component& component) {
    // Starts as an explicit array because a default json is null; an empty level is thus written
    // as [] and decodes again.
    json data = json::array();
    for (const auto& middle : component.data) {
        json middleValue = json::array();
        for (const auto& inner : middle) {
            middleValue.push_back(JsonFields::floatArray(inner));
        }
        data.push_back(std::move(middleValue));
    }
    return {{"data", std::move(data)}, {"dims", component.dims}, {"type", component.type}};
}

} // namespace

Supertonic3VoiceStyleData Supertonic3VoiceStyleData::decode(std::string_view text) {
    try {
        const json document = json::parse(text);
        if (!document.is_object()) {
            throw std::runtime_error("the top level is not an object");
        }
        return {styleComponent(document, "style_ttl"), styleComponent(document, "style_dp")};
    } catch (const json::exception& error) {
        // json exceptions do not derive from std::runtime_error, so they are translated here; the
        // runtime_errors thrown above pass this handler unchanged.
        throw std::runtime_error(error.what());
    }
}

// nlohmann keeps object keys sorted, so "style_dp" comes before "style_ttl" in the text, which has
// no indentation.
std::string Supertonic3VoiceStyleData::encoded() const {
    const json document = {{"style_ttl", encodedComponent(styleTtl)},
                           {"style_dp", encodedComponent(styleDp)}};
    return document.dump();
}

} // namespace kestrune
