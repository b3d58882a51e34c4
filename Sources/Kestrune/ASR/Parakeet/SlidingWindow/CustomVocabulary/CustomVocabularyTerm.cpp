/*
 * Holds one vocabulary entry and converts it to and from JSON. Reading checks each value's type
 * and passes the results to the constructor, which derives the lower-case text. Absent, null and
 * empty are kept apart where it matters: null reads as absent, while an empty list stays an empty
 * list.
 */
#include "CustomVocabularyTerm.h"

#include "Kestrune/Shared/JsonFields.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

// The pointer refers into the given object and lasts only as long as that object is neither
// changed nor destroyed.
const nlohmann::json* presentValue(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::vector<std::int64_t>> optionalIds(const nlohmann::json& object,
                                                     const char* key) {
    if (presentValue(object, key) == nullptr) {
        return std::nullopt;
    }
    std::vector<std::int64_t> ids;
    for (const nlohmann::json& element : JsonFields::requiredArray(object, key)) {
        // The library's get would silently turn 1.5 into 1, so the type is tested first.
        if (!element.is_number_integer()) {
            throw nlohmann::json::type_error::create(
                302, std::string("\"") + key + "\" holds a value that is not an integer", &element);
        }
        ids.push_back(element.get<std::int64_t>());
    }
    return ids;
}

} // namespace

// The lower-case text is taken from text_, because the parameter has been moved from by then.
// Members are initialised in declaration order, so text_ must stay declared before
// textLowercased_.
CustomVocabularyTerm::CustomVocabularyTerm(std::string text, std::optional<float> weight,
                                           std::optional<std::vector<std::string>> aliases,
                                           std::optional<std::vector<std::int64_t>> tokenIds,
                                           std::optional<std::vector<std::int64_t>> ctcTokenIds)
    : text_(std::move(text))
    , weight_(weight)
    , aliases_(std::move(aliases))
    , tokenIds_(std::move(tokenIds))
    , ctcTokenIds_(std::move(ctcTokenIds))
    , textLowercased_(UnicodeText::lowercased(text_)) {}

CustomVocabularyTerm CustomVocabularyTerm::fromJson(const nlohmann::json& object) {
    std::string text = JsonFields::requiredString(object, "text");
    std::optional<float> weight;
    if (presentValue(object, "weight") != nullptr) {
        weight = JsonFields::requiredFloat(object, "weight");
    }
    std::optional<std::vector<std::string>> aliases;
    if (presentValue(object, "aliases") != nullptr) {
        // Sets an empty list first, so that "aliases": [] reads as present and is written back as
        // [].
        aliases.emplace();
        for (const nlohmann::json& alias : JsonFields::requiredArray(object, "aliases")) {
            // Throws the library's type error for an element that is not a string.
            aliases->push_back(alias.get<std::string>());
        }
    }
    return CustomVocabularyTerm(std::move(text), weight, std::move(aliases),
                                optionalIds(object, "tokenIds"),
                                optionalIds(object, "ctcTokenIds"));
}

// The lower-case text is left out, as reading the entry back derives it again. The ordered type
// keeps keys in the order they are added here.
nlohmann::ordered_json CustomVocabularyTerm::toJson() const {
    nlohmann::ordered_json object;
    object["text"] = text_;
    if (weight_) {
        object["weight"] = JsonFields::floatNumber(*weight_);
    }
    if (aliases_) {
        object["aliases"] = *aliases_;
    }
    if (tokenIds_) {
        object["tokenIds"] = *tokenIds_;
    }
    if (ctcTokenIds_) {
        object["ctcTokenIds"] = *ctcTokenIds_;
    }
    return object;
}

} // namespace kestrune
