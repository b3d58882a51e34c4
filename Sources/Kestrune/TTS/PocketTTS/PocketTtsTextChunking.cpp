/*
 * Cuts text into chunks that fit a token budget, trying the coarsest cut first.
 * chunkTextWithMetadata() returns a fitting text whole; otherwise it takes sentences, sends those
 * over the budget through splitOversizedSentence(), and packs neighbouring pieces together again.
 * That function works on clauses and hands a clause that is still too long to
 * splitAtWordBoundaries(). Size checks encode the joined candidate itself, because the token
 * counts of parts need not add up to the count of the whole. Apart from the constant abbreviation
 * sets, no state outlives a call.
 */
#include "PocketTtsTextChunking.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "PocketTtsTextNormalization.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace kestrune::PocketTtsSynthesizer {

namespace {

using WordSet = std::unordered_set<std::string_view>;

// Lower-case, without the final period.
const WordSet& englishAbbreviations() {
    // Entries must be lower-case because periodContinuesSentence() lowercases the word before the
    // lookup; one with a capital would never match.
    static const WordSet set{"dr",  "mr",  "mrs", "ms",   "prof", "sr",   "jr",   "st",   "vs",
                             "etc", "inc", "ltd", "co",   "corp", "dept", "univ", "govt", "approx",
                             "avg", "est", "gen", "gov",  "hon",  "sgt",  "cpl",  "pvt",  "capt",
                             "lt",  "col", "maj", "cmdr", "adm",  "rev",  "sen",  "rep"};
    return set;
}

// Abbreviations of several words are listed by part: in "op. cit." each period is looked up on its
// own, and both are found.
const WordSet& frenchAbbreviations() {
    static const WordSet set{"m",   "mm",   "mme", "mmes", "mlle", "mlles", "mtre", "mtres",
                             "dr",  "drs",  "pr",  "prs",  "me",   "mes",   "st",   "ste",
                             "sts", "stes", "etc", "cf",   "ibid", "op",    "cit",  "ndlr",
                             "nb",  "p",    "pp",  "vol",  "chap", "tome",  "fig",  "av",
                             "bd",  "bld",  "rte", "no",   "nos"};
    return set;
}

// Every language other than french24L uses the English set.
const WordSet& abbreviations(PocketTtsLanguage language) {
    return language == PocketTtsLanguage::french24L ? frenchAbbreviations()
                                                    : englishAbbreviations();
}

// The scalar a user-perceived character starts with.
char32_t firstScalar(const std::string& character) {
    const std::u32string scalars = UnicodeText::scalars(character);
    // An empty string gives U+0000 instead of reading a front() that does not exist.
    return scalars.empty() ? U'\0' : scalars.front();
}

// Goes by the numeric value of the first scalar, so it is not limited to 0 to 9.
bool isDigit(const std::string& character) {
    return UnicodeText::numericValue(firstScalar(character)).has_value();
}

// Compares the whole user-perceived character, so a period carrying a combining mark does not
// count.
bool isSentenceTerminator(const std::string& character) {
    return character == "." || character == "!" || character == "?";
}

bool isClauseSeparator(const std::string& character) {
    return character == "," || character == ";" || character == ":";
}

std::string trimmedBlanks(std::string_view text) {
    return UnicodeText::trimmed(text, UnicodeText::isBlank);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += ' ';
        }
        text += part;
    }
    return text;
}

// Whether the period that ends `buffer` (the character at `index` of
// `characters`) leaves the sentence open: after an abbreviation or a
// single capital initial, or before a digit.
bool periodContinuesSentence(const std::string& buffer, const std::vector<std::string>& characters,
                             std::size_t index, const WordSet& abbreviationSet) {
    // The caller has just appended the period, so the trimmed copy is not empty and pop_back()
    // removes exactly that one byte.
    std::string withoutPeriod = trimmedBlanks(buffer);
    withoutPeriod.pop_back();
    const std::vector<std::string> pieces = words(withoutPeriod);
    // For "Ask Dr." this is "Dr", found as "dr". A buffer holding only the period gives an empty
    // word, which passes both word tests and leaves the decision to the next character.
    const std::string lastWord = pieces.empty() ? withoutPeriod : pieces.back();
    if (abbreviationSet.contains(UnicodeText::lowercased(lastWord))) {
        return true;
    }
    const std::vector<std::string> lastWordCharacters = UnicodeText::graphemeClusters(lastWord);
    if (lastWordCharacters.size() == 1 &&
        UnicodeText::isUppercase(firstScalar(lastWordCharacters.front()))) {
        return true;
    }
    // The digit must follow directly: "3.14" stays whole, while "in 2020. 5 came" ends a sentence
    // after 2020 because a space comes next.
    return index + 1 < characters.size() && isDigit(characters[index + 1]);
}

