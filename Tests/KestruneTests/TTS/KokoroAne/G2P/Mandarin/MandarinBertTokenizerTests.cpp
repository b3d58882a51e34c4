/*
 * Checks how MandarinBertTokenizer reads a vocabulary and turns a list of characters into
 * fixed-length model input. Most tests write a small vocabulary file into the fixture's folder,
 * load it and compare ids or error texts; the encoding test builds the tokenizer from a map
 * instead. The folder is emptied before and removed after each test, so a test sees just the files
 * it wrote itself.
 */
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinBertTokenizer.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Vocab = MandarinBertTokenizer::Vocab;

class MandarinBertTokenizerTests : public testing::Test {
protected:
    // Removing first matters when an earlier run stopped before TearDown: its files would
    // otherwise still be there. remove_all accepts a folder that does not exist.
    void SetUp() override {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Binary mode keeps "\n" and "\r\n" as given on platforms that translate line ends. The stream
    // is a temporary, so it is flushed and closed at the end of its statement, before the caller
    // gets the path to read.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return folder_ / name;
    }

    // Overwrites the same vocab.txt on each call, so a test can predict the path in the message.
    // Only LoadError is turned into text; another exception type leaves the helper and fails the
    // test.
    std::string loadError(const std::string& text) const {
        const std::filesystem::path file = write("vocab.txt", text);
        try {
            MandarinBertTokenizer::load(file);
        } catch (const MandarinBertTokenizer::LoadError& error) {
            return error.what();
        }
        return "no error";
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("g2pw");
};

// Takes ids 0 to 3 and ends with a line feed, so the first line appended to it gets id 4.
const std::string specials = "[PAD]\n[UNK]\n[CLS]\n[SEP]\n";

TEST_F(MandarinBertTokenizerTests, IdsAreLineNumbersWhateverTheLineEnds) {
    // The last line has no line feed here and must still count, giving "b" id 5. With the final
    // feed, no empty entry with id 6 may appear.
    const MandarinBertTokenizer lf =
        MandarinBertTokenizer::load(write("lf.txt", specials + "a\nb"));
    const MandarinBertTokenizer finalFeed =
        MandarinBertTokenizer::load(write("feed.txt", specials + "a\nb\n"));
    // A carriage return left on a line would give keys such as "a\r" and the maps would differ.
    const MandarinBertTokenizer crlf = MandarinBertTokenizer::load(
        write("crlf.txt", "[PAD]\r\n[UNK]\r\n[CLS]\r\n[SEP]\r\na\r\nb\r\n"));
    const Vocab expected{{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2},
                         {"[SEP]", 3}, {"a", 4},     {"b", 5}};
    EXPECT_EQ(lf.vocab(), expected);
    EXPECT_EQ(finalFeed.vocab(), expected);
    EXPECT_EQ(crlf.vocab(), expected);
    EXPECT_EQ(lf.padId(), 0);
    EXPECT_EQ(lf.unkId(), 1);
    EXPECT_EQ(lf.clsId(), 2);
    EXPECT_EQ(lf.sepId(), 3);
}

TEST_F(MandarinBertTokenizerTests, EmptyLinesRepeatsAndEquivalentSpellings) {
    // Line 4 is empty, line 6 repeats "a", lines 7 and 8 spell é two ways,
    // and " x " keeps its spaces.
    const MandarinBertTokenizer tokenizer = MandarinBertTokenizer::load(
        write("vocab.txt", "[CLS]\n[SEP]\n[PAD]\n[UNK]\n\na\na\ne\u0301\n\u00e9\n x \n"));
    // Ids count from zero. A repeated line takes the later id, so "a" is 6 rather than 5, and both
    // spellings of é share one key with id 8. Ten lines therefore leave eight entries.
    EXPECT_EQ(tokenizer.vocab().at(""), 4);
    EXPECT_EQ(tokenizer.vocab().at("a"), 6);
    EXPECT_EQ(tokenizer.vocab().at(" x "), 9);
    EXPECT_EQ(tokenizer.vocab().count("x"), 0u);
    EXPECT_EQ(tokenizer.vocab().size(), 8u);
    // The special ids follow this file's order: [CLS] 0, four characters, [SEP] 1, then two [PAD]
    // 2 up to length 8. Plain "x" is not " x ", so it becomes [UNK] 3.
    const MandarinBertTokenizer::Encoded encoded =
        tokenizer.encode({"\u00e9", "e\u0301", "a", "x"}, 8);
    EXPECT_THAT(encoded.inputIds, ElementsAre(0, 8, 8, 6, 3, 1, 2, 2));
}

TEST_F(MandarinBertTokenizerTests, RefusesEmptyFilesAndMissingSpecials) {
    // A file without bytes has its own message, while a lone line feed is one empty entry and
    // fails on the special tokens. One missing token is named even if several are: [CLS] when all
    // four are absent, and [PAD] before [UNK].
    EXPECT_EQ(loadError(""), "BERT vocab at " + (folder_ / "vocab.txt").string() + " is empty");
    EXPECT_EQ(loadError("[CLS]\n[SEP]\nfoo\n"),
              "BERT vocab is missing required special token '[PAD]'");
    EXPECT_EQ(loadError("\n"), "BERT vocab is missing required special token '[CLS]'");
    EXPECT_EQ(loadError("[UNK]\n[PAD]\n[CLS]\n"),
              "BERT vocab is missing required special token '[SEP]'");
    try {
        // Building from a map makes the same check as loading a file.
        MandarinBertTokenizer(Vocab{});
        ADD_FAILURE() << "an empty map was accepted";
    } catch (const MandarinBertTokenizer::LoadError& error) {
        EXPECT_EQ(error.errorCase(), MandarinBertTokenizer::LoadError::Case::missingSpecialToken);
        EXPECT_STREQ(error.what(), "BERT vocab is missing required special token '[CLS]'");
    }

    // Failures to read the file are not LoadErrors: a missing file and bytes that are not UTF-8
    // each keep their own type. Byte E9 opens a three-byte sequence, which the line feed after it
    // breaks.
    EXPECT_THROW(MandarinBertTokenizer::load(folder_ / "missing.txt"),
                 std::filesystem::filesystem_error);
    EXPECT_THROW(MandarinBertTokenizer::load(write("latin1.txt", specials + "caf\xe9\n")),
                 PlatformError);
}

TEST_F(MandarinBertTokenizerTests, EncodesOneTokenPerCharacterFramedAndPadded) {
    // [PAD] 0, [UNK] 1, [CLS] 2, [SEP] 3, 中 4, 文 5, 字 6.
    const MandarinBertTokenizer tokenizer(Vocab{
        {"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}, {"中", 4}, {"文", 5}, {"字", 6}});
    // The entry in positions at index i is where character i sits in inputIds, one further along
    // because of [CLS]. Characters that were cut off have no entry.
    struct Case {
        const char* description;
        std::vector<std::string> chars;
        int maxLength;
        std::vector<std::int32_t> inputIds;
        std::vector<std::int32_t> attentionMask;
        std::vector<std::int64_t> positions;
    };
    // maxLength includes [CLS] and [SEP], so length 8 leaves room for six characters and length 2
    // for none. The attention mask is 1 up to and including [SEP] and 0 on padding.
    const Case cases[] = {
        {"three characters padded to eight",
         {"中", "文", "字"},
         8,
         {2, 4, 5, 6, 3, 0, 0, 0},
         {1, 1, 1, 1, 1, 0, 0, 0},
         {1, 2, 3}},
        {"ten characters cut to six, no padding",
         {"中", "文", "字", "中", "文", "字", "中", "文", "字", "中"},
         8,
         {2, 4, 5, 6, 4, 5, 6, 3},
         {1, 1, 1, 1, 1, 1, 1, 1},
         {1, 2, 3, 4, 5, 6}},
        {"no characters", {}, 4, {2, 3, 0, 0}, {1, 1, 0, 0}, {}},
        {"Latin letters, digits and a lone mark are unknown",
         {"a", "7", "中", "\u0301"},
         6,
         {2, 1, 1, 4, 1, 3},
         {1, 1, 1, 1, 1, 1},
         {1, 2, 3, 4}},
        {"a length below two acts as two", {"中"}, 0, {2, 3}, {1, 1}, {}},
        {"exactly two", {"中", "文"}, 2, {2, 3}, {1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const MandarinBertTokenizer::Encoded encoded = tokenizer.encode(c.chars, c.maxLength);
        EXPECT_THAT(encoded.inputIds, ElementsAreArray(c.inputIds));
        EXPECT_THAT(encoded.attentionMask, ElementsAreArray(c.attentionMask));
        // There is one segment, so the type ids are all zero and as many as the input ids.
        EXPECT_EQ(encoded.tokenTypeIds, std::vector<std::int32_t>(c.inputIds.size(), 0));
        EXPECT_THAT(encoded.tokenPositionForChar, ElementsAreArray(c.positions));
    }
    EXPECT_EQ(MandarinBertTokenizer::defaultMaxLength, 512);
    EXPECT_EQ(tokenizer.encode(std::vector<std::string>(600, "中"), 512).inputIds.size(), 512u);
}

} // namespace
} // namespace kestrune
