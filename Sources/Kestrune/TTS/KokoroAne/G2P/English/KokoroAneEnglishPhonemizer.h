#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// Turns English text into the phoneme string the Kokoro engine encodes:
// words are looked up in the user's custom lexicon, then the case-sensitive
// and the lower-case pronunciation lexicons, and handed to a fallback (the
// grapheme-to-phoneme model) when none knows them; punctuation of the
// allowed set is glued to the token before it. Immutable; any number of
// threads may use one.
class KokoroAneEnglishPhonemizer {
public:
    // Phoneme strings for a lexicon key, or nothing; may throw.
    using Fallback = std::function<std::optional<std::vector<std::string>>(const std::string& key)>;

    // Words that start with an apostrophe and stay whole when split.
    static const std::set<std::string>& knownLeadingApostropheWords();

    KokoroAneEnglishPhonemizer(
        std::map<std::string, std::vector<std::string>> wordToPhonemes,
        std::map<std::string, std::vector<std::string>> caseSensitiveWordToPhonemes,
        std::map<std::string, std::string> customLexicon, std::set<std::string> allowedPunctuation);

    // The tokens of `text` joined by single spaces. Throws
    // KokoroAneError::inputProcessingFailed for text that is empty once
    // trimmed ("(empty input)") or that yields no token at all, and whatever
    // the fallback throws (after a warning).
    std::string phonemize(const std::string& text, const Fallback& fallback) const;

    // The words and single punctuation characters of `text`, in order.
    static std::vector<std::string> splitWords(const std::string& text);

    // The lexicon key of a word: lower-cased, keeping only letters and marks,
    // decimal digits and the apostrophe U+0027 ("Rock-N-Roll" gives
    // "rocknroll", "O'Neil's" gives "o'neil's").
    static std::string normalizeKey(const std::string& word);

    const std::map<std::string, std::vector<std::string>>& wordToPhonemes() const {
        return wordToPhonemes_;
    }
    const std::map<std::string, std::vector<std::string>>& caseSensitiveWordToPhonemes() const {
        return caseSensitiveWordToPhonemes_;
    }
    const std::map<std::string, std::string>& customLexicon() const { return customLexicon_; }
    const std::set<std::string>& allowedPunctuation() const { return allowedPunctuation_; }

private:
    std::optional<std::string> resolveWord(const std::string& word, const Fallback& fallback) const;

    std::map<std::string, std::vector<std::string>> wordToPhonemes_;
    std::map<std::string, std::vector<std::string>> caseSensitiveWordToPhonemes_;
    std::map<std::string, std::string> customLexicon_;
    // NFC forms of single characters.
    std::set<std::string> allowedPunctuation_;
};

} // namespace kestrune
