/*
 * Tests how custom vocabulary files become a context of terms and thresholds, and how terms and
 * configurations are written back to JSON. Two formats are read: plain text with one term per line
 * and optional aliases after a colon, and JSON, which can also carry weights, token ids and
 * thresholds. The file fixture writes a document and hands its path to the loader, a log sink
 * records warnings, and the last fixture serves CTC models from a local hub so that terms also
 * receive token ids.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyConfig.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Logging/LogLevel.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::RecordingLogSink;
using testing::ElementsAre;
using testing::IsEmpty;
using Aliases = std::optional<std::vector<std::string>>;
using Ids = std::vector<std::int64_t>;

// These are the values expected from a file that sets no thresholds; the text, JSON and CTC
// loaders have to agree on them.
void expectDefaults(const CustomVocabularyContext& context) {
    EXPECT_FLOAT_EQ(context.alpha(), 0.5f);
    EXPECT_FLOAT_EQ(context.minCtcScore(), -12.0f);
    EXPECT_FLOAT_EQ(context.minSimilarity(), 0.52f);
    EXPECT_FLOAT_EQ(context.minCombinedConfidence(), 0.54f);
    EXPECT_EQ(context.minTermLength(), 3);
}

class CustomVocabularyContextTests : public testing::Test {
protected:
    ~CustomVocabularyContextTests() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << content;
        return folder_ / name;
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("vocabulary");
};

TEST_F(CustomVocabularyContextTests, TextLinesGiveTermsWithAliasesAndWeightTen) {
    // A # starts a comment only at the front of a line, so "C# tips #1" stays whole. The first
    // colon parts the term from its aliases, which leaves a:b as one alias, and a line with
    // nothing before the colon gives no term.
    const CustomVocabularyContext context = CustomVocabularyContext::loadFromSimpleFormat(
        write("terms.txt", "# names\r\n"
                           "Hyperparameter: hyper parameter, hyper-param ,, \r\n"
                           "\n"
                           "   Kubernetes   \n"
                           "Dantrel:\n"
                           ": orphan alias\n"
                           "C# tips #1\n"
                           "ratio: a:b, c\u2028"
                           "Kubernetes\n"));

    // Empty aliases are dropped, and Dantrel with nothing after its colon has no alias list at all
    // rather than an empty one. The repeated Kubernetes stays, as the loader does not remove
    // duplicates. The line separator U+2028 ends a line just as a line feed does.
    const std::vector<CustomVocabularyTerm> expected{
        CustomVocabularyTerm("Hyperparameter", 10.0f, Aliases{{"hyper parameter", "hyper-param"}}),
        CustomVocabularyTerm("Kubernetes", 10.0f),
        CustomVocabularyTerm("Dantrel", 10.0f),
        CustomVocabularyTerm("C# tips #1", 10.0f),
        CustomVocabularyTerm("ratio", 10.0f, Aliases{{"a:b", "c"}}),
        CustomVocabularyTerm("Kubernetes", 10.0f),
    };
    EXPECT_EQ(context.terms(), expected);
    EXPECT_EQ(context.terms()[0].textLowercased(), "hyperparameter");
    expectDefaults(context);
}

TEST_F(CustomVocabularyContextTests, ACommentOnlyFileGivesNoTermsAndTheDefaults) {
    const auto logs = RecordingLogSink::install();
    // Blanks before the # do not turn a comment into a term, and a file without terms is a valid
    // vocabulary, not an error.
    const CustomVocabularyContext context = CustomVocabularyContext::loadFromSimpleFormat(
        write("comments.txt", "# first\n\n   # indented\n\t\n"));

    EXPECT_THAT(context.terms(), IsEmpty());
    expectDefaults(context);
    EXPECT_THAT(logs.sink().entries(), IsEmpty());
}

TEST_F(CustomVocabularyContextTests, TextTermsAreSanitisedSilently) {
    const auto logs = RecordingLogSink::install();
    const CustomVocabularyContext context = CustomVocabularyContext::loadFromSimpleFormat(
        write("odd.txt", "caf\u00E9\u200B\u00A0bar\nzero\u200Bwidth\n"));

    ASSERT_EQ(context.terms().size(), 2u);
    // The format character marks the text for cleaning: the no-break space
    // goes, the zero-width space stays.
    EXPECT_EQ(context.terms()[0].text(), "caf\u00E9\u200Bbar");
    // This text holds the same format character but nothing that cleaning removes, so it comes
    // through unchanged.
    EXPECT_EQ(context.terms()[1].text(), "zero\u200Bwidth");
    EXPECT_THAT(logs.sink().entries(), IsEmpty());
}

TEST_F(CustomVocabularyContextTests, ATextFileThatIsNotUtf8FailsToLoad) {
    // A lone E9 byte is Latin-1, not UTF-8. Undecodable content and a missing file raise different
    // exception types, so callers need to handle each.
    EXPECT_THROW(CustomVocabularyContext::loadFromSimpleFormat(write("latin1.txt", "caf\xE9\n")),
                 PlatformError);
    EXPECT_THROW(CustomVocabularyContext::loadFromSimpleFormat(folder_ / "missing.txt"),
                 std::filesystem::filesystem_error);
}

TEST_F(CustomVocabularyContextTests, JsonTermsKeepTheirFieldsAndTheFileThresholds) {
    const CustomVocabularyContext context = CustomVocabularyContext::load(write("v.json", R"({
        "alpha": 0.7,
        "terms": [
            {"text": "Dantrel", "weight": 2.5, "aliases": ["dan trel", "", "\t"],
             "tokenIds": [1, 2], "ctcTokenIds": [3], "unknown": true},
            {"text": "Kestrune", "aliases": []},
            {"text": "Velmora", "weight": null}
        ],
        "minCtcScore": -9,
        "minSimilarity": 0.6,
        "minCombinedConfidence": 0.7,
        "minTermLength": 4,
        "extra": "ignored"
    })"));

    // Blank aliases are dropped, an empty alias list becomes none, and a null weight reads as
    // absent. Unknown keys, in a term or at the top, are ignored.
    const std::vector<CustomVocabularyTerm> expected{
        CustomVocabularyTerm("Dantrel", 2.5f, Aliases{{"dan trel"}}, Ids{1, 2}, Ids{3}),
        CustomVocabularyTerm("Kestrune"),
        CustomVocabularyTerm("Velmora"),
    };
    EXPECT_EQ(context.terms(), expected);
    EXPECT_FLOAT_EQ(context.alpha(), 0.7f);
    EXPECT_FLOAT_EQ(context.minCtcScore(), -9.0f);
    EXPECT_FLOAT_EQ(context.minSimilarity(), 0.6f);
    EXPECT_FLOAT_EQ(context.minCombinedConfidence(), 0.7f);
    EXPECT_EQ(context.minTermLength(), 4);

    expectDefaults(CustomVocabularyContext::load(write("bare.json", R"({"terms": []})")));
}

TEST_F(CustomVocabularyContextTests, JsonTermWarningsAreLoggedAndEmptyTermsDropped) {
    const auto logs = RecordingLogSink::install();
    const CustomVocabularyContext context = CustomVocabularyContext::load(write(
        "w.json",
        R"({"terms": [{"text": "caf\u00e9"}, {"text": "\t"}, {"text": "R2-D2!"}, {"text": "O'Neil"}]})"));

    ASSERT_EQ(context.terms().size(), 3u);
    EXPECT_EQ(context.terms()[0].text(), "caf\u00E9");
    EXPECT_EQ(context.terms()[1].text(), "R2-D2!");
    EXPECT_EQ(context.terms()[2].text(), "O'Neil");
    // Findings on one term share one message, joined by commas. The tab term is reported twice,
    // first for its control character and then when it is dropped; the apostrophe in O'Neil raises
    // nothing.
    EXPECT_THAT(logs.sink().messages("CustomVocabulary"),
                ElementsAre("Term 'caf\u00E9': contains diacritics - consider adding ASCII alias",
                            "Term '\t': contains control characters",
                            "Term '\t' is empty after sanitization, skipping",
                            "Term 'R2-D2!': contains numbers, contains unusual characters"));
    for (const auto& entry : logs.sink().entries()) {
        if (entry.category == "CustomVocabulary") {
            EXPECT_EQ(entry.level, LogLevel::warning);
        }
    }
}

TEST_F(CustomVocabularyContextTests, JsonOfAnotherShapeFailsToLoad) {
    // A wrong type in a single term fails the whole load instead of skipping that term. The last
    // text has a raw E9 byte, which the parser refuses as invalid UTF-8.
    for (const std::string& document :
         {std::string(R"({"alpha": 0.5})"), std::string(R"({"terms": [{"weight": 1}]})"),
          std::string(R"({"terms": [{"text": 5}]})"),
          std::string(R"({"terms": [{"text": "a", "aliases": "b"}]})"),
          std::string(R"({"terms": [{"text": "a", "tokenIds": [1.5]}]})"),
          std::string(R"({"terms": [], "minTermLength": "3"})"), std::string("[]"),
          std::string("{"), std::string("{\"terms\": [{\"text\": \"caf\xE9\"}]}")}) {
        SCOPED_TRACE(document);
        EXPECT_THROW(CustomVocabularyContext::load(write("bad.json", document)),
                     nlohmann::json::exception);
    }
}

TEST(CustomVocabularyTermTests, JsonWritesPresentKeysInOrderAndRecomputesTheLowerCase) {
    const CustomVocabularyTerm bare("\u00C9COLE");
    EXPECT_EQ(bare.toJson().dump(), R"({"text":"ÉCOLE"})");
    EXPECT_EQ(CustomVocabularyTerm::fromJson(nlohmann::json::parse(bare.toJson().dump())), bare);
    EXPECT_EQ(bare.textLowercased(), "\u00E9cole");

    const CustomVocabularyTerm full("Ab", 0.1f, Aliases{{"a b"}}, Ids{4}, Ids{5, 6});
    // The float has to come out as 0.1, not as its double expansion 0.10000000149, and the keys in
    // field order, not in the sorted order of a plain nlohmann::json object.
    EXPECT_EQ(full.toJson().dump(),
              R"({"text":"Ab","weight":0.1,"aliases":["a b"],"tokenIds":[4],"ctcTokenIds":[5,6]})");
    EXPECT_EQ(CustomVocabularyTerm::fromJson(nlohmann::json::parse(full.toJson().dump())), full);
}

TEST(CustomVocabularyConfigTests, JsonWritesTheDocumentKeysInOrder) {
    CustomVocabularyConfig config;
    config.terms = {CustomVocabularyTerm("Ab")};
    // Keys appear in the document's order, not in the order set here, and the unset thresholds are
    // left out instead of written as null.
    config.minTermLength = 2;
    config.alpha = 0.25f;
    EXPECT_EQ(config.toJson().dump(),
              R"({"alpha":0.25,"terms":[{"text":"Ab"}],"minTermLength":2})");
    EXPECT_EQ(CustomVocabularyConfig::fromJson(nlohmann::json::parse(config.toJson().dump())),
              config);
}

// The CTC repositories on the loopback hub, with a tokenizer that knows the
// letters a and b and the boundary.
class CustomVocabularyCtcTokensTests : public test::ParakeetModelHubTest {
protected:
    ~CustomVocabularyCtcTokensTests() override { std::filesystem::remove_all(vocabularyFile_); }

    const std::filesystem::path vocabularyFile_ = test::temporaryTestFolder("terms.txt");
};

TEST_F(CustomVocabularyCtcTokensTests, TermsGetTheTokenIdsOfTheirTextWithTheBoundary) {
    // vocab.json and tokenizer.json hold different tables, so the test can tell which one supplies
    // the models' vocabulary and which one the token ids.
    serve(Repo::parakeetCtc110m, {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"},
          {{"vocab.json", R"({"0": "a"})"},
           {"tokenizer.json",
            R"({"model": {"type": "BPE", "vocab": {"a": 0, "b": 1, "\u2581": 2, "\u2581a": 3},
                "merges": ["\u2581 a"]}})"}});
    writeFile(vocabularyFile_, "Ab: aa\nba\n");

    const CustomVocabularyContext::WithCtcModels loaded =
        CustomVocabularyContext::loadWithCtcTokens(vocabularyFile_.string(),
                                                   CtcModelVariant::ctc110m);

    // Ab is lowercased and given a boundary, which merges with a to id 3, and b follows as 1. In
    // ba the b stands between boundary and a, so the boundary stays 2. The ids go into the second
    // id list, the CTC one, and the alias gets none.
    const std::vector<CustomVocabularyTerm> expected{
        CustomVocabularyTerm("Ab", 10.0f, Aliases{{"aa"}}, std::nullopt, Ids{3, 1}),
        CustomVocabularyTerm("ba", 10.0f, std::nullopt, std::nullopt, Ids{2, 1, 0}),
    };
    EXPECT_EQ(loaded.vocab.terms(), expected);
    expectDefaults(loaded.vocab);
    EXPECT_EQ(loaded.models.variant, CtcModelVariant::ctc110m);
    EXPECT_EQ(loaded.models.vocabulary, (ParakeetVocabulary{{0, "a"}}));
}

} // namespace
} // namespace kestrune
