/*
 * Builds small model files byte by byte and checks what SentencePieceProto::parse makes of them:
 * the pieces it returns or the ParseError case it throws. Well-formed bytes go straight to parse
 * and the result is compared as a vector, while damaged bytes go through parseFailure, which turns
 * the exception into a value. A record under test is wrapped by model first, so the same
 * wire-level problem can be tried at the top level and one level down. The tests share no state
 * and can run in any order.
 */
#include "Kestrune/TTS/PocketTTS/SentencePieceProto.h"
#include "SentencePieceModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace kestrune {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ParseError = SentencePieceProto::ParseError;
using Piece = SentencePieceProto::Piece;
using test::ProtoWriter;

// Gives nullopt when parsing succeeds, so comparing the result with a case also fails when no
// error was thrown. Another exception type is not caught and reaches the test framework.
std::optional<ParseError::Case> parseFailure(const Bytes& bytes) {
    try {
        SentencePieceProto::parse(bytes);
    } catch (const ParseError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Puts the record into field 1 with its length in front. An empty record still makes a field, the
// bytes 0A 00, and so counts as one piece.
Bytes model(const Bytes& record) {
    return ProtoWriter().bytesField(1, record).bytes();
}

// Only the kind is ignored, not the piece: unknown and control pieces stay in the list. The
// tokenizer's ids are positions in this order, so dropping one would shift all ids after it.
TEST(SentencePieceProtoTests, ReadsPiecesInFileOrderSkippingKindsAndOtherFields) {
    const Bytes bytes = test::sentencePieceModel({{"<unk>", 0.0f, test::PieceKind::unknown},
                                                  {"<s>", 0.0f, test::PieceKind::control},
                                                  {"\u2581the", -3.25f},
                                                  {"s", -7.5f}});
    EXPECT_EQ(
        SentencePieceProto::parse(bytes),
        (std::vector<Piece>{{"<unk>", 0.0f}, {"<s>", 0.0f}, {"\u2581the", -3.25f}, {"s", -7.5f}}));
}

TEST(SentencePieceProtoTests, EmptyFilesAndFilesWithoutPiecesGiveNoPieces) {
    EXPECT_TRUE(SentencePieceProto::parse({}).empty());
    // Three wire types with payloads of different shapes; each must be stepped over by its own
    // size or the next tag is read from the wrong byte.
    const Bytes otherFieldsOnly =
        ProtoWriter().varintField(5, 7).bytesField(2, {1, 2, 3}).fixed32Field(9, 1).bytes();
    EXPECT_TRUE(SentencePieceProto::parse(otherFieldsOnly).empty());
}

// A repeated field follows the protobuf rule that the last value counts. A known field number with
// an unexpected wire type is treated like an unknown field, so the default stays.
TEST(SentencePieceProtoTests, RecordsKeepTheirLastTextAndScoreAndDefaultTheRest) {
    struct Case {
        const char* name;
        Bytes record;
        Piece expected;
    };
    // The fixed32 value 0xBF800000 is stored lowest byte first, as 00 00 80 BF, and read as a
    // float it is -1. In the last row 300 needs two varint bytes, AC 02, so skipping has to follow
    // the continuation bit.
    const std::vector<Case> cases{
        {"empty record", {}, {"", 0.0f}},
        {"score only", ProtoWriter().floatField(2, -2.5f).bytes(), {"", -2.5f}},
        {"text only", ProtoWriter().textField(1, "ab").bytes(), {"ab", 0.0f}},
        {"second text wins",
         ProtoWriter().textField(1, "first").textField(1, "second").bytes(),
         {"second", 0.0f}},
        {"second score wins",
         ProtoWriter().floatField(2, 1.0f).floatField(2, -4.0f).bytes(),
         {"", -4.0f}},
        {"text as a varint is skipped", ProtoWriter().varintField(1, 65).bytes(), {"", 0.0f}},
        {"score as a varint is skipped",
         ProtoWriter().textField(1, "x").varintField(2, 3).bytes(),
         {"x", 0.0f}},
        {"score bytes 00 00 80 BF",
         ProtoWriter().fixed32Field(2, 0xBF800000u).bytes(),
         {"", -1.0f}},
        {"every skippable wire type around the fields",
         ProtoWriter()
             .varintField(3, 300)
             .fixed64Field(4, 0x0102030405060708u)
             .bytesField(5, {9, 9, 9})
             .fixed32Field(6, 7)
             .textField(1, "\u2581a")
             .floatField(2, -1.5f)
             .bytes(),
         {"\u2581a", -1.5f}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(SentencePieceProto::parse(model(testCase.record)),
                  std::vector<Piece>{testCase.expected})
            << testCase.name;
    }
}

TEST(SentencePieceProtoTests, TenByteVarintsSetBit63OrAreRejected) {
    // A field-5 varint of ten bytes: nine continuation bytes, then the last.
    const auto tenByteVarint = [](std::uint8_t last) {
        Bytes bytes = ProtoWriter().tag(5, ProtoWriter::varintType).bytes();
        // 0x80 is a continuation bit over seven zero bits, so nine of them fill bits 0 to 62 and
        // the last byte starts at bit 63.
        bytes.insert(bytes.end(), 9, 0x80);
        bytes.push_back(last);
        return bytes;
    };
    // 0x01 completes the value 2^63, which is skipped with its field. 0x81 asks for an eleventh
    // byte, and that must be reported as invalidData even though the input ends there too.
    EXPECT_TRUE(SentencePieceProto::parse(tenByteVarint(0x01)).empty());
    EXPECT_EQ(parseFailure(tenByteVarint(0x81)), ParseError::Case::invalidData);

    // The decoded value is a record length: 2^63 cannot fit in the file.
    Bytes hugeLength = ProtoWriter().tag(1, ProtoWriter::lengthDelimitedType).bytes();
    hugeLength.insert(hugeLength.end(), 9, 0x80);
    hugeLength.push_back(0x01);
    // Read as a signed number this length would be negative and could slip under a bounds check.
    EXPECT_EQ(parseFailure(hugeLength), ParseError::Case::unexpectedEnd);
}

TEST(SentencePieceProtoTests, GroupsAndReservedWireTypesAreInvalidAtBothLevels) {
    for (const std::uint64_t wireType : {3u, 4u, 6u, 7u}) {
        const Bytes topLevel = ProtoWriter().tag(2, wireType).varint(0).bytes();
        EXPECT_EQ(parseFailure(topLevel), ParseError::Case::invalidData) << wireType;
        // Nothing follows this tag, so the error has to come from the wire type itself; trying to
        // read a payload first would give unexpectedEnd instead.
        const Bytes inRecord = model(ProtoWriter().tag(7, wireType).bytes());
        EXPECT_EQ(parseFailure(inRecord), ParseError::Case::invalidData) << wireType;
    }
}

TEST(SentencePieceProtoTests, CutFilesEndUnexpectedly) {
    const Bytes whole = test::sentencePieceModel({{"\u2581hello", -2.0f}, {"o", -3.0f}});
    // Every proper prefix that ends inside a record, tag or varint fails;
    // only the cuts between top-level fields read cleanly.
    const Bytes firstRecord =
        ProtoWriter().bytesField(1, test::pieceRecord({"\u2581hello", -2.0f})).bytes();
    // Starts at 1 because a cut to length 0 is an empty file, which parses without error.
    for (std::size_t length = 1; length < firstRecord.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(parseFailure(cut), ParseError::Case::unexpectedEnd) << length;
    }

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The last three rows need the record's end as the limit, not the file's. For example, 0x15
    // announces a four-byte score, but a record length of 3 leaves only two bytes for it, although
    // the missing two follow in the file.
    const std::vector<Case> cases{
        {"varint cut at the end", {0x08, 0x80}},
        {"record longer than the file",
         ProtoWriter().tag(1, 2).varint(10).raw({0x0A, 0x01}).bytes()},
        {"fixed64 cut", ProtoWriter().tag(4, 1).raw({1, 2, 3}).bytes()},
        {"fixed32 cut", ProtoWriter().tag(4, 5).raw({1, 2}).bytes()},
        // The text's length stays inside the file but runs past the record.
        {"text past its record", ProtoWriter()
                                     .tag(1, 2)
                                     .varint(2)
                                     .raw({0x0A, 0x05})
                                     .raw({'a', 'b', 'c', 'd', 'e'})
                                     .bytes()},
        // The score's four bytes lie in the file but not in the record.
        {"score past its record",
         ProtoWriter().tag(1, 2).varint(3).raw({0x15, 0, 0}).raw({0x80, 0xBF}).bytes()},
        {"varint cut at the record end",
         ProtoWriter().tag(1, 2).varint(2).raw({0x18, 0x80}).raw({0x01}).bytes()},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(parseFailure(testCase.bytes), ParseError::Case::unexpectedEnd) << testCase.name;
    }
}

TEST(SentencePieceProtoTests, TextsMustBeUtf8) {
    // C3 opens a two-byte sequence and 28 is no continuation byte. ED A0 80 below has the right
    // shape but would encode the surrogate U+D800, which UTF-8 forbids.
    EXPECT_EQ(parseFailure(model(ProtoWriter().bytesField(1, {0xC3, 0x28}).bytes())),
              ParseError::Case::invalidUtf8);
    EXPECT_EQ(parseFailure(model(ProtoWriter().bytesField(1, {0xED, 0xA0, 0x80}).bytes())),
              ParseError::Case::invalidUtf8);
    EXPECT_EQ(SentencePieceProto::parse(model(ProtoWriter().bytesField(1, {0xC3, 0xA9}).bytes())),
              (std::vector<Piece>{{"\u00E9", 0.0f}}));
}

TEST(SentencePieceProtoTests, ErrorsCompareByCase) {
    EXPECT_EQ(ParseError(ParseError::Case::invalidUtf8), ParseError(ParseError::Case::invalidUtf8));
    EXPECT_FALSE(ParseError(ParseError::Case::invalidData) ==
                 ParseError(ParseError::Case::unexpectedEnd));
}

} // namespace
} // namespace kestrune
