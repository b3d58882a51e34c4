#pragma once

#include "Kestrune/ASR/Parakeet/Streaming/Tokenizer.h"
#include "NemotronMultilingualDecoded.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

// The vocabulary of a multilingual Nemotron model, whose language-tag
// pieces ("<de>", "<en-US>", ...) name a language instead of spelling text.
// Immutable once built, so any number of recognizers may share one.
class NemotronMultilingualTokenizer {
public:
    // Reads the vocabulary as Tokenizer does and passes its errors on.
    NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath,
                                  std::set<std::int64_t> langTagTokenIds);

    // The text of the ids with every language tag left out, "▁" as a space,
    // blanks trimmed from both ends and runs of spaces collapsed to one; and
    // the language of the first tag that has a piece ("<de>" gives "de", a
    // piece without brackets is taken whole).
    NemotronMultilingualDecoded decode(std::span<const std::int64_t> ids) const;

    // The stored piece of one id, unchanged; nothing for an unknown id.
    std::optional<std::string> rawToken(std::int64_t id) const;

    // The tag id whose piece is exactly "<" + language + ">" (no case or
    // separator folding); nothing when no tag has that piece.
    std::optional<std::int64_t> langTagTokenId(std::string_view language) const;

private:
    Tokenizer base_;
    std::set<std::int64_t> langTagTokenIds_;
};

} // namespace kestrune
