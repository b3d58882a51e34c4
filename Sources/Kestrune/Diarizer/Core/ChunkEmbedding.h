#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace kestrune {

// The embedding of one local speaker of one window, with the global speaker
// it was assigned to.
struct ChunkEmbedding {
    std::string speakerId;
    // The window and the local speaker slot within it.
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    // Seconds: the span of that speaker in the window.
    double startTimeSeconds = 0;
    double endTimeSeconds = 0;
    std::vector<float> embedding256;
    // The projected form the offline pipeline fills in.
    std::vector<double> rho128;

    friend bool operator==(const ChunkEmbedding&, const ChunkEmbedding&) = default;

    // The object with the seven field names as keys.
    nlohmann::json toJson() const;
    // Reads all seven keys; throws nlohmann::json::exception when one is
    // missing or has another type.
    static ChunkEmbedding fromJson(const nlohmann::json& object);
};

} // namespace kestrune
