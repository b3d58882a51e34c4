/*
 * Replaces the recognised tags in a text with the words to be spoken and records the
 * pronunciations that phoneme tags ask for. Each tag is spliced into a working copy of the text by
 * byte range, and a phoneme tag also yields an override tied to a word index. That index comes
 * from counting the words completed before the tag, with words defined over grapheme clusters. The
 * overrides are sorted by index at the end, because the tags are handled back to front.
 */
#include "SSMLProcessor.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/SSML/PhoneticApostropheCharacters.h"
#include "Kestrune/TTS/SSML/SSMLTagParser.h"
#include "Kestrune/TTS/SSML/SayAsInterpreter.h"
#include "Kestrune/TTS/SSML/TextPieces.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrune::SSMLProcessor {

namespace {

// Mostly decided by the first scalar, so "e" with a combining accent counts as a letter. An
// apostrophe counts only when it stands alone in its cluster, whereas an emoji scalar counts
// anywhere in it.
bool isWordCharacter(std::string_view character) {
    const std::u32string scalars = UnicodeText::scalars(character);
    if (scalars.empty()) {
        return false;
    }
    const char32_t first = scalars.front();
    if (UnicodeText::isAlphabetic(first) || UnicodeText::numericType(first)) {
        return true;
    }
    if (scalars.size() == 1 && isPhoneticApostrophe(first)) {
        return true;
    }
    return std::ranges::any_of(scalars, [](char32_t scalar) {
        return UnicodeText::isEmoji(scalar) || UnicodeText::isEmojiPresentation(scalar);
    });
}

// The words completed in `prefix`: a word ends at the first character after
// it that is not a word character; a word still open at the end is not
// counted.
int completedWords(std::string_view prefix) {
    // "say hel" gives 1: the space completes "say", and "hel" is still open. A tag that directly
    // follows letters therefore gets the index of the word it continues.
    int count = 0;
    bool insideWord = false;
    for (const std::string& character : UnicodeText::graphemeClusters(prefix)) {
        if (isWordCharacter(character)) {
            insideWord = true;
        } else if (insideWord) {
            ++count;
            insideWord = false;
        }
    }
    return count;
}

// Spaces separate the tokens, and repeated spaces make no empty ones. Without a space the whole
// trimmed text is one token, so an empty ph gives a single empty token and not an empty list.
std::vector<std::string> phonemeTokens(std::string_view ph) {
    const std::string trimmed = UnicodeText::trimmed(ph, UnicodeText::isBlank);
    if (trimmed.find(' ') == std::string::npos) {
        return {trimmed};
    }
    std::vector<std::string> tokens;
    for (const std::string_view piece : nonEmptyPieces(trimmed, ' ')) {
        tokens.emplace_back(piece);
    }
    return tokens;
}

// Splits the untrimmed text, so a space becomes a token too: "a b" gives three here and two from
// phonemeTokens.
std::vector<std::string> scalarTokens(std::string_view ph) {
    std::vector<std::string> tokens;
    for (const char32_t scalar : UnicodeText::scalars(ph)) {
        tokens.push_back(UnicodeText::utf8(scalar));
    }
    return tokens;
}

} // namespace

SSMLProcessingResult process(std::string_view text) {
    // Without a "<" there can be no tag, so the text is returned as it is and the parser is not
    // run.
    if (text.find('<') == std::string_view::npos) {
        return {std::string(text), {}};
    }
    std::string result(text);
    std::vector<TtsPhoneticOverride> overrides;
    // From the last tag to the first, so the tags still to come keep their
    // byte ranges.
    for (const SSMLParsedTag& tag : SSMLTagParser::parse(text)) {
        // Offset and length count bytes of the original text. They still fit the working copy
        // because the replacements made so far lie after this tag.
        const auto [offset, length] = tag.range;
        std::visit(
            [&](const auto& type) {
                using Type = std::decay_t<decltype(type)>;
                if constexpr (std::is_same_v<Type, SSMLParsedTag::Phoneme>) {
                    // Counted before the replacement: the markup of earlier
                    // tags is still in the text and its words count.
                    const int wordIndex =
                        completedWords(std::string_view(result).substr(0, offset));
                    result.replace(offset, length, type.content);
                    overrides.push_back(TtsPhoneticOverride{
                        wordIndex, phonemeTokens(type.ph), scalarTokens(type.ph), type.ph,
                        UnicodeText::trimmed(type.content, UnicodeText::isBlank)});
                } else if constexpr (std::is_same_v<Type, SSMLParsedTag::Sub>) {
                    result.replace(offset, length, type.alias);
                } else {
                    // Takes the remaining alternative, SayAs. A type added to the variant would
                    // also land here unless it gets a branch of its own.
                    result.replace(
                        offset, length,
                        SayAsInterpreter::interpret(type.content, type.interpretAs, type.format));
                }
            },
            tag.type);
    }
    // Puts the overrides into ascending word order. Those with the same index keep the order in
    // which they were collected, the later tag first.
    std::ranges::stable_sort(overrides, {}, &TtsPhoneticOverride::wordIndex);
    return {std::move(result), std::move(overrides)};
}

} // namespace kestrune::SSMLProcessor
