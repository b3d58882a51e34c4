/*
 * Indexes lower-cased texts by edit distance and searches them by radius. The constructor pairs
 * each term with its lower-cased text and builds the nodes recursively. A search lower-cases its
 * query in the same way, then walks down from the root with an explicit stack, skipping subtrees
 * that the triangle inequality rules out.
 */
#include "BKTree.h"

#include "Kestrune/Shared/Text/StringUtils.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {

BKTree::BKTree(const std::vector<CustomVocabularyTerm>& terms) : termCount_(terms.size()) {
    std::vector<std::pair<CustomVocabularyTerm, std::string>> pairs;
    pairs.reserve(terms.size());
    for (const CustomVocabularyTerm& term : terms) {
        pairs.emplace_back(term, term.textLowercased());
    }
    root_ = buildTree(std::move(pairs));
}

std::shared_ptr<const BKTree::Node>
BKTree::buildTree(std::vector<std::pair<CustomVocabularyTerm, std::string>> pairs) {
    if (pairs.empty()) {
        return nullptr;
    }
    auto node = std::make_shared<Node>(
        Node{std::move(pairs.front().first), std::move(pairs.front().second), {}});
    std::map<std::size_t, std::vector<std::pair<CustomVocabularyTerm, std::string>>> groups;
    for (std::size_t index = 1; index < pairs.size(); ++index) {
        // Measured against the node's text, as the first pair has been moved from. Equal texts
        // have distance 0 and chain through child 0, so duplicates each keep a node.
        const std::size_t distance =
            StringUtils::levenshteinDistance(pairs[index].second, node->normalizedText);
        groups[distance].push_back(std::move(pairs[index]));
    }
    for (auto& [distance, group] : groups) {
        node->children.emplace(distance, buildTree(std::move(group)));
    }
    return node;
}

std::vector<BKTree::SearchResult> BKTree::search(std::string_view query, int maxDistance) const {
    std::vector<SearchResult> results;
    if (root_ == nullptr || maxDistance < 0) {
        return results;
    }
    const std::string lowered = UnicodeText::lowercased(query);
    const auto radius = static_cast<std::size_t>(maxDistance);
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        const std::size_t distance =
            StringUtils::levenshteinDistance(lowered, node->normalizedText);
        if (distance <= radius) {
            results.push_back({node->term, node->normalizedText, distance});
        }
        // A term at distance c from this node can match only if c differs from the query's
        // distance by at most the radius: distance 5 and radius 2 leave children 3 to 7. Both
        // bounds are capped because unsigned arithmetic would wrap.
        const std::size_t low = distance > radius ? distance - radius : 0;
        const std::size_t high = distance + radius < distance ? SIZE_MAX : distance + radius;
        for (auto child = node->children.lower_bound(low);
             child != node->children.end() && child->first <= high; ++child) {
            stack.push_back(child->second.get());
        }
    }
    return results;
}

} // namespace kestrune
