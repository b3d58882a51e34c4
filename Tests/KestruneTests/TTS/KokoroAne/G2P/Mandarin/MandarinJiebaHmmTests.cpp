/*
 * Checks the Jieba HMM from its binary tables to the words it cuts. The table tests build start,
 * transition and emission bytes by hand, then look at the parsed values, the refusal messages and
 * a round trip through encoded files in a folder. The segmenter tests compare its result on random
 * tables with an exhaustive search over tag sequences, then pin down ties, unknown characters and
 * NaN scores. Tags are the numbers 0 to 3 throughout: a word opens with 0 or 3 and closes with 2
 * or 3, so 3 is a word of one character.
 */
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/JiebaHmmState.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinJiebaHmm.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinJiebaHmmTables.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Row = MandarinJiebaHmmTables::Row;
using testing::ElementsAre;

// Little-endian file contents written by hand.
void appendUInt32(Bytes& bytes, std::uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x4E2D becomes 2D 4E 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void appendFloat(Bytes& bytes, float value) {
    // Passes the bit pattern on unchanged, so NaN and infinities can be written too.
    appendUInt32(bytes, std::bit_cast<std::uint32_t>(value));
}

Bytes floats(std::initializer_list<float> values) {
    Bytes bytes;
    for (const float value : values) {
        appendFloat(bytes, value);
    }
    return bytes;
}

// One emission record is 20 bytes: a 4-byte scalar and four 4-byte floats, one for each tag. The
// doubles are narrowed to float here.
void appendRecord(Bytes& bytes, std::uint32_t scalar, Row row) {
    appendUInt32(bytes, scalar);
    for (const double value : row) {
        appendFloat(bytes, static_cast<float>(value));
    }
}

// -1e30 stands in for "impossible": a text cannot start with tag 1 or 2.
const Bytes validStart = floats({-0.5f, -1e30f, -1e30f, -1.5f});
// Four rows of four, the previous tag choosing the row and the next tag the column. The -1e30
// entries are the steps that would open a word before the last one closed, or go on with a word
// already closed.
const Bytes validTrans = floats({-1e30f, -0.9f, -0.5f, -1e30f, -1e30f, -1.2f, -0.4f, -1e30f, -0.6f,
                                 -1e30f, -1e30f, -0.8f, -0.7f, -1e30f, -1e30f, -0.7f});

std::string loadError(const Bytes& start, const Bytes& trans, const Bytes& emit) {
    try {
        // Only a LoadError becomes text; any other exception leaves this helper and fails the
        // test.
        MandarinJiebaHmmTables tables(start, trans, emit);
    } catch (const MandarinJiebaHmmTables::LoadError& error) {
        return error.what();
    }
    return "no error";
}

TEST(MandarinJiebaHmmTablesTests, ReadsLittleEndianFloatsAndRecords) {
    EXPECT_EQ(jiebaHmmStateFromRawValue(3), JiebaHmmState::single);
    EXPECT_EQ(jiebaHmmStateFromRawValue(4), std::nullopt);
    EXPECT_EQ(toRawValue(allJiebaHmmStates[2]), 2);
    Bytes emit;
    appendRecord(emit, 0x4E2D, {-1, -2, -3, -4});
    appendRecord(emit, 0x1F600, {-5, -6, -7, -8});
    appendRecord(emit, 0x4E2D, {-9, -10, -11, -12.5}); // later record wins
    const MandarinJiebaHmmTables tables(validStart, validTrans, emit);
    EXPECT_EQ(tables.start(),
              (Row{-0.5, static_cast<double>(-1e30f), static_cast<double>(-1e30f), -1.5}));
    // Compared with the widened float, because -0.9f as a double is not the double -0.9. Values
    // such as -0.5 are exact in both and need no cast.
    EXPECT_EQ(tables.trans()[0][1], static_cast<double>(-0.9f));
    EXPECT_EQ(tables.trans()[1][0], static_cast<double>(-1e30f));
    EXPECT_EQ(tables.trans()[3][3], static_cast<double>(-0.7f));
    // Three records but two keys, as U+4E2D appears twice.
    EXPECT_EQ(tables.emit().size(), 2u);
    EXPECT_EQ(tables.emit().at("\u4e2d"), (Row{-9, -10, -11, -12.5}));
    EXPECT_EQ(tables.emit().at("\U0001F600"), (Row{-5, -6, -7, -8}));
    // Zero bytes is a whole number of records, so an empty emission file is valid, unlike empty
    // start or transition data.
    EXPECT_TRUE(MandarinJiebaHmmTables(validStart, validTrans, {}).emit().empty());

    // Values are taken as they are, NaN and infinities included.
    const Bytes odd = floats({NAN, INFINITY, -INFINITY, 0});
    const MandarinJiebaHmmTables oddTables(odd, validTrans, {});
    EXPECT_TRUE(std::isnan(oddTables.start()[0]));
    EXPECT_EQ(oddTables.start()[1], std::numeric_limits<double>::infinity());
}

TEST(MandarinJiebaHmmTablesTests, FilesThatDoNotHoldTheirTableAreRefused) {
    const auto record = [](std::uint32_t scalar) {
        Bytes bytes;
        appendRecord(bytes, scalar, {0, 0, 0, 0});
        return bytes;
    };
    struct Case {
        const char* description;
        Bytes start;
        Bytes trans;
        Bytes emit;
        std::string message;
    };
    // Start must be 4 * 4 = 16 bytes and trans 16 * 4 = 64. 21 bytes of emissions are one record
    // and a stray byte. The two bad scalars sit in records of full length, so only the check on
    // the scalar can refuse them; 0x110000 is one past the last code point.
    const Case cases[] = {
        {"short start",
         Bytes(15),
         validTrans,
         {},
         "Jieba HMM table start has size 15 bytes, expected 16"},
        {"long start",
         Bytes(17),
         validTrans,
         {},
         "Jieba HMM table start has size 17 bytes, expected 16"},
        {"short trans",
         validStart,
         Bytes(60),
         {},
         "Jieba HMM table trans has size 60 bytes, expected 64"},
        {"empty trans", validStart, {}, {}, "Jieba HMM table trans has size 0 bytes, expected 64"},
        {"cut record", validStart, validTrans, Bytes(21),
         "Jieba HMM table emit (size not a multiple of 20) is truncated"},
        {"surrogate", validStart, validTrans, record(0xD800),
         "Jieba HMM table emit codepoint U+d800 is truncated"},
        {"beyond Unicode", validStart, validTrans, record(0x110000),
         "Jieba HMM table emit codepoint U+110000 is truncated"},
        {"start is checked first", Bytes(3), Bytes(3), Bytes(3),
         "Jieba HMM table start has size 3 bytes, expected 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(loadError(c.start, c.trans, c.emit), c.message);
    }
    try {
        MandarinJiebaHmmTables tables(validStart, Bytes(60), {});
        ADD_FAILURE() << "read";
    } catch (const MandarinJiebaHmmTables::LoadError& error) {
        // The error also carries its parts as values, so callers need not take the message apart.
        EXPECT_EQ(error.errorCase(), MandarinJiebaHmmTables::LoadError::Case::wrongSize);
        EXPECT_EQ(error.name(), "trans");
        EXPECT_EQ(error.expected(), 64);
        EXPECT_EQ(error.actual(), 60);
    }
}

TEST(MandarinJiebaHmmTablesTests, EncodedFilesReadBackAndLoadFromAFolder) {
    const MandarinJiebaHmmTables tables(
        {-0.25, -1e30, -1e30, -2.5},
        {{{-1, -2, -3, -4}, {-5, -6, -7, -8}, {-9, -10, -11, -12}, {-13, -14, -15, -16}}},
        {{"\u5b66", {-1, -2, -3, -4}}, {"\u5317", {-0.1, -0.2, -0.3, -0.4}}, {"a", {0, 0, 0, 0}}});
    const MandarinJiebaHmmTables::Encoded encoded = tables.encoded();
    // These sizes are asserted because the byte checks below index into the vectors.
    ASSERT_EQ(encoded.start.size(), 16u);
    ASSERT_EQ(encoded.trans.size(), 64u);
    ASSERT_EQ(encoded.emit.size(), 60u);
    // Records in ascending scalar order: a (0x61), 北 (0x5317), 学 (0x5B66).
    EXPECT_EQ(encoded.emit[0], 0x61);
    // Records are 20 bytes apart, so offset 20 is the low byte of the second scalar, 0x5317, and
    // 21 its next byte.
    EXPECT_EQ(encoded.emit[20], 0x17);
    EXPECT_EQ(encoded.emit[21], 0x53);
    EXPECT_EQ(encoded.emit[40], 0x66);

    const std::filesystem::path folder = test::temporaryTestFolder("tables");
    // An emission file left from an earlier run would keep the load below from throwing.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const Bytes& bytes) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before anything loads it.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    write(MandarinJiebaHmmTables::startFileName, encoded.start);
    write(MandarinJiebaHmmTables::transFileName, encoded.trans);
    // With two of the three files present the failure is a filesystem error, not a LoadError.
    EXPECT_THROW(MandarinJiebaHmmTables::load(folder), std::filesystem::filesystem_error);
    write(MandarinJiebaHmmTables::emitFileName, encoded.emit);
    const MandarinJiebaHmmTables read = MandarinJiebaHmmTables::load(folder);
    // The folder goes before the values are read, so the loaded tables must hold their own data.
    std::filesystem::remove_all(folder);

    EXPECT_EQ(read.start()[0], -0.25);
    EXPECT_EQ(read.start()[1], static_cast<double>(-1e30f));
    EXPECT_EQ(read.trans(), tables.trans());
    EXPECT_EQ(read.emit().size(), 3u);
    EXPECT_EQ(read.emit().at("\u5317")[2], static_cast<double>(-0.3f));
    EXPECT_EQ(read.emit().at("a"), (Row{0, 0, 0, 0}));
    // The first encoding already rounded the values to float, so encoding them again must give the
    // same bytes.
    EXPECT_EQ(read.encoded().emit, encoded.emit);

    // A key of several scalars is written with its first scalar.
    const MandarinJiebaHmmTables combined({0, 0, 0, 0}, {}, {{"e\u0301", {1, 2, 3, 4}}});
    EXPECT_EQ(MandarinJiebaHmmTables(combined.encoded().start, combined.encoded().trans,
                                     combined.encoded().emit)
                  .emit()
                  .count("e"),
              1u);
}

// The best-scoring allowed tag sequence, found by trying every one.
std::vector<std::string> bruteForceSegment(const MandarinJiebaHmmTables& tables,
                                           const std::vector<std::string>& characters) {
    // The text must have at least one character, since the first and last tags are read below.
    const std::size_t count = characters.size();
    const auto allowed = [](int previous, int next) {
        const bool previousClosesAWord = previous == 2 || previous == 3;
        const bool nextOpensAWord = next == 0 || next == 3;
        // A step is allowed when both sides agree: 2 to 0 closes and opens, 0 to 1 does neither,
        // but 0 to 3 would open a word inside another.
        return previousClosesAWord == nextOpensAWord;
    };
    double best = -std::numeric_limits<double>::infinity();
    std::vector<int> bestTags;
    std::vector<int> tags(count, 0);
    // Each code packs one tag sequence, two bits a character, so there are 4^count of them. For
    // two characters code 8 is binary 1000, which gives tags 0 and 2: one word of two characters.
    for (std::size_t code = 0; code < (std::size_t{1} << (2 * count)); ++code) {
        for (std::size_t i = 0; i < count; ++i) {
            tags[i] = static_cast<int>((code >> (2 * i)) & 3);
        }
        // A sequence must open a word at its first character and close one at its last.
        if ((tags[0] != 0 && tags[0] != 3) || (tags[count - 1] != 2 && tags[count - 1] != 3)) {
            continue;
        }
        double score = tables.start()[tags[0]] + tables.emit().at(characters[0])[tags[0]];
        bool valid = true;
        for (std::size_t i = 1; i < count && valid; ++i) {
            valid = allowed(tags[i - 1], tags[i]);
            score +=
                tables.trans()[tags[i - 1]][tags[i]] + tables.emit().at(characters[i])[tags[i]];
        }
        // A forbidden step may already be added to the score, so valid has to be checked first. On
        // equal scores the sequence found earlier stays.
        if (valid && score > best) {
            best = score;
            bestTags = tags;
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < count; ++i) {
        word += characters[i];
        // The last tag is 2 or 3, so the final word is pushed here too and nothing is left over
        // after the loop.
        if (bestTags[i] == 2 || bestTags[i] == 3) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    return words;
}

TEST(MandarinJiebaHmmTests, ViterbiFindsTheBestSegmentationOfRandomTables) {
    const std::vector<std::string> alphabet{"\u6211", "\u4eec", "\u5317", "\u4eac", "\u5927"};
    // A fixed seed, so a failing round comes up again on the next run.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> logProbability(-12.0, -0.01);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 40; ++round) {
        // Forbidden starts and steps get ordinary scores here instead of -1e30, so the segmenter
        // agrees with the search only if it rules them out itself.
        Row start;
        std::array<Row, 4> trans;
        for (double& value : start) {
            value = logProbability(random);
        }
        for (Row& row : trans) {
            for (double& value : row) {
                value = logProbability(random);
            }
        }
        MandarinJiebaHmmTables::Emissions emit;
        for (const std::string& character : alphabet) {
            emit[character] = {logProbability(random), logProbability(random),
                               logProbability(random), logProbability(random)};
        }
        const MandarinJiebaHmmTables tables(start, trans, emit);
        const MandarinJiebaHmm hmm(tables);
        // Eight characters already mean 4^8 = 65536 sequences for the search, and each further one
        // multiplies that by four.
        for (std::size_t length = 2; length <= 8; ++length) {
            std::vector<std::string> characters;
            std::string text;
            for (std::size_t i = 0; i < length; ++i) {
                characters.push_back(alphabet[pick(random)]);
                text += characters.back();
            }
            SCOPED_TRACE(std::to_string(round) + ": " + text);
            const std::vector<std::string> words = hmm.segment(text);
            EXPECT_EQ(words, bruteForceSegment(tables, characters));
        }
    }
}

TEST(MandarinJiebaHmmTests, TiesShortTextsAndUnknownCharacters) {
    const MandarinJiebaHmmTables zeros({0, 0, 0, 0}, {}, {});
    const MandarinJiebaHmm hmm(zeros);
    EXPECT_TRUE(hmm.segment("").empty());
    EXPECT_THAT(hmm.segment("\u5317"), ElementsAre("\u5317"));
    // Equal scores: the last character ends a word rather than standing
    // alone, and a state keeps its earlier allowed predecessor.
    EXPECT_THAT(hmm.segment("ab"), ElementsAre("ab"));
    // c takes tag 2, and its earliest allowed predecessor is 0, so b opens a word and a has to
    // close one of its own.
    EXPECT_THAT(hmm.segment("abc"), ElementsAre("a", "bc"));

    // Characters without an entry are still segmented, and every character
    // ends up in one word; a letter with a combining mark is one character
    // that matches no one-scalar key.
    const MandarinJiebaHmmTables tables(validStart, validTrans, {});
    const MandarinJiebaHmmTables withE({-0.5, -1e30, -1e30, -1.5},
                                       MandarinJiebaHmmTables(validStart, validTrans, {}).trans(),
                                       {{"e", {0, 0, 0, 0}}});
    // The second table has an entry for plain "e", which the accented letter in the text must not
    // break.
    for (const MandarinJiebaHmmTables* table : {&tables, &withE}) {
        const std::vector<std::string> words =
            MandarinJiebaHmm(*table).segment("\u6211\u4eec\u5317e\u0301\u4eac\u5927");
        std::string joined;
        for (const std::string& word : words) {
            EXPECT_FALSE(word.empty());
            joined += word;
        }
        // Where the cuts fall is left open; the words put together must give back the whole text.
        EXPECT_EQ(joined, "\u6211\u4eec\u5317e\u0301\u4eac\u5927");
    }

    // NaN values never break the words apart from the text.
    const MandarinJiebaHmmTables nan({NAN, NAN, NAN, NAN}, {}, {{"a", {NAN, 0, NAN, 0}}});
    const std::vector<std::string> words = MandarinJiebaHmm(nan).segment("aaaa");
    std::string joined;
    for (const std::string& word : words) {
        joined += word;
    }
    EXPECT_EQ(joined, "aaaa");
}

} // namespace
} // namespace kestrune
