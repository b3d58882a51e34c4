#pragma once

#include "Kestrune/Shared/Uuid.h"

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace kestrune {

// One stored observation of a speaker: the embedding of one speech segment.
struct RawEmbedding {
    using TimePoint = std::chrono::system_clock::time_point;

    // The segment the observation came from; the key it is found and
    // removed by.
    Uuid segmentId;
    std::vector<float> embedding;
    TimePoint timestamp;

    // Stores `embedding` unit-normalised.
    RawEmbedding(Uuid segmentId, const std::vector<float>& embedding, TimePoint timestamp);

    friend bool operator==(const RawEmbedding&, const RawEmbedding&) = default;

    // The object with the keys "segmentId", "embedding" and "timestamp", in
    // that order.
    nlohmann::ordered_json toJson() const;
    // Stores the values as read (the embedding is not normalised again);
    // throws nlohmann::json::exception when a key is missing or has another
    // type or form.
    static RawEmbedding fromJson(const nlohmann::json& object);

private:
    RawEmbedding() = default;
};

} // namespace kestrune