// Appends the trimmed buffer to `parts` when something is left, and empties
// the buffer.
void flush(std::string& buffer, std::vector<std::string>& parts) {
    std::string part = trimmedBlanks(buffer);
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    buffer.clear();
}

// Answers whether a text fits the token limit. It holds the tokenizer by reference, so it must not
// outlive it; the functions here create one as a local for the length of a call.
class Budget {
public:
    Budget(const SentencePieceTokenizer& tokenizer, std::int64_t maxTokens)
        : tokenizer_(tokenizer), maxTokens_(maxTokens) {}

    bool fits(std::string_view text) const {
        // Empty text counts as zero tokens without asking the tokenizer.
        const auto count =
            text.empty() ? 0 : static_cast<std::int64_t>(tokenizer_.encode(text).size());
        return count <= maxTokens_;
    }

private:
    const SentencePieceTokenizer& tokenizer_;
    std::int64_t maxTokens_;
};

// The pieces of the prepared text: whole sentences flagged false, and the
// parts of a sentence over the budget, the first flagged false and the
// later ones true.
std::vector<TextChunk> sentencePieces(std::string_view text,
                                      const SentencePieceTokenizer& tokenizer,
                                      std::int64_t maxTokens, PocketTtsLanguage language) {
    const Budget budget(tokenizer, maxTokens);
    std::vector<TextChunk> pieces;
    for (std::string& sentence : splitSentences(text, language)) {
        if (budget.fits(sentence)) {
            pieces.push_back({std::move(sentence), false});
            continue;
        }
        bool first = true;
        for (std::string& part : splitOversizedSentence(sentence, tokenizer, maxTokens)) {
            pieces.push_back({std::move(part), !first});
            first = false;
        }
    }
    return pieces;
}

} // namespace

std::vector<TextChunk> chunkTextWithMetadata(std::string_view text,
                                             const SentencePieceTokenizer& tokenizer,
                                             std::int64_t maxTokens, PocketTtsLanguage language) {
    // Quotes are rewritten before anything is measured, so the budget applies to the characters
    // the chunks really hold. White space inside the text is left as it is.
    std::string prepared =
        rewriteQuotes(UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline), language);
    const Budget budget(tokenizer, maxTokens);
    if (budget.fits(prepared)) {
        return {{std::move(prepared), false}};
    }
    std::vector<TextChunk> pieces = sentencePieces(prepared, tokenizer, maxTokens, language);
    // The packing below starts from front(), which needs at least one piece; this also keeps the
    // result from being empty.
    if (pieces.empty()) {
        return {{std::move(prepared), false}};
    }
    std::vector<TextChunk> chunks;
    TextChunk current = std::move(pieces.front());
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        TextChunk& piece = pieces[index];
        // Only pieces with equal flags may merge. For a sentence A, a cut sentence B1, B2, B3 and
        // a sentence C, the flags are false, false, true, true, false: B1 may join A, B2 and B3
        // may join each other, and C starts a new chunk.
        if (piece.isMidSentence == current.isMidSentence) {
            std::string merged = current.text + " " + piece.text;
            if (budget.fits(merged)) {
                current.text = std::move(merged);
                continue;
            }
        }
        chunks.push_back(std::move(current));
        current = std::move(piece);
    }
    // The loop stores a chunk only when the next one replaces it, so the last is still pending
    // here.
    chunks.push_back(std::move(current));
    return chunks;
}

