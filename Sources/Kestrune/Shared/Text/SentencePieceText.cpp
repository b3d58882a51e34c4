/*
 * Copies a text in one pass, turning each word-boundary mark into a space, so "▁a▁b" becomes " a
 * b".
 */
#include "SentencePieceText.h"

#include "Kestrune/Shared/ASRConstants.h"

namespace kestrune::SentencePieceText {

std::string withWordBoundariesAsSpaces(std::string_view text) {
    constexpr std::string_view mark = ASRConstants::sentencePieceWordBoundary;
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t found = text.find(mark, position);
        if (found == std::string_view::npos) {
            result.append(text.substr(position));
            break;
        }
        result.append(text.substr(position, found - position));
        result.push_back(' ');
        // Moves past the whole multi-byte mark; the loop ends only because the mark is not empty.
        position = found + mark.size();
    }
    return result;
}

} // namespace kestrune::SentencePieceText
