/*
 * Builds small tokenizer.json files and checks what the BPE tokenizer loaded from them makes of a
 * text. The fixture turns a vocab, merge rules and optional added tokens into a document, writes
 * it to a temporary folder and loads it, so a case is stated as rules in and ids out. The loading
 * tests write raw text instead, to reach the errors that a well-formed document cannot cause.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/BpeTokenizer.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Ids = std::vector<std::int64_t>;

const std::string boundary = "\u2581";

// A model folder whose tokenizer.json the test writes.
class BpeTokenizerTests : public testing::Test {
protected:
    // Removing a folder that was never created is not an error, so a test that writes nothing can
    // end here too.
    ~BpeTokenizerTests() override { std::filesystem::remove_all(folder_); }

    void writeTokenizer(const std::string& text) {
        std::filesystem::create_directories(folder_);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a load reads it. Truncating lets one test write several documents in
        // turn.
        std::ofstream(folder_ / "tokenizer.json", std::ios::binary | std::ios::trunc) << text;
    }

    std::shared_ptr<const BpeTokenizer> tokenizer(const nlohmann::json& vocab,
                                                  const nlohmann::json& merges,
                                                  const nlohmann::json& addedTokens = nullptr) {
        nlohmann::json document{{"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}}}};
        if (!addedTokens.is_null()) {
            document["added_tokens"] = addedTokens;
        }
        writeTokenizer(document.dump());
        return BpeTokenizer::load(folder_);
    }

    // Letters a to c and their merges, the boundary and "<unk>".
    std::shared_ptr<const BpeTokenizer> lettersTokenizer(const nlohmann::json& merges) {
        // Neither bc nor the partial forms of the new piece have an id, so a merge that ends on
        // one of them shows up as 6, the unknown id.
        return tokenizer({{"a", 0},
                          {"b", 1},
                          {"c", 2},
                          {"ab", 3},
                          {"abc", 4},
                          {boundary, 5},
                          {"<unk>", 6},
                          {"n", 7},
                          {"e", 8},
                          {"w", 9},
                          {boundary + "new", 10},
                          {"aa", 11}},
                         merges);
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("model");
};

TEST_F(BpeTokenizerTests, TheLowestRankMergesEveryOccurrenceBeforeTheNextRuleApplies) {
    // After the first pass of the merge loop "abcab" is ab|c|ab, after the
    // second abc|ab: a tokenizer that stops after the first rule shows the
    // middle state.
    EXPECT_EQ(lettersTokenizer({"a b"})->encode("abcab"), (Ids{3, 2, 3}));
    EXPECT_EQ(lettersTokenizer({"a b", "ab c"})->encode("abcab"), (Ids{4, 3}));
    // Non-overlapping, leftmost first.
    EXPECT_EQ(lettersTokenizer({"a a"})->encode("aaa"), (Ids{11, 0}));
    // The rank decides, not the position in the text.
    // The rank decides, not the position in the text: "bc" wins and is in
    // no table.
    EXPECT_EQ(lettersTokenizer({"b c", "a b"})->encode("abc"), (Ids{0, 6}));
}

TEST_F(BpeTokenizerTests, TextIsLowerCasedAndCompatibilityNormalisedWithSpacesAsBoundaries) {
    // The three rules build the piece in steps: boundary and n, then e, then w, which ends at id
    // 10. They match lower-case letters, so New has to be lowercased before the rules apply.
    const auto bpe = lettersTokenizer({boundary + " n", boundary + "n e", boundary + "ne w"});

    // The third argument puts a boundary before the text; without it New would stay n, e, w as 7,
    // 8, 9.
    EXPECT_EQ(bpe->encode("New", false, true), (Ids{10}));
    EXPECT_EQ(bpe->encode("New York"), bpe->encode("new york"));
    // Full-width letters fold to their plain forms under compatibility normalisation, so both
    // sides reach the same symbols.
    EXPECT_EQ(bpe->encode("\uFF4E\uFF45\uFF57 \uFF41\uFF42"), bpe->encode("new ab"));
    EXPECT_EQ(bpe->encode("ab new"), (Ids{0, 1, 10}));
    // Only the plain space becomes a boundary.
    EXPECT_EQ(bpe->encode("a\tb"), (Ids{0, 6, 1}));
}

TEST_F(BpeTokenizerTests, AnEmptyTextGivesTheBoundaryOnlyWhenAskedFor) {
    const auto bpe = lettersTokenizer(nlohmann::json::array());

    EXPECT_EQ(bpe->encode("", false, false), Ids{});
    EXPECT_EQ(bpe->encode("", true, true), (Ids{5}));
    EXPECT_EQ(bpe->encode("ab", true, false), (Ids{0, 1}));
}

TEST_F(BpeTokenizerTests, SymbolsFindTheirIdInAddedTokensThenVocabThenUnknownThenZero) {
    struct Case {
        const char* name;
        nlohmann::json vocab;
        nlohmann::json addedTokens;
        Ids expected;
    };
    // The second character of the encoded text is in no table, so the second expected id shows
    // which unknown entry was used. With no such entry anywhere it is 0, which can also be the id
    // of a real piece.
    const std::vector<Case> cases{
        {"added token before vocab",
         {{"a", 1}, {"<unk>", 2}},
         {{{"content", "a"}, {"id", 40}}, {{"content", "<unk>"}, {"id", 41}}},
         {40, 41}},
        {"added unknown before vocab unknown",
         {{"a", 1}, {"<unk>", 2}},
         {{{"content", "<unk>"}, {"id", 41}}},
         {1, 41}},
        {"vocab unknown", {{"a", 1}, {"<unk>", 2}}, nullptr, {1, 2}},
        {"no unknown at all", {{"a", 1}}, nullptr, {1, 0}},
        {"malformed added tokens are skipped",
         {{"a", 1}, {"<unk>", 2}},
         {{{"content", "a"}}, {{"id", 7}}, "text", {{"content", "a"}, {"id", "9"}}},
         {1, 2}},
    };
    // In the malformed case the entries lack an id, lack a content, are not an object or hold the
    // id as text; the vocab ids 1 and 2 are used instead.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(
            tokenizer(entry.vocab, nlohmann::json::array(), entry.addedTokens)->encode("a\u00E9"),
            entry.expected);
    }
}

TEST_F(BpeTokenizerTests, MergeRulesWithoutTwoSidesAreSkipped) {
    // Of the five rules only "a b" has text on both sides of a space, so abc becomes ab and c.
    const auto bpe = lettersTokenizer({"", "ab", " ", "a b", "c "});

    EXPECT_EQ(bpe->encode("abc"), (Ids{3, 2}));
}

TEST_F(BpeTokenizerTests, LoadingChecksTheDocumentInOrderWithItsOwnTexts) {
    struct Case {
        const char* name;
        std::string document;
        BpeTokenizerError::Case expectedCase;
        std::string expectedText;
    };
    // Each document has one fault, so the expected text names the exact field. The type is
    // compared with regard to case, and vocab ids have to be whole numbers.
    const std::vector<Case> cases{
        {"array root", "[1, 2]", BpeTokenizerError::Case::invalidJSON,
         "Invalid JSON: Root is not a dictionary"},
        {"no model", R"({"version": "1.0"})", BpeTokenizerError::Case::missingField,
         "Missing required field: model"},
        {"model not an object", R"({"model": []})", BpeTokenizerError::Case::missingField,
         "Missing required field: model"},
        {"no type", R"({"model": {"vocab": {}, "merges": []}})",
         BpeTokenizerError::Case::missingField, "Missing required field: model.type"},
        {"word piece", R"({"model": {"type": "WordPiece", "vocab": {}, "merges": []}})",
         BpeTokenizerError::Case::unsupportedTokenizerType,
         "Unsupported tokenizer type: WordPiece. Only 'BPE' is supported."},
        {"lower-case bpe", R"({"model": {"type": "bpe", "vocab": {}, "merges": []}})",
         BpeTokenizerError::Case::unsupportedTokenizerType,
         "Unsupported tokenizer type: bpe. Only 'BPE' is supported."},
        {"vocab with a text id", R"({"model": {"type": "BPE", "vocab": {"a": "1"}, "merges": []}})",
         BpeTokenizerError::Case::missingField, "Missing required field: model.vocab"},
        {"vocab with a fraction",
         R"({"model": {"type": "BPE", "vocab": {"a": 1.5}, "merges": []}})",
         BpeTokenizerError::Case::missingField, "Missing required field: model.vocab"},
        {"merges as pairs",
         R"({"model": {"type": "BPE", "vocab": {"a": 1}, "merges": [["a", "b"]]}})",
         BpeTokenizerError::Case::missingField, "Missing required field: model.merges"},
        {"no merges", R"({"model": {"type": "BPE", "vocab": {"a": 1}}})",
         BpeTokenizerError::Case::missingField, "Missing required field: model.merges"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        writeTokenizer(entry.document);
        try {
            BpeTokenizer::load(folder_);
            // Without this failure a load that succeeds would pass the test unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const BpeTokenizerError& error) {
            EXPECT_EQ(error.errorCase(), entry.expectedCase);
            EXPECT_EQ(std::string(error.what()), entry.expectedText);
        }
    }
}

TEST_F(BpeTokenizerTests, AMissingFileOrBrokenJsonFailsWithoutATokenizer) {
    try {
        // Nothing has been written yet, so the folder itself is absent too; the error still names
        // the full file path.
        BpeTokenizer::load(folder_);
        ADD_FAILURE() << "loaded";
    } catch (const BpeTokenizerError& error) {
        EXPECT_EQ(error.errorCase(), BpeTokenizerError::Case::fileNotFound);
        EXPECT_EQ(std::string(error.what()),
                  "tokenizer.json not found at " + (folder_ / "tokenizer.json").string());
    }

    // Text the JSON parser rejects is expected to leave load as the parser's own exception, not as
    // a BpeTokenizerError, so callers have to handle both types.
    for (const char* text : {R"({"model": )", R"({"model": {"vocab": {"a": 1e400}}})"}) {
        writeTokenizer(text);
        EXPECT_THROW(BpeTokenizer::load(folder_), nlohmann::json::parse_error) << text;
    }
}

} // namespace
} // namespace kestrune
