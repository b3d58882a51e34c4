/*
 * Tests the CTC wrapper around the BPE tokenizer against small tokenizer.json files written into a
 * temporary folder. It covers the encodings with and without a leading boundary, how tokenizer
 * failures are wrapped in the wrapper's own error, and how the default model folder is found
 * through environment variables.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CtcTokenizer.h"
#include "Support/EnvironmentOverride.h"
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

// Letters, the boundary "▁" (id 5) and the merged piece "▁ab" (id 9).
const nlohmann::json tokenizerDocument{
    {"model",
     {{"type", "BPE"},
      {"vocab", {{"a", 0}, {"b", 1}, {"c", 2}, {"ab", 3}, {"\u2581", 5}, {"\u2581ab", 9}}},
      {"merges", {"a b", "\u2581 ab"}}}}};

void writeTokenizer(const std::filesystem::path& folder, const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tokenizer.json", std::ios::binary | std::ios::trunc) << text;
}

class CtcTokenizerTests : public testing::Test {
protected:
    ~CtcTokenizerTests() override { std::filesystem::remove_all(root_); }

    const std::filesystem::path root_ = test::temporaryTestFolder("root");
    // The folder is not created up front, so a test that writes nothing sees it missing. Removing
    // root_ also clears the data folders that some tests place beside it.
    const std::filesystem::path folder_ = root_ / "model";
};

TEST_F(CtcTokenizerTests, EncodingsWithAndWithoutTheBoundary) {
    writeTokenizer(folder_, tokenizerDocument.dump());
    const auto tokenizer = CtcTokenizer::load(folder_);

    // a and b merge to ab, id 3, and the boundary then merges with it to id 9. A leading space
    // turns into a boundary of its own, so " ab" gives 5, 9 with the added one and 9 without it.
    EXPECT_EQ(tokenizer->encode("ab"), (Ids{9}));
    EXPECT_EQ(tokenizer->encodeWithoutBoundary("ab"), (Ids{3}));
    EXPECT_EQ(tokenizer->encodeVariants("ab"), (std::vector<Ids>{{9}, {3}}));
    // Different lengths always give two variants, the marked one first.
    EXPECT_EQ(tokenizer->encodeVariants("c"), (std::vector<Ids>{{5, 2}, {2}}));
    // A text that starts with a space encodes alike either way.
    EXPECT_EQ(tokenizer->encodeVariants(" ab"), (std::vector<Ids>{{5, 9}, {9}}));
    EXPECT_EQ(tokenizer->encodeVariants(""), (std::vector<Ids>{{5}, {}}));
}

TEST_F(CtcTokenizerTests, IdenticalEncodingsGiveOneVariant) {
    // The marked piece shares its id with the bare one.
    nlohmann::json document = tokenizerDocument;
    // Both pieces map to id 4, so the two encodings are equal and the second is left out rather
    // than listed twice.
    document["model"]["vocab"] = {{"\u2581x", 4}, {"x", 4}};
    document["model"]["merges"] = {"\u2581 x"};
    writeTokenizer(folder_, document.dump());

    EXPECT_EQ(CtcTokenizer::load(folder_)->encodeVariants("x"), (std::vector<Ids>{{4}}));
}

TEST_F(CtcTokenizerTests, AMissingFileFailsBeforeTheTokenizerIsAsked) {
    try {
        // The error is the wrapper's own type, although its text equals the one the BPE tokenizer
        // gives for a missing file.
        CtcTokenizer::load(folder_);
        ADD_FAILURE() << "loaded";
    } catch (const CtcTokenizerError& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizerError::Case::tokenizerNotFound);
        EXPECT_EQ(std::string(error.what()),
                  "tokenizer.json not found at " + (folder_ / "tokenizer.json").string());
    }
}

TEST_F(CtcTokenizerTests, AMalformedFileFailsWithTheTokenizerErrorEmbedded) {
    for (const std::string& text :
         {std::string("[]"), std::string(R"({"model": {"type": "bpe"}})"), std::string("{")}) {
        SCOPED_TRACE(text);
        writeTokenizer(folder_, text);
        try {
            CtcTokenizer::load(folder_);
            ADD_FAILURE() << "loaded";
        } catch (const CtcTokenizerError& error) {
            EXPECT_EQ(error.errorCase(), CtcTokenizerError::Case::initializationFailed);
            std::string inner;
            try {
                // The stored exception can only be read by throwing it again. Its text differs per
                // document, from a format error to a parser error, so the full expected message is
                // built from it.
                std::rethrow_exception(error.underlying());
            } catch (const std::exception& underlying) {
                inner = underlying.what();
            }
            EXPECT_FALSE(inner.empty());
            EXPECT_EQ(std::string(error.what()),
                      "Failed to initialize HuggingFace tokenizer: " + inner);
        }
    }
}

TEST_F(CtcTokenizerTests, TheDefaultFolderIsThe110MCacheFolderOfTheDataFolder) {
    const test::EnvironmentOverride dataHome("XDG_DATA_HOME", (root_ / "data").string());
    writeTokenizer(root_ / "data" / "Kestrune" / "Models" / "parakeet-ctc-110m-coreml",
                   tokenizerDocument.dump());

    EXPECT_EQ(CtcTokenizer::load()->encode("ab"), (Ids{9}));

    // A relative XDG_DATA_HOME is passed over, and the search falls back to .local/share under
    // HOME. The new override replaces the earlier absolute value for the rest of the test.
    const test::EnvironmentOverride home("HOME", root_.string());
    const test::EnvironmentOverride relative("XDG_DATA_HOME", "relative/data");
    writeTokenizer(root_ / ".local" / "share" / "Kestrune" / "Models" / "parakeet-ctc-110m-coreml",
                   tokenizerDocument.dump());
    EXPECT_EQ(CtcTokenizer::load()->encodeWithoutBoundary("ab"), (Ids{3}));
}

TEST_F(CtcTokenizerTests, WithoutADataFolderTheDefaultLoadFails) {
    // With neither variable set there is no base folder to search, which has its own error case,
    // distinct from a missing file.
    const test::EnvironmentOverride dataHome("XDG_DATA_HOME", std::nullopt);
    const test::EnvironmentOverride home("HOME", std::nullopt);
    try {
        CtcTokenizer::load();
        ADD_FAILURE() << "loaded";
    } catch (const CtcTokenizerError& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizerError::Case::applicationSupportNotFound);
        EXPECT_EQ(std::string(error.what()), "The data folder directory not found");
    }
}

} // namespace
} // namespace kestrune
