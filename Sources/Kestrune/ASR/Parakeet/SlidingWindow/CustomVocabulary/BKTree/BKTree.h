#pragma once

#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyTerm.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// A Burkhard-Keller tree over the lower-cased texts of vocabulary terms:
// finds the terms within an edit distance (in user-perceived characters) of
// a text without measuring every term. Built once, in bulk; an immutable
// value that any thread may search.
class BKTree {
public:
    struct SearchResult {
        CustomVocabularyTerm term;
        std::string normalizedText;
        std::size_t distance = 0;

        friend bool operator==(const SearchResult&, const SearchResult&) = default;
    };

    explicit BKTree(const std::vector<CustomVocabularyTerm>& terms);

    // Every term whose lower-cased text lies within `maxDistance` edits of
    // the lower-cased query, in no defined order. A negative radius finds
    // nothing.
    std::vector<SearchResult> search(std::string_view query, int maxDistance) const;

    bool isEmpty() const { return root_ == nullptr; }
    // The number of terms given, duplicates included.
    std::size_t count() const { return termCount_; }

private:
    struct Node {
        CustomVocabularyTerm term;
        std::string normalizedText;
        // Subtrees by their edit distance to normalizedText.
        std::map<std::size_t, std::shared_ptr<const Node>> children;
    };

    static std::shared_ptr<const Node>
    buildTree(std::vector<std::pair<CustomVocabularyTerm, std::string>> pairs);

    std::shared_ptr<const Node> root_;
    std::size_t termCount_ = 0;
};

} // namespace kestrune
