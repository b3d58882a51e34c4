/*
 * Turns text into parts, one per token in text order, and joins them with single spaces. A token
 * is tried as punctuation, then in the lexicons, then with the grapheme-to-phoneme callable, and
 * is kept as spelled when all of these miss. Lexicon and model results both go through the
 * diphthong expansion, while punctuation and kept words skip it. The lexicons and the callable are
 * set in the constructor and only read afterwards, and encode passes the joined string on to the
 * text cleaner.
 */
#include "StyleTTS2Phonemizer.h"

#include "Kestrune/Shared/Errors/ExceptionText.h"
#include "Kestrune/Shared/Text/CharacterClass.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/G2P/G2PModel.h"
#include "Kestrune/TTS/KokoroAne/G2P/English/KokoroAneEnglishPhonemizer.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "StyleTTS2TextCleaner.h"

#include <exception>
#include <set>

namespace kestrune {

namespace {

// Counted in user-perceived characters, not bytes, so the quote in the error text cannot end
// inside a multi-byte character.
constexpr std::size_t quotedInputLength = 40;

std::string joinedParts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            result += separator;
        }
        result += parts[index];
    }
    return result;
}

const std::map<char, std::string_view>& misakiShorthand() {
    static const std::map<char, std::string_view> table{{'A', "e\u026A"},
                                                        {'O', "o\u028A"},
                                                        {'I', "a\u026A"},
                                                        {'Y', "\u0254\u026A"},
                                                        {'W', "a\u028A"}};
    return table;
}

// Held in NFC because isPunctuationToken normalizes each character before the lookup; if the two
// sides used different forms, canonically equal marks would not match. The set is built once, on
// first use.
const std::set<std::string>& punctuationCharacters() {
    static const std::set<std::string> characters = [] {
        std::set<std::string> normalized;
        for (const std::string& character :
             UnicodeText::graphemeClusters(StyleTTS2TextCleaner::punctuation())) {
            normalized.insert(UnicodeText::normalizedNFC(character));
        }
        return normalized;
    }();
    return characters;
}

// An empty token would pass this test, since no character fails it; phonemize skips empty tokens
// before asking.
bool isPunctuationToken(const std::string& token) {
    for (const std::string& character : UnicodeText::graphemeClusters(token)) {
        if (!punctuationCharacters().contains(UnicodeText::normalizedNFC(character))) {
            return false;
        }
    }
    return true;
}

std::string leadingCharacters(const std::string& text, std::size_t count) {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    std::string prefix;
    for (std::size_t index = 0; index < characters.size() && index < count; ++index) {
        prefix += characters[index];
    }
    return prefix;
}

} // namespace

// The shared model is reached when a word is asked for, not when the callable is made, so building
// a phonemizer with the default argument does not touch it.
StyleTTS2Phonemizer::GraphemeToPhoneme StyleTTS2Phonemizer::sharedModel() {
    return [](const std::string& word) {
        return G2PModel::shared().phonemize(word);
    };
}

StyleTTS2Phonemizer::StyleTTS2Phonemizer(Lexicon wordToPhonemes,
                                         Lexicon caseSensitiveWordToPhonemes,
                                         GraphemeToPhoneme graphemeToPhoneme)
    : logger_("StyleTTS2Phonemizer")
    , wordToPhonemes_(std::move(wordToPhonemes))
    , caseSensitiveWordToPhonemes_(std::move(caseSensitiveWordToPhonemes))
    , graphemeToPhoneme_(std::move(graphemeToPhoneme)) {}

