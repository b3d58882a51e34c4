#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// English text to the phoneme string the StyleTTS2 engine speaks. Words are
// looked up in the case-sensitive lexicon, then under their lexicon key in
// both lexicons; the grapheme-to-phoneme model takes the rest, one word at a
// time in text order, and a word nobody knows is kept as written.
// Punctuation passes through. Immutable; any number of threads may use one.
class StyleTTS2Phonemizer {
public:
    using Lexicon = std::map<std::string, std::vector<std::string>>;
    // The phoneme strings of one word exactly as written, or nothing; may
    // throw.
    using GraphemeToPhoneme =
        std::function<std::optional<std::vector<std::string>>(const std::string& word)>;

    // Asks the process's shared G2PModel.
    static GraphemeToPhoneme sharedModel();

    StyleTTS2Phonemizer(Lexicon wordToPhonemes, Lexicon caseSensitiveWordToPhonemes,
                        GraphemeToPhoneme graphemeToPhoneme = sharedModel());

    // The parts of `text` joined by single spaces; "" for text that is empty
    // once trimmed. A failing model call is logged and its word kept as
    // written. Throws StyleTTS2Error::phonemizationFailed when no token was
    // resolved.
    std::string phonemize(const std::string& text) const;

    // phonemize, then the symbol table's ids after the pad.
    std::vector<std::int32_t> encode(const std::string& text) const;

    // The five diphthong capitals of the lexicon notation (A, O, I, Y, W)
    // written out in IPA.
    static std::string expandMisakiShorthand(std::string_view phonemes);

    // Words (letters, numbers, the apostrophe U+0027 and the hyphen-minus)
    // and every other non-space character as a token of its own.
    static std::vector<std::string> splitWords(std::string_view text);

    const Lexicon& wordToPhonemes() const { return wordToPhonemes_; }
    const Lexicon& caseSensitiveWordToPhonemes() const { return caseSensitiveWordToPhonemes_; }

private:
    std::optional<std::vector<std::string>> lookupLexicon(const std::string& word) const;

    AppLogger logger_;
    Lexicon wordToPhonemes_;
    Lexicon caseSensitiveWordToPhonemes_;
    GraphemeToPhoneme graphemeToPhoneme_;
};

} // namespace kestrune
