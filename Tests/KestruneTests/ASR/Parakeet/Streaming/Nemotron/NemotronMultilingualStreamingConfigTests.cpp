#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualStreamingConfig.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using Config = NemotronMultilingualStreamingConfig;
using Shape = std::vector<std::int64_t>;

std::filesystem::path metadataFile(const std::string& text) {
    const std::filesystem::path folder = test::temporaryTestFolder("metadata");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "metadata.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
}

Config read(const std::string& text) {
    return Config::fromFile(metadataFile(text));
}

TEST(NemotronMultilingualStreamingConfigTests, AnEmptyObjectReadsAsTheBuiltInValues) {
    const Config config = read("{}");
    EXPECT_EQ(config, Config());
    EXPECT_EQ(config.chunkMelFrames, 112);
    EXPECT_EQ(config.chunkMs, 1120);
    EXPECT_EQ(config.preEncodeCache, 9);
    EXPECT_EQ(config.totalMelFrames, 121);
    EXPECT_EQ(config.vocabSize, 13087);
    EXPECT_EQ(config.blankIdx, 13087);
    EXPECT_EQ(config.cacheChannelShape, (Shape{1, 24, 56, 1024}));
    EXPECT_EQ(config.numPrompts, 128);
    EXPECT_EQ(config.defaultPromptId, 101);
    EXPECT_EQ(config.promptDictionary, (decltype(config.promptDictionary){{"auto", 101}}));
    EXPECT_TRUE(config.langTagTokenIds.empty());
    EXPECT_EQ(config.chunkSamples(), 17920);
}

TEST(NemotronMultilingualStreamingConfigTests, FallbacksDeriveFromOtherKeys) {
    struct Case {
        const char* name;
        const char* json;
        std::int64_t chunkMs;
        std::int64_t totalMelFrames;
        std::int64_t blankIdx;
    };
    const Case cases[] = {
        {"chunk frames give the chunk length and window", R"({"chunk_mel_frames": 56})", 560, 65,
         13087},
        {"the window adds the stock cache whatever the file's is",
         R"({"chunk_mel_frames": 56, "pre_encode_cache": 4})", 560, 65, 13087},
        {"stated values win over derived ones",
         R"({"chunk_mel_frames": 56, "chunk_ms": 600, "total_mel_frames": 70})", 600, 70, 13087},
        {"a mistyped chunk length derives from the built-in frames",
         R"({"chunk_mel_frames": "56"})", 1120, 121, 13087},
        {"a mistyped chunk_ms derives from the frames read",
         R"({"chunk_mel_frames": 28, "chunk_ms": 1.5})", 280, 37, 13087},
        {"the blank follows the vocabulary", R"({"vocab_size": 4000})", 1120, 121, 4000},
        {"a stated blank wins", R"({"vocab_size": 4000, "blank_idx": 0})", 1120, 121, 0},
        {"a mistyped blank follows the vocabulary", R"({"vocab_size": 4000, "blank_idx": null})",
         1120, 121, 4000},
        {"a mistyped vocabulary leaves the built-in blank", R"({"vocab_size": "4000"})", 1120, 121,
         13087},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Config config = read(testCase.json);
        EXPECT_EQ(config.chunkMs, testCase.chunkMs);
        EXPECT_EQ(config.totalMelFrames, testCase.totalMelFrames);
        EXPECT_EQ(config.blankIdx, testCase.blankIdx);
    }
}

TEST(NemotronMultilingualStreamingConfigTests, CollectionsAreTakenWholeOrNotAtAll) {
    const Config full = read(R"({"cache_channel_shape": [1, 2, 3, 4.0],
        "cache_time_shape": [1, "2"], "num_prompts": 4, "default_prompt_id": 3,
        "prompt_dictionary": {"de": 1, "en-US": 2.0}, "lang_tag_token_ids": [7, 7, 9],
        "unknown": true})");
    EXPECT_EQ(full.cacheChannelShape, (Shape{1, 2, 3, 4}));
    EXPECT_EQ(full.cacheTimeShape, (Shape{1, 24, 1024, 8}));
    EXPECT_EQ(full.numPrompts, 4);
    EXPECT_EQ(full.defaultPromptId, 3);
    EXPECT_EQ(full.promptDictionary, (decltype(full.promptDictionary){{"de", 1}, {"en-US", 2}}));
    EXPECT_EQ(full.langTagTokenIds, (std::set<std::int64_t>{7, 9}));

    const Config partial = read(R"({"prompt_dictionary": {"de": 1, "fr": "2"},
        "lang_tag_token_ids": [7, "8"]})");
    EXPECT_EQ(partial.promptDictionary, (decltype(partial.promptDictionary){{"auto", 101}}));
    EXPECT_TRUE(partial.langTagTokenIds.empty());

    const Config empty = read(R"({"prompt_dictionary": {}, "lang_tag_token_ids": {"7": 7}})");
    EXPECT_TRUE(empty.promptDictionary.empty());
    EXPECT_TRUE(empty.langTagTokenIds.empty());
}

