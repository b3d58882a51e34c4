#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrune {

// A word bigram language model with back-off, read from an ARPA file.
// Probabilities are natural logarithms; the file's base-10 values are
// converted when it is read. Unigrams and bigrams only: higher orders are
// read past. A loaded model never changes and may be shared by threads.
struct ARPALanguageModel {
    // log-probability and back-off weight, natural logarithms (back-off 0
    // when the file gives none).
    struct Entry {
        float logProb = 0.0f;
        float backoff = 0.0f;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // String keys that can be looked up by a string_view without a copy.
    // Not noexcept on purpose: the tables then keep each key's hash beside
    // it, so growing a table and probing a chain compare no strings in vain.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const {
            return std::hash<std::string_view>{}(word);
        }
    };
    template <typename Value>
    using WordTable = std::unordered_map<std::string, Value, WordHash, std::equal_to<>>;

    // ln 10, the 32-bit float nearest to it.
    static constexpr float log10ToNat = 2.3025851f;
    // The score of a word without a unigram.
    static constexpr float unkLogProb = -23.026f;

    WordTable<Entry> unigrams;
    // First word to (second word to entry).
    WordTable<WordTable<Entry>> bigrams;

    // Reads the file in 65,536-byte chunks, line by line. Malformed n-gram
    // lines are skipped with a warning; a line that is not UTF-8 ends the
    // reading, as "\end\" does. Throws ARPAError::cannotOpen for a file
    // that cannot be opened.
    static ARPALanguageModel load(const std::filesystem::path& file);

    // The bigram's log-probability when (prev, word) is known; otherwise
    // prev's back-off (0 without prev or its unigram) plus word's unigram
    // log-probability, or unkLogProb without one.
    float score(std::string_view word, const std::optional<std::string_view>& prev) const;
};

} // namespace kestrune
