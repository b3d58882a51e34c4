/*
 * Reads pieces from a serialized model by walking its fields in one forward pass, without building
 * a message tree. An outer reader covers the whole file; for each piece record it hands a byte
 * range to parsePiece, which opens a second reader on the same bytes limited to that range.
 * Positions are therefore file offsets at both levels, and an inner field cannot run into the next
 * record. Any malformed field throws ParseError, which discards the pieces collected so far.
 */
#include "SentencePieceProto.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <bit>
#include <cstring>
#include <utility>

namespace kestrune::SentencePieceProto {

namespace {

// readFixed32 copies the file's bytes straight into an integer, which gives the right value only
// on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "scores are little-endian and copied as they are");

// Values 3 and 4, the group markers, and the unassigned 6 and 7 are left out; skip rejects them in
// its default case.
enum WireType : std::uint64_t {
    varint = 0,
    fixed64 = 1,
    lengthDelimited = 2,
    fixed32 = 5,
};

// Field numbers count within their own message: 1 is a piece record at the top level and the text
// inside such a record.
constexpr std::uint64_t pieceField = 1;
constexpr std::uint64_t pieceTextField = 1;
constexpr std::uint64_t pieceScoreField = 2;
// Nine bytes of 7 bits carry 63 bits, so a 64-bit value needs at most a tenth byte.
constexpr int maxVarintBytes = 10;

// The number is the position of the case in ParseError::Case, from 0 for invalidData to 2 for
// invalidUtf8, so reordering the enum changes the messages.
std::string describe(ParseError::Case errorCase) {
    return "The operation couldn’t be completed. (Kestrune.SentencePieceProto.ParseError error " +
           std::to_string(static_cast<int>(errorCase)) + ".)";
}

// The fields of one message: the bytes [offset, end) of the file. No read
// ever reaches `end`.
class FieldReader {
public:
    struct Tag {
        std::uint64_t field;
        std::uint64_t wireType;
    };

    FieldReader(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end)
        : bytes_(bytes), offset_(start), end_(end) {}

    bool atEnd() const { return offset_ >= end_; }

    // The low three bits are the wire type and the rest is the field number: 0x0A is field 1,
    // length-delimited, and 0x15 is field 2, fixed32.
    Tag readTag() {
        const std::uint64_t tag = readVarint();
        return {tag >> 3, tag & 7};
    }

    // The range [start, end) of a length-delimited field whose tag was just
    // read; the reader moves past it.
    std::pair<std::size_t, std::size_t> readLengthDelimited() {
        const std::uint64_t length = readVarint();
        // Compares with the bytes left instead of adding to the offset, since a huge length could
        // overflow the sum and pass. The subtraction cannot wrap because offset_ stays at or below
        // end_.
        if (length > end_ - offset_) {
            throw ParseError(ParseError::Case::unexpectedEnd);
        }
        const std::size_t start = offset_;
        offset_ += static_cast<std::size_t>(length);
        return {start, offset_};
    }

    // The next four bytes, moving past them.
    std::uint32_t readFixed32() {
        advance(4);
        std::uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + offset_ - 4, sizeof value);
        return value;
    }

    // Moves past the value of a field of the given wire type.
    void skip(std::uint64_t wireType) {
        switch (wireType) {
        case varint:
            readVarint();
            return;
        case fixed64:
            advance(8);
            return;
        case lengthDelimited:
            readLengthDelimited();
            return;
        case fixed32:
            advance(4);
            return;
        default:
            throw ParseError(ParseError::Case::invalidData);
        }
    }

private:
    // Gathers 7 bits per byte, lowest group first, until a byte without the high bit: 0xAC 0x02
    // gives 44 + (2 << 7) = 300.
    std::uint64_t readVarint() {
        if (offset_ >= end_) {
            throw ParseError(ParseError::Case::unexpectedEnd);
        }
        std::uint64_t value = 0;
        for (int index = 0; index < maxVarintBytes; ++index) {
            if (offset_ >= end_) {
                throw ParseError(ParseError::Case::unexpectedEnd);
            }
            const std::uint8_t byte = bytes_[offset_++];
            if (index == maxVarintBytes - 1) {
                // Only the lowest bit of the tenth byte lies inside 64 bits.
                value |= std::uint64_t{byte & 1u} << 63;
                // A tenth byte that still announces another one would make the number longer than
                // 64 bits allow.
                if ((byte & 0x80u) != 0) {
                    throw ParseError(ParseError::Case::invalidData);
                }
                return value;
            }
            value |= std::uint64_t{byte & 0x7Fu} << (7 * index);
            if ((byte & 0x80u) == 0) {
                return value;
            }
        }
        return value;
    }

    void advance(std::size_t count) {
        if (count > end_ - offset_) {
            throw ParseError(ParseError::Case::unexpectedEnd);
        }
        offset_ += count;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_;
    std::size_t end_;
};

std::string utf8Text(std::span<const std::uint8_t> bytes) {
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Text counts as valid only when wellFormedUtf8 returns it unchanged.
    if (UnicodeText::wellFormedUtf8(text) != text) {
        throw ParseError(ParseError::Case::invalidUtf8);
    }
    return text;
}

// Fields may come in any order, and if one is repeated the last value wins. A known field number
// with an unexpected wire type is skipped like an unknown field.
Piece parsePiece(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end) {
    Piece piece;
    FieldReader reader(bytes, start, end);
    while (!reader.atEnd()) {
        const FieldReader::Tag tag = reader.readTag();
        if (tag.field == pieceTextField && tag.wireType == lengthDelimited) {
            const auto [textStart, textEnd] = reader.readLengthDelimited();
            piece.piece = utf8Text(bytes.subspan(textStart, textEnd - textStart));
        } else if (tag.field == pieceScoreField && tag.wireType == fixed32) {
            piece.score = std::bit_cast<float>(reader.readFixed32());
        } else {
            reader.skip(tag.wireType);
        }
    }
    return piece;
}

} // namespace

ParseError::ParseError(Case errorCase)
    : std::runtime_error(describe(errorCase)), case_(errorCase) {}

std::vector<Piece> parse(std::span<const std::uint8_t> data) {
    std::vector<Piece> pieces;
    FieldReader reader(data, 0, data.size());
    while (!reader.atEnd()) {
        const FieldReader::Tag tag = reader.readTag();
        if (tag.field == pieceField && tag.wireType == lengthDelimited) {
            const auto [start, end] = reader.readLengthDelimited();
            // Each record adds a piece, even one with no text, because a piece's index serves as
            // its token id and dropping one would shift all later ids.
            pieces.push_back(parsePiece(data, start, end));
        } else {
            reader.skip(tag.wireType);
        }
    }
    return pieces;
}

} // namespace kestrune::SentencePieceProto
