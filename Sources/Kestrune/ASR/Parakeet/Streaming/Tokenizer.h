#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace kestrune {

// The id-to-piece vocabulary of the streaming recognizers, read from a
// "vocab.json" or "tokenizer.json": one JSON object whose member names are
// decimal token ids and whose values are SentencePiece pieces. It only
// decodes. Immutable once built, so any number of threads may share one.
class Tokenizer {
public:
    // Reads the file. A read failure throws std::filesystem::filesystem_error,
    // text that is not JSON nlohmann::json::parse_error, and a top level
    // that is not an object, or a member value that is not a string,
    // ASRError(processingFailed). Member names that are not strict decimal
    // integers stay in vocab() and are left out of decoding.
    explicit Tokenizer(const std::filesystem::path& vocabPath);

    // The file's object exactly as read: id text to piece.
    const std::map<std::string, std::string, std::less<>>& vocab() const { return vocab_; }
    // The usable table: the members whose name is a decimal id.
    const std::unordered_map<std::int64_t, std::string>& idToToken() const { return idToToken_; }

    // The pieces of the ids in order (unknown ids skipped), each "▁" turned
    // into a space, with space separators and tabs trimmed from both ends;
    // line breaks stay.
    std::string decode(std::span<const std::int64_t> ids) const;

    // The stored piece of one id, "▁" untouched; nothing for an unknown id.
    std::optional<std::string> piece(std::int64_t id) const;
    // The same lookup under the name the token timings use.
    std::optional<std::string> rawToken(std::int64_t id) const { return piece(id); }

private:
    std::map<std::string, std::string, std::less<>> vocab_;
    std::unordered_map<std::int64_t, std::string> idToToken_;
};

} // namespace kestrune
