#pragma once

#include "BpeTokenizerError.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrune {

// Turns a text into the token ids of a CTC model's vocabulary by
// byte-pair encoding, as described by the model folder's tokenizer.json.
// The whole text is one sequence: spaces become the word-boundary mark
// U+2581 and merge like any other symbol. Immutable once loaded and usable
// from any number of threads.
class BpeTokenizer {
public:
    using Error = BpeTokenizerError;

    // Reads <folder>/tokenizer.json. Throws Error for a missing file or a
    // document of the wrong shape; a read failure (std::filesystem) and a
    // JSON syntax error (nlohmann::json::parse_error) pass unchanged.
    static std::shared_ptr<const BpeTokenizer> load(const std::filesystem::path& folder);

    BpeTokenizer(std::unordered_map<std::string, std::int64_t> vocab,
                 std::vector<std::pair<std::string, std::string>> merges,
                 std::unordered_map<std::string, std::int64_t> addedTokens);

    // Lower-cased, NFKC-normalised, spaces as U+2581 (one more in front
    // when asked), split into user-perceived characters, merged by rank.
    // `addSpecialTokens` adds nothing. Never fails: a symbol no table holds
    // gets the id of "<unk>", or 0 without one.
    std::vector<std::int64_t> encode(std::string_view text, bool addSpecialTokens = false,
                                     bool prependWordBoundary = false) const;
    // encode() without the symbols no table holds: the text as far as the
    // model's vocabulary can write it.
    std::vector<std::int64_t> encodeKnownSymbols(std::string_view text,
                                                 bool prependWordBoundary) const;

private:
    std::vector<std::string> symbolsOf(std::string_view text, bool prependWordBoundary) const;
    std::vector<std::string> mergedSymbols(std::vector<std::string> symbols) const;
    bool isKnown(const std::string& symbol) const;
    std::int64_t idOf(const std::string& symbol) const;

    std::unordered_map<std::string, std::int64_t> vocab_;
    std::vector<std::pair<std::string, std::string>> merges_;
    std::unordered_map<std::string, std::int64_t> addedTokens_;
    // The rank of each pair: its first position in merges_.
    std::map<std::pair<std::string, std::string>, std::size_t> ranks_;
};

} // namespace kestrune
