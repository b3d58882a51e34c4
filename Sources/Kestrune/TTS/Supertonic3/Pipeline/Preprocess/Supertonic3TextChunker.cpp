#include "Supertonic3TextChunker.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <cstddef>
#include <functional>

namespace kestrune {

namespace {

using Chunks = std::vector<std::string>;

std::size_t characterCount(std::string_view text) {
    return UnicodeText::graphemeCount(text);
}

std::string chunkTrimmed(std::string_view text) {
    return UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline);
}

bool endsWithText(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool endsWithAbbreviation(std::string_view candidate) {
    for (const std::string_view abbreviation : Supertonic3TextChunker::abbreviations) {
        if (endsWithText(candidate, abbreviation)) {
            return true;
        }
    }
    return false;
}

// The text between the matches of a blank line, each untrimmed, possibly
// empty; the whole text when nothing is left.
std::vector<std::string> splitParagraphs(std::string_view text) {
    static const UnicodeText::Regex blankLine("\\n\\s*\\n");
    std::vector<std::string> paragraphs;
    std::size_t start = 0;
    for (const UnicodeText::Utf8Range& range : blankLine.matchedRanges(text)) {
        paragraphs.emplace_back(text.substr(start, range.offset - start));
        start = range.offset + range.length;
    }
    if (start < text.size()) {
        paragraphs.emplace_back(text.substr(start));
    }
    if (paragraphs.empty()) {
        paragraphs.emplace_back(text);
    }
    return paragraphs;
}

// Sentences ending in . ! or ? and white space, the white space kept; a full
// stop that closes an abbreviation ends nothing.
std::vector<std::string> splitSentences(std::string_view text) {
    static const UnicodeText::Regex sentenceEnd("([.!?])\\s+");
    const std::vector<UnicodeText::Utf8Range> ends = sentenceEnd.matchedRanges(text);
    if (ends.empty()) {
        return {std::string(text)};
    }
    std::vector<std::string> sentences;
    std::size_t start = 0;
    for (const UnicodeText::Utf8Range& range : ends) {
        const std::string before(text.substr(start, range.offset - start));
        const std::string candidate =
            UnicodeText::trimmed(before, UnicodeText::isBlank) + text[range.offset];
        if (endsWithAbbreviation(candidate)) {
            continue;
        }
        sentences.emplace_back(text.substr(start, range.offset + range.length - start));
        start = range.offset + range.length;
    }
    if (start < text.size()) {
        sentences.emplace_back(text.substr(start));
    } else if (sentences.empty()) {
        sentences.emplace_back(text);
    }
    return sentences;
}

std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos;
         comma = text.find(',', start)) {
        parts.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// Characters whose first scalar is Unicode white space separate words.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words(1);
    for (const std::string& character : UnicodeText::graphemeClusters(text)) {
        const std::u32string scalars = UnicodeText::scalars(character);
        if (!scalars.empty() && UnicodeText::isWhiteSpace(scalars.front())) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else {
            words.back() += character;
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

// One packing step: its pieces, how they are joined, and where a piece
// longer than the limit goes (nowhere: it becomes a chunk whole).
struct PackingStep {
    std::vector<std::string> pieces;
    std::string_view joiner;
    bool trimsPieces = true;
    std::function<void(const std::string&, Chunks&)> packOversized;
};

void packPieces(const PackingStep& step, std::size_t maxLen, Chunks& chunks) {
    std::string current;
    for (const std::string& rawPiece : step.pieces) {
        const std::string piece = step.trimsPieces ? chunkTrimmed(rawPiece) : rawPiece;
        if (piece.empty()) {
            continue;
        }
        const std::size_t pieceLength = characterCount(piece);
        if (step.packOversized && pieceLength > maxLen) {
            if (const std::string closed = chunkTrimmed(current); !closed.empty()) {
                chunks.push_back(closed);
            }
            current.clear();
            step.packOversized(piece, chunks);
        } else if (!current.empty() &&
                   characterCount(current) + pieceLength + characterCount(step.joiner) > maxLen) {
            chunks.push_back(current);
            current = piece;
        } else {
            current = current.empty() ? piece : current + std::string(step.joiner) + piece;
        }
    }
    if (const std::string closed = chunkTrimmed(current); !closed.empty()) {
        chunks.push_back(closed);
    }
}

void packWords(const std::string& text, std::size_t maxLen, Chunks& chunks) {
    packPieces({splitWords(text), " ", false, nullptr}, maxLen, chunks);
}

void packCommas(const std::string& text, std::size_t maxLen, Chunks& chunks) {
    packPieces({splitCommas(text), ", ", true,
                [maxLen](const std::string& piece, Chunks& into) {
                    packWords(piece, maxLen, into);
                }},
               maxLen, chunks);
}

void packSentences(const std::string& text, std::size_t maxLen, Chunks& chunks) {
    packPieces({splitSentences(text), " ", true,
                [maxLen](const std::string& piece, Chunks& into) {
                    packCommas(piece, maxLen, into);
                }},
               maxLen, chunks);
}

} // namespace

std::vector<std::string> Supertonic3TextChunker::chunk(std::string_view text, int maxLen) {
    const std::size_t limit = maxLen > 0 ? static_cast<std::size_t>(maxLen) : 0;
    const std::string whole = chunkTrimmed(text);
    Chunks chunks;
    if (whole.empty()) {
        return chunks;
    }
    for (const std::string& rawParagraph : splitParagraphs(whole)) {
        const std::string paragraph = chunkTrimmed(rawParagraph);
        if (paragraph.empty()) {
            continue;
        }
        if (characterCount(paragraph) <= limit) {
            chunks.push_back(paragraph);
        } else {
            packSentences(paragraph, limit, chunks);
        }
    }
    return chunks;
}

} // namespace kestrune