TEST(NemotronMultilingualStreamingConfigTests, UnusableFilesAreRefused) {
    try {
        read("[1, 2]");
        FAIL() << "an array was read";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_STREQ(error.what(),
                     "ASR processing failed: Invalid multilingual metadata.json format");
    }
    EXPECT_THROW(read(""), nlohmann::json::parse_error);
    EXPECT_THROW(Config::fromFile(test::temporaryTestFolder("none") / "metadata.json"),
                 std::filesystem::filesystem_error);
}

TEST(NemotronMultilingualStreamingConfigTests, ValuesBeyondTheRecognizersRangeAreRefused) {
    const char* cases[] = {
        // chunk_ms would be chunk_mel_frames × 10.
        R"({"chunk_mel_frames": 922337203685477581})",
        // total_mel_frames would be chunk_mel_frames + 9.
        R"({"chunk_mel_frames": 9223372036854775800, "chunk_ms": 1})",
        R"({"blank_idx": 2147483648})",
        R"({"vocab_size": -2147483649})",
        R"({"default_prompt_id": 4294967296})",
        R"({"prompt_dictionary": {"de": 2147483648}})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        try {
            read(json);
            ADD_FAILURE() << "read";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        }
    }
    // The largest values that fit are read.
    const Config edge = read(R"({"chunk_mel_frames": 922337203685477580,
        "total_mel_frames": 1, "blank_idx": 2147483647, "default_prompt_id": -2147483648})");
    EXPECT_EQ(edge.chunkMs, 9223372036854775800);
    EXPECT_EQ(edge.blankIdx, 2147483647);
    EXPECT_THROW(edge.chunkSamples(), std::overflow_error);
}

TEST(NemotronMultilingualStreamingConfigTests, LanguageCodesFindTheirPrompt) {
    Config config;
    config.promptDictionary = {{"en-US", 5}, {"de", 3}, {"auto", 101}};
    struct Case {
        std::optional<std::string> code;
        std::int64_t prompt;
    };
    const Case cases[] = {
        {std::nullopt, 101}, {"", 101},     {"en-US", 5}, {"en_us", 5}, {"EN-us", 5},
        {"en", 101},         {"de-AT", 3},  {"de_", 3},   {"-de", 3},   {"DE", 3},
        {"fr", 101},         {"auto", 101}, {"-", 101},   {"_", 101},   {"en-us-x", 101},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.code.value_or("(none)"));
        EXPECT_EQ(config.promptId(testCase.code), testCase.prompt);
    }
}

TEST(NemotronMultilingualStreamingConfigTests, CodesSplitOnceAndMapCaseFully) {
    Config config;
    config.defaultPromptId = 7;
    config.promptDictionary = {{"zh-HANT-TW", 1}};
    EXPECT_EQ(config.promptId("zh-Hant-TW"), 1);
    config.promptDictionary = {{"zh", 2}};
    EXPECT_EQ(config.promptId("zh-Hant-TW"), 2);
    config.promptDictionary = {{"zh-Hant", 3}};
    EXPECT_EQ(config.promptId("zh-Hant-TW"), 7);
    // Full case mapping: ß upper-cases to SS, İ lower-cases to i and a dot.
    config.promptDictionary = {{"de-SS", 4}, {"i\u0307", 5}};
    EXPECT_EQ(config.promptId("de-\u00df"), 4);
    EXPECT_EQ(config.promptId("\u0130"), 5);
    config.promptDictionary.clear();
    EXPECT_EQ(config.promptId("de"), 7);
}

} // namespace
} // namespace kestrune
