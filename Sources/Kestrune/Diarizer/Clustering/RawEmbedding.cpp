/*
 * Builds observations in two ways: the constructor normalises the embedding, while reading JSON
 * fills a default-made record directly, so a saved embedding is not scaled a second time.
 */
#include "RawEmbedding.h"

#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Kestrune/Shared/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kestrune {

RawEmbedding::RawEmbedding(Uuid segmentId, const std::vector<float>& embedding, TimePoint timestamp)
    : segmentId(segmentId)
    , embedding(VDSPOperations::l2Normalize(embedding))
    , timestamp(timestamp) {}

// An ordered object is used because a plain nlohmann::json object sorts its keys, which would put
// "embedding" before "segmentId".
nlohmann::ordered_json RawEmbedding::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["segmentId"] = segmentId.text();
    object["embedding"] = JsonFields::floatArray(embedding);
    object["timestamp"] = JsonFields::date(timestamp);
    return object;
}

RawEmbedding RawEmbedding::fromJson(const nlohmann::json& object) {
    RawEmbedding raw;
    raw.segmentId = JsonFields::requiredUuid(object, "segmentId");
    raw.embedding = JsonFields::requiredFloatArray(object, "embedding");
    raw.timestamp = JsonFields::requiredDate(object, "timestamp");
    return raw;
}

} // namespace kestrune
