/*
 * Compares the results of a BKTree radius search with distances measured directly, term by term.
 * One helper turns plain texts into vocabulary terms, the other runs a search and flattens its
 * hits to pairs of text and distance, which the matchers compare without regard to order.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/BKTree/BKTree.h"
#include "Kestrune/Shared/Text/StringUtils.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

std::vector<CustomVocabularyTerm> terms(const std::vector<std::string>& texts) {
    std::vector<CustomVocabularyTerm> result;
    for (const std::string& text : texts) {
        result.emplace_back(text);
    }
    return result;
}

// The texts found, with their distances.
std::vector<std::pair<std::string, std::size_t>> found(const BKTree& tree, const std::string& query,
                                                       int radius) {
    std::vector<std::pair<std::string, std::size_t>> result;
    for (const BKTree::SearchResult& hit : tree.search(query, radius)) {
        // A hit carries the lowercased text the tree matched on, while its term keeps the spelling
        // as given: Apple is matched as apple but reported as Apple.
        EXPECT_EQ(hit.normalizedText, hit.term.textLowercased());
        result.emplace_back(hit.term.text(), hit.distance);
    }
    return result;
}

TEST(BKTreeTests, TermsThatDifferOnlyInCaseAreBothFoundAtRadiusZero) {
    // Apple and apple are at distance 0 from each other once lowercased. A tree that treated
    // distance 0 as a duplicate and dropped it would lose one, so the count has to be 3.
    const BKTree tree(terms({"Apple", "apple", "Maple"}));

    EXPECT_EQ(tree.count(), 3u);
    EXPECT_FALSE(tree.isEmpty());
    EXPECT_THAT(
        found(tree, "APPLE", 0),
        UnorderedElementsAreArray({std::pair<std::string, std::size_t>{"Apple", 0}, {"apple", 0}}));
}

TEST(BKTreeTests, RadiusBoundsTheResults) {
    const std::vector<std::string> texts{"kubernetes", "kestrune", "dantrel", "velmora",
                                         "vel mora",   "dental",   "cafe",    "caf\u00E9",
                                         "a",          ""};
    const BKTree tree(terms(texts));

    // A negative radius gives an empty result; it must not wrap to a huge unsigned number.
    EXPECT_THAT(found(tree, "kestrel", -1), IsEmpty());
    // A radius past every length finds every term exactly once.
    std::vector<std::string> all;
    for (const auto& [text, distance] : found(tree, "kestrel", 100)) {
        all.push_back(text);
    }
    EXPECT_THAT(all, UnorderedElementsAreArray(texts));

    // Every radius gives exactly what measuring every term gives.
    for (const std::string& query :
         {std::string("Velmora"), std::string("dantel"), std::string("cafe"), std::string("")}) {
        for (int radius = 0; radius <= 4; ++radius) {
            std::vector<std::pair<std::string, std::size_t>> expected;
            for (const std::string& text : texts) {
                // Only the query is lowercased here because the texts are already in lower case.
                const std::size_t distance =
                    StringUtils::levenshteinDistance(UnicodeText::lowercased(query), text);
                // The radius starts at 0, so the cast to an unsigned type cannot wrap.
                if (distance <= static_cast<std::size_t>(radius)) {
                    expected.emplace_back(text, distance);
                }
            }
            EXPECT_THAT(found(tree, query, radius), UnorderedElementsAreArray(expected))
                << query << " within " << radius;
        }
    }
}

TEST(BKTreeTests, AnEmptyTreeFindsNothing) {
    const BKTree tree(terms({}));

    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_THAT(tree.search("anything", 10), IsEmpty());
}

} // namespace
} // namespace kestrune
