#pragma once

#include "MandarinPinyinNormalizer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

// The user's pronunciations of Mandarin words: each word maps to the exact
// tokens to say for it, pinyin syllables with a tone digit or raw bopomofo
// token strings of the Kokoro Mandarin vocabulary. An immutable value.
//
// File format (UTF-8): one word per line, followed by its tokens, fields
// separated by white space; blank lines and lines starting with "#" are
// skipped; a token starting with "@" is bopomofo, any other is pinyin such
// as "zi4". Every failure is KokoroAneError(inputProcessingFailed).
class MandarinCustomLexicon {
public:
    // Vocabulary symbols emitted as they are.
    struct Bopomofo {
        std::string symbols;

        friend bool operator==(const Bopomofo&, const Bopomofo&) = default;
    };
    // A pinyin syllable (tone 1 to 5, no erhua), tone-changed and encoded
    // like any other; or bopomofo.
    using Token = std::variant<MandarinPinyinNormalizer::Syllable, Bopomofo>;
    using Entries = std::map<std::string, std::vector<Token>, std::less<>>;

    struct Match {
        // In characters (grapheme clusters).
        std::int64_t length = 0;
        std::vector<Token> tokens;

        friend bool operator==(const Match&, const Match&) = default;
    };

    // No entries.
    MandarinCustomLexicon() = default;
    explicit MandarinCustomLexicon(Entries entries);
    // Validates and parses raw token texts.
    explicit MandarinCustomLexicon(const std::map<std::string, std::vector<std::string>>& entries);

    static const MandarinCustomLexicon& empty();

    // The file format, from text.
    static MandarinCustomLexicon parse(std::string_view text);
    // Reads and parses a file; a file that cannot be read throws
    // std::filesystem::filesystem_error.
    static MandarinCustomLexicon load(const std::filesystem::path& file);

    const Entries& entries() const { return entries_; }
    // The most characters of any word; 0 without entries.
    std::int64_t maxKeyCharCount() const { return maxKeyCharCount_; }
    bool isEmpty() const { return entries_.empty(); }

    // The longest word that starts at character `start` of `characters`,
    // with its tokens; nothing when none does.
    std::optional<Match> longestMatch(std::span<const std::string> characters,
                                      std::int64_t start) const;

    // These entries with every entry of `other` added, `other` winning for a
    // word both hold.
    MandarinCustomLexicon merged(const MandarinCustomLexicon& other) const;

    friend bool operator==(const MandarinCustomLexicon&, const MandarinCustomLexicon&) = default;

private:
    Entries entries_;
    std::int64_t maxKeyCharCount_ = 0;
};

} // namespace kestrune
