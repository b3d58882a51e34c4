/*
 * Checks how Tokenizer reads a JSON vocabulary and turns ids back into text. Each test writes a
 * small vocabulary file, builds a tokenizer from it and compares the lookups, the decoded text or
 * the kind of error. Decoding is also run through StreamingAsrUtils, which must give the same
 * text.
 */
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrUtils.h"
#include "Kestrune/ASR/Parakeet/Streaming/Tokenizer.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

// A vocabulary file with this text, in a folder of the running test.
std::filesystem::path vocabularyFile(const std::string& text) {
    const std::filesystem::path folder = test::temporaryTestFolder("vocabulary");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "vocab.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a tokenizer opens the file. Binary mode keeps line breaks and invalid bytes exactly as
    // given.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
}

// In a raw string the escapes reach the file as written, and the JSON parser turns them into a
// line break, a tab and a no-break space.
const std::string sample = R"({"1": "▁hel", "2": "lo", "3": "▁world", "4": "▁", "5": "▁a",
                               "6": "▁b", "7": "\n", "8": "\t▁x\u00a0"})";

struct DecodeCase {
    const char* name;
    std::vector<std::int64_t> ids;
    std::string text;
};

TEST(TokenizerTests, DecodesIdsIntoText) {
    const Tokenizer tokenizer(vocabularyFile(sample));
    // Trimming stops at a line break: ids 7, 5, 7 keep the space of "▁a" because a line break
    // stands before it. With ids 5, 4, 6 one space comes from the lone mark and the other from
    // "▁b".
    const DecodeCase cases[] = {
        {"no ids give the empty text", {}, ""},
        {"word marks become spaces, the leading one trimmed", {1, 2, 3}, "hello world"},
        {"an unlisted id is skipped", {5, 99, 6}, "a b"},
        {"a lone word mark inside the text is one space", {5, 4, 6}, "a  b"},
        {"line breaks at the ends stay", {7, 5, 7}, "\n a\n"},
        {"tabs and no-break spaces at the ends go", {8}, "x"},
        {"only unlisted ids give the empty text", {-7, 1000}, ""},
    };
    for (const DecodeCase& decodeCase : cases) {
        SCOPED_TRACE(decodeCase.name);
        EXPECT_EQ(tokenizer.decode(decodeCase.ids), decodeCase.text);
        EXPECT_EQ(StreamingAsrUtils::decodeTokens(decodeCase.ids, tokenizer), decodeCase.text);
    }
}

// A sign and leading zeros are allowed, so "007" becomes 7. Names with other characters or beyond
// 64 bits get no id, yet they remain in vocab(), which is why it has ten entries against four ids.
TEST(TokenizerTests, OnlyStrictDecimalNamesBecomeIds) {
    const Tokenizer tokenizer(vocabularyFile(R"({"-1": "minus", "+5": "plus", "12a": "bad",
        "abc": "word", "": "empty", " 3": "blank", "+-4": "signs", "007": "bond",
        "9223372036854775808": "too big", "-9223372036854775808": "smallest"})"));

    EXPECT_EQ(tokenizer.idToToken(), (std::unordered_map<std::int64_t, std::string>{
                                         {-1, "minus"},
                                         {5, "plus"},
                                         {7, "bond"},
                                         {std::numeric_limits<std::int64_t>::min(), "smallest"}}));
    EXPECT_EQ(tokenizer.vocab().size(), 10u);
    EXPECT_EQ(tokenizer.vocab().at("12a"), "bad");
}

TEST(TokenizerTests, PieceLookupsKeepTheWordMark) {
    const Tokenizer tokenizer(vocabularyFile(sample));
    EXPECT_EQ(tokenizer.piece(1), "▁hel");
    EXPECT_EQ(tokenizer.rawToken(3), "▁world");
    EXPECT_EQ(tokenizer.piece(42), std::nullopt);
    EXPECT_EQ(tokenizer.rawToken(42), std::nullopt);
}

// Two kinds of refusal are told apart: the first four files raise the JSON library's parse_error,
// while readable JSON of the wrong shape raises ASRError. One value that is not a string, like the
// 3 beside "a", is enough to refuse the whole file.
TEST(TokenizerTests, RefusesFilesThatAreNoVocabulary) {
    EXPECT_THROW(Tokenizer(vocabularyFile("{\"1\": \"a\"")), nlohmann::json::parse_error);
    EXPECT_THROW(Tokenizer(vocabularyFile("")), nlohmann::json::parse_error);
    EXPECT_THROW(Tokenizer(vocabularyFile("{\"1\": \"\xff\"}")), nlohmann::json::parse_error);
    EXPECT_THROW(Tokenizer(vocabularyFile("{\"1\": 1e400}")), nlohmann::json::parse_error);
    for (const char* text : {R"(["a", "b"])", "42", R"("text")", "null", R"({"1": "a", "2": 3})",
                             R"({"1": ["a"]})", R"({"1": null})"}) {
        SCOPED_TRACE(text);
        try {
            const Tokenizer tokenizer(vocabularyFile(text));
            // Without this line a file that loads without an exception would pass the test
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        }
    }
}

TEST(TokenizerTests, AMissingFileIsAFileError) {
    const std::filesystem::path missing = test::temporaryTestFolder("none") / "vocab.json";
    // The braces matter: Tokenizer(missing) as a statement would declare a new variable called
    // missing instead of building a tokenizer from the path.
    EXPECT_THROW(Tokenizer{missing}, std::filesystem::filesystem_error);
}

} // namespace
} // namespace kestrune
