/*
 * Converts English text to a phoneme string in two passes: splitWords cuts the text into words and
 * single other characters, then phonemize sends each word through resolveWord and filters the rest
 * against the allowed punctuation. resolveWord tries the lexicons in order of priority and calls
 * the caller's fallback last, with the normalised key rather than the original spelling. A word
 * that yields nothing is left out without stopping the run, while an exception from the fallback
 * ends it. The lexicons are set in the constructor and only read afterwards.
 */
#include "KokoroAneEnglishPhonemizer.h"

#include "Kestrune/Shared/Errors/ExceptionText.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Text/CharacterClass.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"

#include <exception>

namespace kestrune {

namespace {

// The function-local static is built on first use, and the language makes that initialisation
// thread-safe, so concurrent phonemize calls can share it.
const AppLogger& logger() {
    static const AppLogger instance("KokoroAneEnglishPhonemizer");
    return instance;
}

using CharacterClass::isLetter;
using CharacterClass::isNumber;
using CharacterClass::isWhitespace;

// Separators (Z*) and the line breaks U+000A to U+000D and U+0085.
bool isTrimmedAtEnds(char32_t scalar) {
    // Line breaks are control characters (category Cc), so the test for Z categories alone would
    // miss them.
    return UnicodeText::generalCategory(scalar).starts_with('Z') ||
           (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string result;
    for (const std::string& part : parts) {
        result += part;
    }
    return result;
}

// Whether the apostrophe at `position` starts a known leading-apostrophe
// word: the longest run of letters after it, lower-cased, with the
// apostrophe in front.
bool startsKnownLeadingApostropheWord(const std::vector<std::string>& characters,
                                      std::size_t position) {
    std::string run;
    for (std::size_t index = position + 1; index < characters.size() && isLetter(characters[index]);
         ++index) {
        run += characters[index];
    }
    return !run.empty() && KokoroAneEnglishPhonemizer::knownLeadingApostropheWords().contains(
                               "'" + UnicodeText::lowercased(run));
}

} // namespace

// Entries must be lower-case and include the apostrophe, because the splitter compares them with
// "'" plus the lower-cased letters that follow.
const std::set<std::string>& KokoroAneEnglishPhonemizer::knownLeadingApostropheWords() {
    static const std::set<std::string> words{"'cause", "'em", "'til", "'tis", "'twas", "'twere"};
    return words;
}

// The maps are stored with their keys as given. wordToPhonemes is searched only by normalizeKey's
// result, so a key in any other form, such as one with capitals or a hyphen, is never found.
// Punctuation is brought to NFC here because phonemize looks it up in that form.
KokoroAneEnglishPhonemizer::KokoroAneEnglishPhonemizer(
    std::map<std::string, std::vector<std::string>> wordToPhonemes,
    std::map<std::string, std::vector<std::string>> caseSensitiveWordToPhonemes,
    std::map<std::string, std::string> customLexicon, std::set<std::string> allowedPunctuation)
    : wordToPhonemes_(std::move(wordToPhonemes))
    , caseSensitiveWordToPhonemes_(std::move(caseSensitiveWordToPhonemes))
    , customLexicon_(std::move(customLexicon)) {
    for (const std::string& character : allowedPunctuation) {
        allowedPunctuation_.insert(UnicodeText::normalizedNFC(character));
    }
}

std::string KokoroAneEnglishPhonemizer::phonemize(const std::string& text,
                                                  const Fallback& fallback) const {
    const std::string trimmed = UnicodeText::trimmed(text, isTrimmedAtEnds);
    if (trimmed.empty()) {
        throw KokoroAneError::inputProcessingFailed("(empty input)");
    }
    std::vector<std::string> tokens;
    for (const std::string& piece : splitWords(trimmed)) {
        const std::vector<std::string> characters = UnicodeText::graphemeClusters(piece);
        if (characters.empty()) {
            continue;
        }
        // Pieces of two or more characters are words, even "--"; a single character is a word only
        // if it is a letter or a number. A lone "-" therefore goes to the punctuation filter
        // below.
        if (characters.size() >= 2 || isLetter(piece) || isNumber(piece)) {
            if (std::optional<std::string> phonemes = resolveWord(piece, fallback)) {
                tokens.push_back(std::move(*phonemes));
            }
            continue;
        }
        if (!allowedPunctuation_.contains(UnicodeText::normalizedNFC(piece))) {
            continue;
        }
        // Punctuation joins the previous token without a space, so "hi, you" gives two tokens with
        // the comma on the first. With no token yet it starts one of its own, and the next word is
        // then separated from it by a space. If the word before it was skipped, it joins the last
        // token that was kept.
        if (tokens.empty()) {
            tokens.push_back(piece);
        } else {
            tokens.back() += piece;
        }
    }
    std::string result;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        result += (index == 0 ? "" : " ") + tokens[index];
    }
    // This catches input in which nothing was resolved or allowed, and also a sole token that is
    // an empty custom lexicon entry.
    if (result.empty()) {
        throw KokoroAneError::inputProcessingFailed("produced no phonemes for input '" + trimmed +
                                                    "'");
    }
    return result;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::resolveWord(const std::string& word,
                                                                   const Fallback& fallback) const {
    const std::string key = normalizeKey(word);
    // The exact spelling is tried before the key, so a custom entry for "US" can differ from one
    // for "us". A hit here returns at once and overrides the other lexicons and the fallback.
    for (const std::string* lookup : {&word, &key}) {
        if (const auto found = customLexicon_.find(*lookup); found != customLexicon_.end()) {
            return found->second;
        }
    }
    const std::vector<std::string>* entry = nullptr;
    for (const std::string* lookup : {&word, &key}) {
        // The null test keeps the first hit, so an entry for the exact spelling is not replaced by
        // one for the key.
        if (const auto found = caseSensitiveWordToPhonemes_.find(*lookup);
            entry == nullptr && found != caseSensitiveWordToPhonemes_.end()) {
            entry = &found->second;
        }
    }
    if (entry == nullptr) {
        if (const auto found = wordToPhonemes_.find(key); found != wordToPhonemes_.end()) {
            entry = &found->second;
        }
    }
    // An entry with no phonemes counts as unknown and falls through to the fallback. If it came
    // from the case-sensitive lexicon, the lower-case one has not been consulted.
    if (entry != nullptr && !entry->empty()) {
        return joined(*entry);
    }
    // A word made only of dropped characters, such as "--", has an empty key, which leaves the
    // fallback nothing to work on.
    if (key.empty()) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> phonemes;
    // The exception is logged with the word that caused it and rethrown unchanged, so the caller
    // still sees the fallback's own type.
    try {
        phonemes = fallback(key);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger().warning("G2P failed on word '" + key + "': " + exceptionText(error));
        throw;
    }
    if (!phonemes || phonemes->empty()) {
        logger().warning("G2P returned nil for word '" + key + "' \u2014 skipping");
        return std::nullopt;
    }
    return joined(*phonemes);
}

std::vector<std::string> KokoroAneEnglishPhonemizer::splitWords(const std::string& text) {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    std::vector<std::string> pieces;
    std::string current;
    const auto flush = [&] {
        if (!current.empty()) {
            pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            current.clear();
        }
    };
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const std::string& character = characters[index];
        if (isWhitespace(character)) {
            flush();
        } else if (character == "'") {
            // An apostrophe inside a word stays in it only when a letter or number follows:
            // "don't" is one piece, while "dogs' tails" gives "dogs", "'" and "tails".
            const bool nextIsWordCharacter =
                index + 1 < characters.size() &&
                (isLetter(characters[index + 1]) || isNumber(characters[index + 1]));
            if (!current.empty() && nextIsWordCharacter) {
                current += character;
            } else if (!current.empty()) {
                flush();
                pieces.push_back(character);
            } else if (startsKnownLeadingApostropheWord(characters, index)) {
                // The apostrophe opens the new word and the letters after it are appended on later
                // turns, so "'twas" stays whole. For "'hello" the apostrophe becomes a piece of
                // its own.
                current = character;
            } else {
                pieces.push_back(character);
            }
        } else if (isLetter(character) || isNumber(character) || character == "-") {
            current += character;
        } else {
            flush();
            pieces.push_back(character);
        }
    }
    flush();
    return pieces;
}

std::string KokoroAneEnglishPhonemizer::normalizeKey(const std::string& word) {
    std::string key;
    for (const char32_t scalar : UnicodeText::scalars(UnicodeText::lowercased(word))) {
        const std::string_view category = UnicodeText::generalCategory(scalar);
        // Marks are kept so that a letter written with a separate combining accent does not lose
        // it.
        if (category.starts_with('L') || category.starts_with('M') || category == "Nd" ||
            scalar == U'\'') {
            key += UnicodeText::utf8(scalar);
        }
    }
    return key;
}

} // namespace kestrune
