/*
 * Checks how NemotronStreamingConfig is filled from a metadata.json and how it derives the chunk
 * length in samples. Two sets of defaults are in play: a default-constructed config has the
 * 224-frame chunk, while a file without the keys yields the 112-frame geometry spelled out in
 * fallbacks(). The parameterized cases give their expected config as a change on top of those
 * fallbacks, and metadataFile() puts the JSON text on disk for fromFile(). The other tests tell
 * the failures apart: malformed JSON, a top level that is no object, a missing file and a length
 * that overflows.
 */
#include "Kestrune/ASR/Parakeet/Streaming/NemotronStreamingConfig.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {
namespace nemotronStreamingConfigTests {

std::filesystem::path metadataFile(const std::string& text) {
    const std::filesystem::path folder = test::temporaryTestFolder("model");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "metadata.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path reaches the reader. Truncating matters when one test writes several
    // texts in a row under the same name.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
}

// The geometry read from a file without any of the keys.
NemotronStreamingConfig fallbacks() {
    NemotronStreamingConfig config;
    // The fields not set here keep their built-in values, so the total of 121 is these 112 frames
    // plus the built-in preEncodeCache of 9.
    config.chunkMelFrames = 112;
    config.chunkMs = 1120;
    config.totalMelFrames = 121;
    return config;
}

TEST(NemotronStreamingConfigTests, BuiltInGeometryIsTheLongChunk) {
    const NemotronStreamingConfig config;
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.melFeatures, 128);
    EXPECT_EQ(config.chunkMelFrames, 224);
    EXPECT_EQ(config.chunkMs, 2240);
    EXPECT_EQ(config.preEncodeCache, 9);
    EXPECT_EQ(config.totalMelFrames, 233);
    EXPECT_EQ(config.vocabSize, 1024);
    EXPECT_EQ(config.blankIdx, 1024);
    EXPECT_EQ(config.encoderDim, 1024);
    EXPECT_EQ(config.decoderHidden, 640);
    EXPECT_EQ(config.decoderLayers, 2);
    EXPECT_EQ(config.cacheChannelShape, (std::vector<std::int64_t>{1, 24, 70, 1024}));
    EXPECT_EQ(config.cacheTimeShape, (std::vector<std::int64_t>{1, 24, 1024, 8}));
    // 224 mel frames of 160 samples; at 16000 Hz that lasts the 2240 ms of chunkMs.
    EXPECT_EQ(config.chunkSamples(), 35840);
}

struct MetadataCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and made
    // of letters and digits.
    const char* name;
    const char* json;
    NemotronStreamingConfig expected;
};

// Takes a plain function pointer, so the lambdas in the case table cannot capture anything.
NemotronStreamingConfig with(void (*change)(NemotronStreamingConfig&)) {
    NemotronStreamingConfig config = fallbacks();
    change(config);
    return config;
}

class NemotronStreamingConfigReadTests : public testing::TestWithParam<MetadataCase> {};

TEST_P(NemotronStreamingConfigReadTests, ReadsEachKeyOnItsOwn) {
    const MetadataCase& testCase = GetParam();
    EXPECT_EQ(NemotronStreamingConfig::fromFile(metadataFile(testCase.json)), testCase.expected);
}

