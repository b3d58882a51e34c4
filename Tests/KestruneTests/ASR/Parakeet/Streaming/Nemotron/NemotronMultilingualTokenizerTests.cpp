#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualTokenizer.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {
namespace nemotronMultilingualTokenizerTests {

std::filesystem::path vocabularyFile(const std::string& text) {
    const std::filesystem::path folder = test::temporaryTestFolder("vocabulary");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "tokenizer.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
}

// Ids 1 to 5 are words; 10 to 16 are language tags, 15 without a piece.
const std::string vocabulary = R"({"1": "▁Hello", "2": "▁", "3": "▁world", "4": "\n",
    "5": "▁Ja", "10": "<en-US>", "11": "<de-DE>", "12": "<fr>", "13": "xx", "14": "<>",
    "16": "<de>", "17": "<DE>"})";

class NemotronMultilingualTokenizerTests : public testing::Test {
protected:
    const NemotronMultilingualTokenizer tokenizer_{vocabularyFile(vocabulary),
                                                   {10, 11, 12, 13, 14, 15, 16}};
};

TEST_F(NemotronMultilingualTokenizerTests, DecodesTextWithoutTagsAndReportsTheFirstTag) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> ids;
        NemotronMultilingualDecoded decoded;
    };
    const Case cases[] = {
        {"no ids", {}, {"", std::nullopt}},
        {"a double space collapses", {1, 2, 3}, {"Hello world", std::nullopt}},
        {"the first tag wins wherever it stands", {1, 10, 3, 11}, {"Hello world", "en-US"}},
        {"a tag without a piece detects nothing", {15, 12, 5}, {"Ja", "fr"}},
        {"a piece without brackets is the language", {13, 5}, {"Ja", "xx"}},
        {"empty brackets name the empty language", {14, 11}, {"", ""}},
        {"an ordinary id without a piece is dropped", {1, 99, 3}, {"Hello world", std::nullopt}},
        {"a trailing line break survives", {1, 4}, {"Hello\n", std::nullopt}},
        {"spaces around a line break collapse only as spaces",
         {1, 2, 4, 2, 3},
         {"Hello \n world", std::nullopt}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(tokenizer_.decode(testCase.ids), testCase.decoded);
    }
}

TEST_F(NemotronMultilingualTokenizerTests, FindsRawPiecesAndExactTags) {
    EXPECT_EQ(tokenizer_.rawToken(1), "▁Hello");
    EXPECT_EQ(tokenizer_.rawToken(99), std::nullopt);
    EXPECT_EQ(tokenizer_.langTagTokenId("de"), 16);
    EXPECT_EQ(tokenizer_.langTagTokenId("en-US"), 10);
    // No case folding, no separator folding, and only ids of the tag set.
    EXPECT_EQ(tokenizer_.langTagTokenId("DE"), std::nullopt);
    EXPECT_EQ(tokenizer_.langTagTokenId("en_US"), std::nullopt);
    EXPECT_EQ(tokenizer_.langTagTokenId(""), 14);
}

TEST(NemotronMultilingualTokenizerReadingTests, PassesVocabularyErrorsOn) {
    EXPECT_THROW(NemotronMultilingualTokenizer(test::temporaryTestFolder("none") / "t.json", {}),
                 std::filesystem::filesystem_error);
    EXPECT_THROW(NemotronMultilingualTokenizer(vocabularyFile("{"), {}),
                 nlohmann::json::parse_error);
}

} // namespace nemotronMultilingualTokenizerTests
} // namespace
} // namespace kestrune
