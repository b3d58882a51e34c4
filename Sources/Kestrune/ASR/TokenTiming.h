#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kestrune {

// One emitted token of a transcript and when it was spoken.
struct TokenTiming {
    // The vocabulary piece, its word-boundary mark turned into a space.
    std::string token;
    std::int64_t tokenId = 0;
    // Seconds.
    double startTime = 0;
    double endTime = 0;
    float confidence = 0;

    friend bool operator==(const TokenTiming&, const TokenTiming&) = default;

    // The object with the five keys named as the fields.
    nlohmann::json toJson() const;
    // Throws nlohmann::json::exception when a key is missing or a value has
    // another type; nothing else is checked.
    static TokenTiming fromJson(const nlohmann::json& object);
};

} // namespace kestrune