std::string StyleTTS2Phonemizer::phonemize(const std::string& text) const {
    const std::string trimmed = UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline);
    if (trimmed.empty()) {
        return "";
    }
    const std::vector<std::string> tokens = splitWords(trimmed);
    std::size_t lexiconHits = 0;
    std::size_t modelHits = 0;
    // One resolved token is enough to avoid the throw at the end, and punctuation counts as
    // resolved. A text of nothing but marks from the set is therefore returned, spaced out, and
    // not reported as a failure.
    bool resolved = false;
    std::vector<std::string> parts;
    for (const std::string& token : tokens) {
        if (token.empty()) {
            continue;
        }
        if (isPunctuationToken(token)) {
            parts.push_back(token);
            resolved = true;
            continue;
        }
        // An entry with an empty phoneme list counts as a miss, so the word still goes to the
        // model.
        if (const std::optional<std::vector<std::string>> entry = lookupLexicon(token);
            entry && !entry->empty()) {
            // The phonemes of one word are joined with nothing between them, because a space marks
            // the gap between tokens.
            parts.push_back(expandMisakiShorthand(joinedParts(*entry, "")));
            ++lexiconHits;
            resolved = true;
            continue;
        }
        std::optional<std::vector<std::string>> phonemes;
        try {
            phonemes = graphemeToPhoneme_(token);
        } catch (...) {
            // Catches every exception type, so one failing word does not end the whole text.
            // `resolved` stays as it was, so a text in which every token ends up here or in the
            // nil branch still throws below.
            logger_.warning("G2P failed for '" + token + "': " +
                            exceptionText(std::current_exception()) + "; passing graphemes");
            parts.push_back(token);
            continue;
        }
        if (phonemes && !phonemes->empty()) {
            parts.push_back(expandMisakiShorthand(joinedParts(*phonemes, "")));
            ++modelHits;
            resolved = true;
        } else {
            logger_.notice("G2P returned nil for '" + token + "'; passing graphemes");
            parts.push_back(token);
        }
    }
    // The two hit counts need not add up to the token count: punctuation and words kept as spelled
    // are in neither.
    if (!wordToPhonemes_.empty()) {
        logger_.debug("Phonemized " + std::to_string(tokens.size()) +
                      " tokens \u2014 lexicon hits: " + std::to_string(lexiconHits) +
                      ", G2P fallback: " + std::to_string(modelHits));
    }
    if (!resolved) {
        // The quote comes from the untrimmed text, so leading whitespace uses up some of the 40
        // characters.
        throw StyleTTS2Error::phonemizationFailed("no words resolved by lexicon or G2P (input='" +
                                                  leadingCharacters(text, quotedInputLength) +
                                                  "')");
    }
    return joinedParts(parts, " ");
}

std::vector<std::int32_t> StyleTTS2Phonemizer::encode(const std::string& text) const {
    // The spaces between parts are symbols too (id 16, the last of the punctuation range), so word
    // gaps reach the encoder as tokens. Text that trims to nothing gives the pad id alone.
    return StyleTTS2TextCleaner::encode(phonemize(text), true);
}

std::string StyleTTS2Phonemizer::expandMisakiShorthand(std::string_view phonemes) {
    std::string expanded;
    expanded.reserve(phonemes.size());
    // Going byte by byte is sound for UTF-8, because the five keys are ASCII and no byte of a
    // multi-byte character has an ASCII value. For example "kAt" grows from 3 bytes to 5, as the A
    // becomes "e" plus a two-byte character.
    for (const char character : phonemes) {
        if (const auto found = misakiShorthand().find(character);
            found != misakiShorthand().end()) {
            expanded += found->second;
        } else {
            expanded += character;
        }
    }
    return expanded;
}

std::vector<std::string> StyleTTS2Phonemizer::splitWords(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    // Does nothing when no word is open, so runs of spaces yield no empty tokens. The clear() is
    // needed because a moved-from string has an unspecified value and `current` is used again.
    const auto flush = [&] {
        if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    };
    for (std::string& character : UnicodeText::graphemeClusters(text)) {
        if (CharacterClass::isWhitespace(character)) {
            // With these branches "it's 5!" becomes "it's", "5" and "!": the apostrophe stays
            // inside the word, and the mark closes the open word before it is added.
            flush();
        } else if (CharacterClass::isLetter(character) || CharacterClass::isNumber(character) ||
                   character == "'" || character == "-") {
            current += character;
        } else {
            flush();
            tokens.push_back(std::move(character));
        }
    }
    flush();
    return tokens;
}

// The exact spelling is tried first, so a case-sensitive entry for the word as written wins over
// whatever its normalized key would find.
std::optional<std::vector<std::string>>
StyleTTS2Phonemizer::lookupLexicon(const std::string& word) const {
    if (!caseSensitiveWordToPhonemes_.empty()) {
        if (const auto found = caseSensitiveWordToPhonemes_.find(word);
            found != caseSensitiveWordToPhonemes_.end()) {
            return found->second;
        }
    }
    const std::string key = KokoroAneEnglishPhonemizer::normalizeKey(word);
    if (key.empty()) {
        return std::nullopt;
    }
    // The order of this list matters: when both lexicons hold the key, the case-sensitive one
    // supplies the phonemes.
    for (const Lexicon* lexicon : {&caseSensitiveWordToPhonemes_, &wordToPhonemes_}) {
        if (const auto found = lexicon->find(key); found != lexicon->end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

} // namespace kestrune
