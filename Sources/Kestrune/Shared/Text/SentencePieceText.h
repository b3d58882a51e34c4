#pragma once

#include <string>
#include <string_view>

// Texts made of SentencePiece vocabulary pieces.
namespace kestrune::SentencePieceText {

// `text` with every word-start mark "▁" (U+2581) replaced by one space;
// nothing else changes.
std::string withWordBoundariesAsSpaces(std::string_view text);

} // namespace kestrune::SentencePieceText