// A value of the wrong kind raises no error and leaves the fallback of its own field in place.
// 2240.0 counts as whole and 2240.5 does not; 9223372036854775808 is one more than a signed 64-bit
// integer can hold. Nothing is derived from another key: chunk_mel_frames of 224 leaves chunkMs at
// 1120 and totalMelFrames at 121.
INSTANTIATE_TEST_SUITE_P(
    Files, NemotronStreamingConfigReadTests,
    testing::Values(
        MetadataCase{"EmptyObject", "{}", fallbacks()},
        MetadataCase{"ChunkFramesAloneDerivesNothing", R"({"chunk_mel_frames": 224})",
                     with([](NemotronStreamingConfig& c) { c.chunkMelFrames = 224; })},
        MetadataCase{"TextIsNotANumber", R"({"chunk_ms": "2240"})", fallbacks()},
        MetadataCase{"WholeFloatIsAnInteger", R"({"chunk_ms": 2240.0})",
                     with([](NemotronStreamingConfig& c) { c.chunkMs = 2240; })},
        MetadataCase{"FractionIsNotAnInteger", R"({"chunk_ms": 2240.5})", fallbacks()},
        MetadataCase{"BooleanIsNotAnInteger", R"({"decoder_layers": true})", fallbacks()},
        MetadataCase{"TooLargeIsNotAnInteger", R"({"vocab_size": 9223372036854775808})",
                     fallbacks()},
        MetadataCase{"ShapeWithTextKeepsDefault", R"({"cache_time_shape": [1, 24, "x", 8]})",
                     fallbacks()},
        MetadataCase{"ShapeNotAnArrayKeepsDefault", R"({"cache_channel_shape": 5})", fallbacks()},
        MetadataCase{"ShapeTakenWhole", R"({"cache_time_shape": [2, 3.0], "x": [1]})",
                     with([](NemotronStreamingConfig& c) {
                         // Two numbers replace the four of the default, so the length of a shape
                         // is not checked; 3.0 is read as 3 and the unknown key "x" is ignored.
                         c.cacheTimeShape = {2, 3};
                     })},
        MetadataCase{"ShortChunkModel",
                     R"({"sample_rate": 16000, "mel_features": 80, "chunk_mel_frames": 56,
                         "chunk_ms": 560, "pre_encode_cache": 5, "total_mel_frames": 61,
                         "vocab_size": 32, "blank_idx": 32, "encoder_dim": 4,
                         "decoder_hidden": 3, "decoder_layers": 1,
                         "cache_channel_shape": [1, 2, 3, 4], "cache_time_shape": [1, 2, 4, 2],
                         "languages": {"en": 1}})",
                     with([](NemotronStreamingConfig& c) {
                         // sampleRate is not set because the file's 16000 equals the default, and
                         // "languages" has no counterpart in the config.
                         c.melFeatures = 80;
                         c.chunkMelFrames = 56;
                         c.chunkMs = 560;
                         c.preEncodeCache = 5;
                         c.totalMelFrames = 61;
                         c.vocabSize = 32;
                         c.blankIdx = 32;
                         c.encoderDim = 4;
                         c.decoderHidden = 3;
                         c.decoderLayers = 1;
                         c.cacheChannelShape = {1, 2, 3, 4};
                         c.cacheTimeShape = {1, 2, 4, 2};
                     })}),
    [](const testing::TestParamInfo<MetadataCase>& info) { return info.param.name; });

TEST(NemotronStreamingConfigTests, EmptyObjectGivesTheShortChunkLength) {
    // 112 fallback frames times 160 samples, half of the built-in 35840.
    EXPECT_EQ(NemotronStreamingConfig::fromFile(metadataFile("{}")).chunkSamples(), 17920);
}

TEST(NemotronStreamingConfigTests, TopLevelThatIsNoObjectIsAFormatError) {
    // These texts are valid JSON, so the parser accepts them and the error has to come from the
    // config's own check for an object.
    for (const char* json : {"[1, 2]", "42", R"("text")"}) {
        SCOPED_TRACE(json);
        try {
            NemotronStreamingConfig::fromFile(metadataFile(json));
            FAIL() << "no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
            EXPECT_STREQ(error.what(), "ASR processing failed: Invalid metadata.json format");
        }
    }
}

TEST(NemotronStreamingConfigTests, EmptyOrBrokenFileIsTheParserError) {
    EXPECT_THROW(NemotronStreamingConfig::fromFile(metadataFile("")), nlohmann::json::parse_error);
    EXPECT_THROW(NemotronStreamingConfig::fromFile(metadataFile("{\"chunk_ms\": ")),
                 nlohmann::json::parse_error);
    EXPECT_THROW(NemotronStreamingConfig::fromFile(metadataFile("{\"chunk_ms\": 1e400}")),
                 nlohmann::json::parse_error);
}

TEST(NemotronStreamingConfigTests, MissingFileIsAFileSystemError) {
    const std::filesystem::path missing = test::temporaryTestFolder("none") / "metadata.json";
    EXPECT_THROW(NemotronStreamingConfig::fromFile(missing), std::filesystem::filesystem_error);
}

TEST(NemotronStreamingConfigTests, ChunkLengthThatDoesNotFitIsRejected) {
    NemotronStreamingConfig config;
    // Dividing by 100 and multiplying by 160 samples per frame gives about 1.6 times the 64-bit
    // maximum, so the product must be caught before it wraps.
    config.chunkMelFrames = std::numeric_limits<std::int64_t>::max() / 100;
    EXPECT_THROW(config.chunkSamples(), std::overflow_error);
}

} // namespace nemotronStreamingConfigTests
} // namespace
} // namespace kestrune
