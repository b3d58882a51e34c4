#pragma once

#include "Kestrune/Shared/Uuid.h"

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// Strict reading and writing of the fields of the package's stored JSON
// objects. A reader throws nlohmann::json::exception when the key is
// missing (out_of_range) or its value has another type or form
// (type_error); nothing is converted from another type or defaulted.
namespace kestrune::JsonFields {

double requiredNumber(const nlohmann::json& object, const char* key);
// A number narrowed to 32 bits.
float requiredFloat(const nlohmann::json& object, const char* key);
// A whole number that fits a signed 64-bit integer (2.0 is not one).
std::int64_t requiredInteger(const nlohmann::json& object, const char* key);
std::string requiredString(const nlohmann::json& object, const char* key);
bool requiredBool(const nlohmann::json& object, const char* key);
// An array of numbers.
std::vector<float> requiredFloatArray(const nlohmann::json& object, const char* key);
std::vector<double> requiredDoubleArray(const nlohmann::json& object, const char* key);
// An array, its elements unread.
const nlohmann::json& requiredArray(const nlohmann::json& object, const char* key);
// An ISO 8601 text as Iso8601Timestamp writes it.
std::chrono::system_clock::time_point requiredDate(const nlohmann::json& object, const char* key);
// A UUID in its standard text form, either case.
Uuid requiredUuid(const nlohmann::json& object, const char* key);

// A 32-bit value as the shortest number that reads back to it (through a
// double, as requiredFloat reads it); the exact widened value in the rare
// case that the shortest text would read back as a neighbour.
double floatNumber(float value);
nlohmann::json floatArray(const std::vector<float>& values);
nlohmann::json date(std::chrono::system_clock::time_point time);

} // namespace kestrune::JsonFields
