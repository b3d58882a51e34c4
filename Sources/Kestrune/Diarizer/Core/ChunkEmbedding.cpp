/*
 * Converts a chunk embedding to a JSON object and back. Both directions spell out the same seven
 * keys by hand, so a key renamed or added in one must change in the other, or stored objects no
 * longer load.
 */
#include "ChunkEmbedding.h"

#include "Kestrune/Shared/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kestrune {

nlohmann::json ChunkEmbedding::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    object["speakerId"] = speakerId;
    object["chunkIndex"] = chunkIndex;
    object["speakerIndex"] = speakerIndex;
    object["startTimeSeconds"] = startTimeSeconds;
    object["endTimeSeconds"] = endTimeSeconds;
    object["embedding256"] = JsonFields::floatArray(embedding256);
    object["rho128"] = rho128;
    return object;
}

ChunkEmbedding ChunkEmbedding::fromJson(const nlohmann::json& object) {
    // Fields are filled one by one into a local, so an exception from a missing key leaves the
    // caller with no half-read embedding.
    ChunkEmbedding embedding;
    embedding.speakerId = JsonFields::requiredString(object, "speakerId");
    embedding.chunkIndex = JsonFields::requiredInteger(object, "chunkIndex");
    embedding.speakerIndex = JsonFields::requiredInteger(object, "speakerIndex");
    embedding.startTimeSeconds = JsonFields::requiredNumber(object, "startTimeSeconds");
    embedding.endTimeSeconds = JsonFields::requiredNumber(object, "endTimeSeconds");
    embedding.embedding256 = JsonFields::requiredFloatArray(object, "embedding256");
    embedding.rho128 = JsonFields::requiredDoubleArray(object, "rho128");
    return embedding;
}

} // namespace kestrune