std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language) {
    const WordSet& abbreviationSet = abbreviations(language);
    // Walking user-perceived characters keeps a multi-byte character in one piece.
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    std::vector<std::string> sentences;
    std::string buffer;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const std::string& character = characters[index];
        buffer += character;
        if (!isSentenceTerminator(character)) {
            continue;
        }
        if (character == "." &&
            periodContinuesSentence(buffer, characters, index, abbreviationSet)) {
            continue;
        }
        flush(buffer, sentences);
    }
    // Text after the last terminator is kept as a sentence: "Hi. Bye" gives "Hi." and "Bye".
    flush(buffer, sentences);
    return sentences;
}

std::vector<std::string> splitAtClauseBoundaries(std::string_view text) {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    std::vector<std::string> clauses;
    std::string buffer;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const std::string& character = characters[index];
        buffer += character;
        if (!isClauseSeparator(character)) {
            continue;
        }
        // Both neighbours must be digits, so "in 2020, 300 came" still splits at its comma. The
        // index > 0 test has to come first, since index - 1 would wrap around at zero.
        const bool thousandsSeparator =
            character == "," && index > 0 && isDigit(characters[index - 1]) &&
            index + 1 < characters.size() && isDigit(characters[index + 1]);
        if (!thousandsSeparator) {
            flush(buffer, clauses);
        }
    }
    flush(buffer, clauses);
    return clauses;
}

std::vector<std::string> splitAtWordBoundaries(std::string_view text,
                                               const SentencePieceTokenizer& tokenizer,
                                               std::int64_t maxTokens) {
    const std::vector<std::string> allWords = words(text);
    if (allWords.size() < 2) {
        return {std::string(text)};
    }
    const Budget budget(tokenizer, maxTokens);
    std::vector<std::vector<std::string>> parts;
    std::vector<std::string> current;
    for (const std::string& word : allWords) {
        std::vector<std::string> candidate = current;
        candidate.push_back(word);
        // The first word of a part is taken without measuring. Otherwise a word over the budget
        // would push an empty part and never find a place.
        if (current.empty() || budget.fits(joined(candidate))) {
            current = std::move(candidate);
        } else {
            parts.push_back(std::move(current));
            current = {word};
        }
    }
    if (!current.empty()) {
        parts.push_back(std::move(current));
    }
    // A last part of one word takes the last word of the part before it.
    if (parts.size() >= 2 && parts.back().size() == 1 && parts[parts.size() - 2].size() > 1) {
        // Parts "a b c" and "d" become "a b" and "c d". The condition above asks for more than one
        // word here, so the earlier part is not left empty.
        std::vector<std::string>& before = parts[parts.size() - 2];
        parts.back().insert(parts.back().begin(), std::move(before.back()));
        before.pop_back();
    }
    std::vector<std::string> result;
    result.reserve(parts.size());
    for (const std::vector<std::string>& part : parts) {
        // Words are joined by one space, so runs of spaces in the input shrink to one.
        result.push_back(joined(part));
    }
    return result;
}

// Clauses collect in current until the next one no longer fits. With a budget of 50 and clauses of
// about 20, 20 and 60 tokens, the first two form one part and the third is cut at words.
std::vector<std::string> splitOversizedSentence(std::string_view sentence,
                                                const SentencePieceTokenizer& tokenizer,
                                                std::int64_t maxTokens) {
    const Budget budget(tokenizer, maxTokens);
    std::vector<std::string> result;
    std::string current;
    for (std::string& clause : splitAtClauseBoundaries(sentence)) {
        // The clause is copied, not moved, because it is needed again when the candidate does not
        // fit.
        std::string candidate = current.empty() ? clause : current + " " + clause;
        if (budget.fits(candidate)) {
            current = std::move(candidate);
            continue;
        }
        // The finished part goes out before the clause is handled, which keeps reading order. The
        // clear() matters because the word branch leaves current unset, and the next clause must
        // start from an empty one.
        if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
        if (budget.fits(clause)) {
            current = std::move(clause);
        } else {
            // These parts go straight to the result, so a following clause is not packed with the
            // last of them.
            for (std::string& part : splitAtWordBoundaries(clause, tokenizer, maxTokens)) {
                result.push_back(std::move(part));
            }
        }
    }
    if (!current.empty()) {
        result.push_back(std::move(current));
    }
    // A sentence with nothing but blanks has no clauses; it is returned unchanged so that callers
    // get at least one part.
    if (result.empty()) {
        return {std::string(sentence)};
    }
    return result;
}

} // namespace kestrune::PocketTtsSynthesizer
