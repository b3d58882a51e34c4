/*
 * Converts token timings to and from JSON under five fixed keys, so writer and reader must keep
 * the same key names.
 */
#include "TokenTiming.h"

#include "Kestrune/Shared/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kestrune {

nlohmann::json TokenTiming::toJson() const {
    return {
        {"token", token},
        {"tokenId", tokenId},
        {"startTime", startTime},
        {"endTime", endTime},
        {"confidence", JsonFields::floatNumber(confidence)},
    };
}

// Nothing is returned unless all five reads succeed; the order of startTime and endTime is not
// compared.
TokenTiming TokenTiming::fromJson(const nlohmann::json& object) {
    TokenTiming timing;
    timing.token = JsonFields::requiredString(object, "token");
    timing.tokenId = JsonFields::requiredInteger(object, "tokenId");
    timing.startTime = JsonFields::requiredNumber(object, "startTime");
    timing.endTime = JsonFields::requiredNumber(object, "endTime");
    timing.confidence = JsonFields::requiredFloat(object, "confidence");
    return timing;
}

} // namespace kestrune
