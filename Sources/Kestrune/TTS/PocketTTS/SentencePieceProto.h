#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A reader of the vocabulary of a SentencePiece model file, walking the
// protocol-buffers wire format directly: the model's field 1 records are
// the pieces, each with its text (field 1) and score (field 2); every other
// field is skipped by its wire type.
namespace kestrune::SentencePieceProto {

struct Piece {
    // The piece's surface form, with U+2581 where the model marks a word
    // start; empty when the record has no text.
    std::string piece;
    // 0 when the record has no score.
    float score = 0.0f;

    friend bool operator==(const Piece&, const Piece&) = default;
};

// Why a file is not a model. It has no text of its own: what() is the
// generic description of an undescribed error, naming the case's number.
class ParseError : public std::runtime_error {
public:
    enum class Case {
        // A group or reserved wire type, or a varint longer than 10 bytes.
        invalidData,
        // A varint, field or record cut off by the end of its range.
        unexpectedEnd,
        // A piece text that is not UTF-8.
        invalidUtf8,
    };

    explicit ParseError(Case errorCase);

    Case errorCase() const noexcept { return case_; }

    friend bool operator==(const ParseError& first, const ParseError& second) {
        return first.case_ == second.case_;
    }

private:
    Case case_;
};

// The pieces of a model file in file order; an empty file has none. Throws
// ParseError; nothing is returned from a file that fails anywhere.
std::vector<Piece> parse(std::span<const std::uint8_t> data);

} // namespace kestrune::SentencePieceProto
