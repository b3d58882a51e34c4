/*
 * Loads a JSON file into memory, insists on an object at its top level, and reads integers and
 * integer arrays out of it. Every number passes through exactInteger, so single values and shape
 * elements follow the same rule. File, parse and top-level failures throw, while an unusable value
 * under a key only yields nothing or the fallback.
 */
#include "NemotronMetadataJson.h"

#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/JsonText.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace kestrune::NemotronMetadataJson {
namespace {

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        // An error code of 0 would mean success, so EIO stands in when errno holds nothing.
        const int code = errno != 0 ? errno : EIO;
        throw std::filesystem::filesystem_error("Cannot read the model metadata", path,
                                                std::error_code(code, std::generic_category()));
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) {
        throw std::filesystem::filesystem_error("Cannot read the model metadata", path,
                                                std::make_error_code(std::errc::io_error));
    }
    return std::move(text).str();
}

} // namespace

nlohmann::json readObject(const std::filesystem::path& url,
                          const std::string& invalidFormatMessage) {
    nlohmann::json document = JsonText::parse(readWholeFile(url));
    if (!document.is_object()) {
        throw ASRError::processingFailed(invalidFormatMessage);
    }
    return document;
}

std::optional<std::int64_t> exactInteger(const nlohmann::json& value) {
    // The library counts unsigned numbers as integers too, so they are excluded here and
    // range-checked below. Parsed text takes this path only for negatives: -5 is signed, 2240
    // unsigned, 2240.0 a float.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        constexpr double limit = 9223372036854775808.0;
        // The lower bound is inclusive because -2^63 fits, the upper one is not. The range must be
        // checked before the cast, which is undefined for a double outside it.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit &&
            number < limit) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
    const auto entry = object.find(key);
    if (entry == object.end()) {
        return std::nullopt;
    }
    return exactInteger(*entry);
}

std::int64_t integerOr(const nlohmann::json& object, const char* key, std::int64_t fallback) {
    return integer(object, key).value_or(fallback);
}

std::vector<std::int64_t> shapeOr(const nlohmann::json& object, const char* key,
                                  std::vector<std::int64_t> fallback) {
    const auto entry = object.find(key);
    if (entry == object.end() || !entry->is_array()) {
        return fallback;
    }
    std::vector<std::int64_t> shape;
    shape.reserve(entry->size());
    for (const nlohmann::json& element : *entry) {
        const std::optional<std::int64_t> dimension = exactInteger(element);
        if (!dimension) {
            // One bad element discards the elements already read: [1, 24, "70", 1024] gives the
            // whole fallback, never a mixed shape. An empty array is kept as an empty shape, and
            // zero or negative dimensions pass.
            return fallback;
        }
        shape.push_back(*dimension);
    }
    return shape;
}

} // namespace kestrune::NemotronMetadataJson
