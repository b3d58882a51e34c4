/*
 * Reads required, typed fields from a JSON object and turns floats and dates back into JSON. The
 * readers fetch through at(), which throws when the key is absent, then check the type themselves
 * so that a mismatch reaches failType and is reported with its key. Nothing is defaulted: a field
 * that is absent, null or of another type ends in an exception.
 */
#include "JsonFields.h"

#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/Shared/Time/Iso8601Timestamp.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrune::JsonFields {

namespace {

// Throws the library's own type_error under id 302, the id get() uses for a type mismatch, so one
// handler covers both. A string under "rate" where a number is expected gives "type must be
// number, but is string for rate".
[[noreturn]] void failType(const nlohmann::json& value, const char* expected, const char* key) {
    throw nlohmann::json::type_error::create(302,
                                             std::string("type must be ") + expected + ", but is " +
                                                 value.type_name() + " for " + key,
                                             &value);
}

const nlohmann::json& numberAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_number()) {
        failType(value, "number", key);
    }
    return value;
}

template <typename Element>
std::vector<Element> numberArray(const nlohmann::json& object, const char* key) {
    const nlohmann::json& array = requiredArray(object, key);
    std::vector<Element> values;
    values.reserve(array.size());
    for (const nlohmann::json& element : array) {
        if (!element.is_number()) {
            // One element of another type, null included, refuses the whole array; the message
            // names the array's key, not the element's index.
            failType(element, "number", key);
        }
        values.push_back(static_cast<Element>(element.get<double>()));
    }
    return values;
}

} // namespace

double requiredNumber(const nlohmann::json& object, const char* key) {
    return numberAt(object, key).get<double>();
}

float requiredFloat(const nlohmann::json& object, const char* key) {
    return static_cast<float>(requiredNumber(object, key));
}

std::int64_t requiredInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    // The parser stores non-negative integers as unsigned, so a plain 5 takes this branch. Without
    // the range check 9223372036854775808 would turn negative in the cast.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            failType(value, "a 64-bit signed integer", key);
        }
        return static_cast<std::int64_t>(number);
    }
    // Refuses floating-point values even when they are whole, such as 3.0; get() alone would cut
    // 3.7 down to 3.
    if (!value.is_number_integer()) {
        failType(value, "integer", key);
    }
    return value.get<std::int64_t>();
}

std::string requiredString(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_string()) {
        failType(value, "string", key);
    }
    return value.get<std::string>();
}

bool requiredBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_boolean()) {
        failType(value, "boolean", key);
    }
    return value.get<bool>();
}

std::vector<float> requiredFloatArray(const nlohmann::json& object, const char* key) {
    return numberArray<float>(object, key);
}

std::vector<double> requiredDoubleArray(const nlohmann::json& object, const char* key) {
    return numberArray<double>(object, key);
}

// The result refers into `object`, so it must not outlive it.
const nlohmann::json& requiredArray(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_array()) {
        failType(value, "array", key);
    }
    return value;
}

std::chrono::system_clock::time_point requiredDate(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_string()) {
        failType(value, "string", key);
    }
    const std::optional<std::chrono::system_clock::time_point> time =
        Iso8601Timestamp::parse(value.get_ref<const std::string&>());
    if (!time) {
        // A string that does not parse as a date is reported as a type error too, so callers see
        // one kind of failure.
        failType(value, "an ISO 8601 date", key);
    }
    return *time;
}

Uuid requiredUuid(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_string()) {
        failType(value, "string", key);
    }
    const std::optional<Uuid> uuid = Uuid::fromText(value.get_ref<const std::string&>());
    if (!uuid) {
        failType(value, "a UUID", key);
    }
    return *uuid;
}

// Takes the FloatText number only if it narrows back to the same float, else the exact widening,
// so requiredFloat recovers the value. For 0.1f a candidate of 0.1 passes, where widening would
// write 0.10000000149011612. NaN equals nothing and takes the widening.
double floatNumber(float value) {
    const double shortest = FloatText::asJsonNumber(value);
    return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

nlohmann::json floatArray(const std::vector<float>& values) {
    // Made an array explicitly so that empty input gives [] and not null, which requiredArray
    // would refuse.
    nlohmann::json array = nlohmann::json::array();
    for (const float value : values) {
        array.push_back(floatNumber(value));
    }
    return array;
}

nlohmann::json date(std::chrono::system_clock::time_point time) {
    return Iso8601Timestamp::format(time);
}

} // namespace kestrune::JsonFields
