#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// Reading the "metadata.json" of a Nemotron model folder, shared by the
// English and the multilingual configurations: a value that is missing or
// not exactly an integer takes the caller's fallback.
namespace kestrune::NemotronMetadataJson {

// The file's top-level object. A read failure throws
// std::filesystem::filesystem_error, text that is not JSON the parser's
// nlohmann::json::parse_error, and a top level that is not an object
// ASRError(processingFailed) with `invalidFormatMessage`.
nlohmann::json readObject(const std::filesystem::path& url,
                          const std::string& invalidFormatMessage);

// A JSON number that is exactly a signed 64-bit integer: 2240 and 2240.0
// are, 2240.5, "2240" and true are not.
std::optional<std::int64_t> exactInteger(const nlohmann::json& value);

// The exact integer under `key`, if the object has one there.
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);
std::int64_t integerOr(const nlohmann::json& object, const char* key, std::int64_t fallback);

// The array under `key` when every element is an exact integer; otherwise
// the whole fallback.
std::vector<std::int64_t> shapeOr(const nlohmann::json& object, const char* key,
                                  std::vector<std::int64_t> fallback);

} // namespace kestrune::NemotronMetadataJson
