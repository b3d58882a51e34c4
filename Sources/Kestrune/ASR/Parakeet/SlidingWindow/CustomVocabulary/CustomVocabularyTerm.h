#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One entry of a custom vocabulary: the text a transcript should show, its
// weight, other written forms and token ids. textLowercased is derived from
// the text by every constructor and never stored.
class CustomVocabularyTerm {
public:
    explicit CustomVocabularyTerm(
        std::string text, std::optional<float> weight = std::nullopt,
        std::optional<std::vector<std::string>> aliases = std::nullopt,
        std::optional<std::vector<std::int64_t>> tokenIds = std::nullopt,
        std::optional<std::vector<std::int64_t>> ctcTokenIds = std::nullopt);

    // Keys "text" (required), "weight", "aliases", "tokenIds",
    // "ctcTokenIds"; null reads as absent, other keys are ignored. Throws
    // nlohmann::json::exception for a missing text or a value of another
    // type.
    static CustomVocabularyTerm fromJson(const nlohmann::json& object);
    // "text", then each optional key that is present, in the order above.
    nlohmann::ordered_json toJson() const;

    const std::string& text() const { return text_; }
    const std::optional<float>& weight() const { return weight_; }
    const std::optional<std::vector<std::string>>& aliases() const { return aliases_; }
    const std::optional<std::vector<std::int64_t>>& tokenIds() const { return tokenIds_; }
    const std::optional<std::vector<std::int64_t>>& ctcTokenIds() const { return ctcTokenIds_; }
    // The text in lower case (full Unicode mapping, no locale).
    const std::string& textLowercased() const { return textLowercased_; }

    friend bool operator==(const CustomVocabularyTerm&, const CustomVocabularyTerm&) = default;

private:
    std::string text_;
    std::optional<float> weight_;
    std::optional<std::vector<std::string>> aliases_;
    std::optional<std::vector<std::int64_t>> tokenIds_;
    std::optional<std::vector<std::int64_t>> ctcTokenIds_;
    std::string textLowercased_;
};

} // namespace kestrune
