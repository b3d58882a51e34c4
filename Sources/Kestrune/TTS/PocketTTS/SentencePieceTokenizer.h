#pragma once

#include "SentencePieceProto.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

// A unigram segmenter over the vocabulary of a SentencePiece model: spaces
// become the word-boundary mark U+2581, one mark goes in front, and a
// Viterbi search over Unicode scalars picks the pieces whose scores sum
// highest. A token id is the piece's position in the model file.
//
// Piece lookups compare texts under canonical equivalence: a precomposed
// letter and its decomposed spelling find the same piece. Immutable once
// built; any number of threads may encode at once.
class SentencePieceTokenizer {
public:
    // Looks texts up without copying them into a key.
    struct TextHash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    using PieceIds = std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>>;

    // Throws SentencePieceProto::ParseError when the bytes are not a model.
    explicit SentencePieceTokenizer(std::span<const std::uint8_t> modelData);

    // The token ids of `text` in text order; empty for an empty text. When
    // some scalar of the marked text is in no piece, the text is not
    // segmented by score: each scalar that is itself a piece gives its id
    // and every other scalar is dropped.
    std::vector<std::int64_t> encode(std::string_view text) const;

    // The vocabulary in file order.
    const std::vector<SentencePieceProto::Piece>& pieces() const { return pieces_; }
    // Piece text (in Normalization Form C) to id; of pieces with the same
    // text, the later one.
    const PieceIds& pieceToId() const { return pieceToId_; }
    // The longest piece text in Unicode scalars; 0 without pieces.
    std::int64_t maxPieceLength() const { return maxPieceLength_; }

private:
    std::vector<std::int64_t> viterbiDecode(const std::u32string& scalars) const;
    std::vector<std::int64_t> fallbackEncode(const std::u32string& scalars) const;
    const std::int64_t* find(std::string_view candidate, bool mayNeedComposition) const;

    std::vector<SentencePieceProto::Piece> pieces_;
    PieceIds pieceToId_;
    std::int64_t maxPieceLength_ = 0;
    // The most scalars a text canonically equivalent to some piece can have.
    std::size_t searchLength_ = 0;
};

} // namespace kestrune
