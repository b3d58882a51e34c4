#pragma once

#include "CustomVocabularyTerm.h"
#include "WordSpotting/CtcModelVariant.h"
#include "WordSpotting/CtcModels.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune {

// A loaded custom vocabulary: its terms in file order (duplicates kept) and
// the thresholds context biasing applies with it.
class CustomVocabularyContext {
public:
    CustomVocabularyContext(std::vector<CustomVocabularyTerm> terms, float alpha, float minCtcScore,
                            float minSimilarity, float minCombinedConfidence, int minTermLength);

    // A vocabulary with its CTC models, as loadWithCtcTokens gives them.
    struct WithCtcModels;

    // The JSON document. Missing thresholds take the defaults; each term's
    // text and aliases are sanitised, with a warning (category
    // "CustomVocabulary") for a text that looked odd or came out empty, and a
    // term that comes out empty is dropped. Throws the reading error or the
    // JSON error unchanged.
    static CustomVocabularyContext load(const std::filesystem::path& file);

    // The text format: one term a line, "term: alias, alias", "#" starting a
    // comment line; every term weighs 10 and the thresholds are the
    // defaults. Terms are sanitised silently. Throws the reading error, and
    // PlatformError (NSCocoaErrorDomain 261) for a file that is not UTF-8.
    static CustomVocabularyContext loadFromSimpleFormat(const std::filesystem::path& file);

    // Fetches (when needed) and loads the variant's CTC models from their
    // default folder, reads the text-format vocabulary at `path` and gives
    // every term the CTC token ids of its text, with the word boundary in
    // front; a term without ids is dropped. Every error passes unchanged.
    static WithCtcModels loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant);

    const std::vector<CustomVocabularyTerm>& terms() const { return terms_; }
    float alpha() const { return alpha_; }
    float minCtcScore() const { return minCtcScore_; }
    float minSimilarity() const { return minSimilarity_; }
    float minCombinedConfidence() const { return minCombinedConfidence_; }
    int minTermLength() const { return minTermLength_; }

    friend bool operator==(const CustomVocabularyContext&,
                           const CustomVocabularyContext&) = default;

private:
    // The terms with every threshold at its default.
    static CustomVocabularyContext withDefaults(std::vector<CustomVocabularyTerm> terms);

    std::vector<CustomVocabularyTerm> terms_;
    float alpha_;
    float minCtcScore_;
    float minSimilarity_;
    float minCombinedConfidence_;
    int minTermLength_;
};

struct CustomVocabularyContext::WithCtcModels {
    CustomVocabularyContext vocab;
    CtcModels models;
};

} // namespace kestrune
