/*
 * Splits a run of token ids into text and a language name. decode() sorts the ids against the tag
 * set given at construction, passes the remaining ones to the base tokenizer in a single call and
 * tidies the spaces of its answer, while langTagTokenId() goes the other way, from a language name
 * to its tag id.
 */
#include "NemotronMultilingualTokenizer.h"

#include <utility>
#include <vector>

namespace kestrune {
namespace {

// "<de>" names de; a piece without the brackets names itself.
std::string languageOfTag(const std::string& piece) {
    // The size test comes first because front() and back() are undefined on an empty string.
    // "<en-US>" has 7 characters, so substr(1, 5) gives "en-US"; "<>" gives an empty name.
    if (piece.size() >= 2 && piece.front() == '<' && piece.back() == '>') {
        return piece.substr(1, piece.size() - 2);
    }
    return piece;
}

std::string collapsingSpaceRuns(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char character : text) {
        // Comparing with the last character written, not the last one read, shrinks a run of three
        // spaces to one.
        if (character == ' ' && !result.empty() && result.back() == ' ') {
            continue;
        }
        result.push_back(character);
    }
    return result;
}

} // namespace

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath,
                                                             std::set<std::int64_t> langTagTokenIds)
    : base_(vocabPath), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualDecoded
NemotronMultilingualTokenizer::decode(std::span<const std::int64_t> ids) const {
    NemotronMultilingualDecoded decoded;
    std::vector<std::int64_t> kept;
    kept.reserve(ids.size());
    for (const std::int64_t id : ids) {
        if (!langTagTokenIds_.contains(id)) {
            kept.push_back(id);
            continue;
        }
        // Later tags are still dropped from the text, but cannot replace the language already
        // found.
        if (decoded.detectedLanguage) {
            continue;
        }
        if (const std::optional<std::string> piece = base_.piece(id)) {
            decoded.detectedLanguage = languageOfTag(*piece);
        }
    }
    decoded.text = collapsingSpaceRuns(base_.decode(kept));
    return decoded;
}

std::optional<std::string> NemotronMultilingualTokenizer::rawToken(std::int64_t id) const {
    return base_.rawToken(id);
}

std::optional<std::int64_t>
NemotronMultilingualTokenizer::langTagTokenId(std::string_view language) const {
    const std::string wanted = "<" + std::string(language) + ">";
    for (const std::int64_t id : langTagTokenIds_) {
        // An id without a piece compares unequal to any string. The set is walked in ascending
        // order, so the lowest id wins if two tags share a piece.
        if (base_.piece(id) == wanted) {
            return id;
        }
    }
    return std::nullopt;
}

} // namespace kestrune
