#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune::test {

// Protocol-buffers wire bytes, written field by field, for SentencePiece
// model files made by the tests.
class ProtoWriter {
public:
    static constexpr std::uint64_t varintType = 0;
    static constexpr std::uint64_t fixed64Type = 1;
    static constexpr std::uint64_t lengthDelimitedType = 2;
    static constexpr std::uint64_t startGroupType = 3;
    static constexpr std::uint64_t endGroupType = 4;
    static constexpr std::uint64_t fixed32Type = 5;

    ProtoWriter& varint(std::uint64_t value) {
        do {
            std::uint8_t byte = value & 0x7F;
            value >>= 7;
            if (value != 0) {
                byte |= 0x80;
            }
            bytes_.push_back(byte);
        } while (value != 0);
        return *this;
    }
    ProtoWriter& tag(std::uint64_t field, std::uint64_t wireType) {
        return varint(field << 3 | wireType);
    }
    ProtoWriter& varintField(std::uint64_t field, std::uint64_t value) {
        return tag(field, varintType).varint(value);
    }
    ProtoWriter& bytesField(std::uint64_t field, const std::vector<std::uint8_t>& content) {
        tag(field, lengthDelimitedType).varint(content.size());
        return raw(content);
    }
    ProtoWriter& textField(std::uint64_t field, std::string_view text) {
        return bytesField(field, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    ProtoWriter& fixed32Field(std::uint64_t field, std::uint32_t value) {
        tag(field, fixed32Type);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }
    ProtoWriter& floatField(std::uint64_t field, float value) {
        return fixed32Field(field, std::bit_cast<std::uint32_t>(value));
    }
    ProtoWriter& fixed64Field(std::uint64_t field, std::uint64_t value) {
        tag(field, fixed64Type);
        for (int shift = 0; shift < 64; shift += 8) {
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }
    ProtoWriter& raw(const std::vector<std::uint8_t>& content) {
        bytes_.insert(bytes_.end(), content.begin(), content.end());
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The kinds a model file gives its pieces (the reader ignores them).
enum class PieceKind : std::uint64_t {
    normal = 1,
    unknown = 2,
    control = 3,
};

struct ModelPiece {
    std::string text;
    float score = 0.0f;
    PieceKind kind = PieceKind::normal;
};

// One vocabulary record: text, score and kind, in the order model files
// write them.
inline std::vector<std::uint8_t> pieceRecord(const ModelPiece& piece) {
    return ProtoWriter()
        .textField(1, piece.text)
        .floatField(2, piece.score)
        .varintField(3, static_cast<std::uint64_t>(piece.kind))
        .bytes();
}

// A model file with the pieces in order, between the other fields a real
// model carries (trainer and normaliser settings), which the reader skips.
inline std::vector<std::uint8_t> sentencePieceModel(const std::vector<ModelPiece>& pieces) {
    ProtoWriter model;
    for (const ModelPiece& piece : pieces) {
        model.bytesField(1, pieceRecord(piece));
    }
    model.bytesField(2, ProtoWriter().varintField(3, 4001).textField(2, "unigram").bytes());
    model.bytesField(3, ProtoWriter().textField(1, "identity").bytes());
    return model.bytes();
}

} // namespace kestrune::test
