#pragma once

#include "BpeTokenizer.h"
#include "CtcTokenizerError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrune {

// Token ids of vocabulary terms in the CTC model's vocabulary, so they can
// be looked for in CTC log-probabilities: the byte-pair tokenizer of a CTC
// model folder, with and without the word-boundary mark in front.
// Immutable once loaded; usable from any number of threads.
class CtcTokenizer {
public:
    using Error = CtcTokenizerError;

    // From <folder>/tokenizer.json. Throws Error::tokenizerNotFound when the
    // file is absent and Error::initializationFailed around any failure of
    // reading it.
    static std::shared_ptr<const CtcTokenizer> load(const std::filesystem::path& folder);
    // From the 110M model's default cache folder, whatever model is in use.
    // Throws Error::applicationSupportNotFound when the user's data folder
    // is unknown.
    static std::shared_ptr<const CtcTokenizer> load();

    explicit CtcTokenizer(std::shared_ptr<const BpeTokenizer> bpeTokenizer);

    // With the word-boundary mark in front.
    std::vector<std::int64_t> encode(std::string_view text) const;
    std::vector<std::int64_t> encodeWithoutBoundary(std::string_view text) const;
    // With the mark in front, leaving out what the vocabulary has no piece
    // for (punctuation, for a model that writes none).
    std::vector<std::int64_t> encodeKnownSymbols(std::string_view text) const;
    // Both encodings, the one with the mark first; one when they are equal.
    std::vector<std::vector<std::int64_t>> encodeVariants(std::string_view text) const;

private:
    static std::filesystem::path getCtcModelDirectory();

    std::shared_ptr<const BpeTokenizer> bpeTokenizer_;
};

} // namespace kestrune
