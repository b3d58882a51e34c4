/*
 * Converts a custom vocabulary between its JSON document and a struct. Reading treats an absent
 * key and a null alike, and leaves defaults to whoever uses the struct. Writing omits what is not
 * set, so an unset threshold stays unset after a round trip.
 */
#include "CustomVocabularyConfig.h"

#include "Kestrune/Shared/JsonFields.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

bool present(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

std::optional<float> optionalFloat(const nlohmann::json& object, const char* key) {
    return present(object, key) ? std::optional(JsonFields::requiredFloat(object, key))
                                : std::nullopt;
}

// Reads at 64 bits first, so that a number too large for int is refused and not cut down:
// 3000000000 is above 2147483647 and throws.
std::optional<int> optionalInt(const nlohmann::json& object, const char* key) {
    if (!present(object, key)) {
        return std::nullopt;
    }
    const std::int64_t value = JsonFields::requiredInteger(object, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        // Uses the library's own type error, so callers need to catch only
        // nlohmann::json::exception.
        throw nlohmann::json::type_error::create(
            302, std::string("\"") + key + "\" is out of range", &object);
    }
    return static_cast<int>(value);
}

} // namespace

CustomVocabularyConfig CustomVocabularyConfig::fromJson(const nlohmann::json& document) {
    // Looking up a key in a non-object finds nothing, so without this check an array would pass
    // for a document with no optional keys.
    if (!document.is_object()) {
        throw nlohmann::json::type_error::create(302, "the document is not an object", &document);
    }
    CustomVocabularyConfig config;
    config.alpha = optionalFloat(document, "alpha");
    for (const nlohmann::json& term : JsonFields::requiredArray(document, "terms")) {
        config.terms.push_back(CustomVocabularyTerm::fromJson(term));
    }
    config.minCtcScore = optionalFloat(document, "minCtcScore");
    config.minSimilarity = optionalFloat(document, "minSimilarity");
    config.minCombinedConfidence = optionalFloat(document, "minCombinedConfidence");
    config.minTermLength = optionalInt(document, "minTermLength");
    return config;
}

nlohmann::ordered_json CustomVocabularyConfig::toJson() const {
    nlohmann::ordered_json document;
    if (alpha) {
        document["alpha"] = JsonFields::floatNumber(*alpha);
    }
    // Written even when there are no terms, because fromJson requires the key; starting from an
    // explicit array keeps it from being null.
    document["terms"] = nlohmann::ordered_json::array();
    for (const CustomVocabularyTerm& term : terms) {
        document["terms"].push_back(term.toJson());
    }
    if (minCtcScore) {
        document["minCtcScore"] = JsonFields::floatNumber(*minCtcScore);
    }
    if (minSimilarity) {
        document["minSimilarity"] = JsonFields::floatNumber(*minSimilarity);
    }
    if (minCombinedConfidence) {
        document["minCombinedConfidence"] = JsonFields::floatNumber(*minCombinedConfidence);
    }
    if (minTermLength) {
        document["minTermLength"] = *minTermLength;
    }
    return document;
}

} // namespace kestrune
