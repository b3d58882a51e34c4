/*
 * Checks how the model configuration is read from JSON, which sizes are derived from it and which
 * configurations are refused. fromJson accepts snake-case or field-name keys and reports bad text
 * as std::invalid_argument. Values that parse but cannot give usable array shapes are caught
 * later, when an LSEENDState is built, as an LSEENDError.
 */
#include "Kestrune/Diarizer/LS-EEND/LSEENDError.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDMetadata.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDState.h"
#include "LSEENDTestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {

// Leading and trailing underscores stay, and a key without inner underscores is returned
// unchanged. The first word keeps its case while later words get one capital and the rest in lower
// case, so FRAME_DURATION becomes FRAMEDuration.
TEST(LSEENDMetadataTests, SnakeCaseKeysBecomeFieldNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"enc_n_layers", "encNLayers"},      {"max_nspks", "maxNspks"},
        {"chunkSize", "chunkSize"},          {"_private_key_", "_privateKey_"},
        {"FRAME_DURATION", "FRAMEDuration"}, {"__", "__"},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(LSEENDMetadata::camelCaseKey(key), expected) << key;
    }
}

TEST(LSEENDMetadataTests, ReadsTheSnakeCaseConfigurationAndDerivesSizes) {
    const LSEENDMetadata metadata = test::lseendTestMetadata();
    EXPECT_EQ(metadata.chunkSize, 10);
    EXPECT_FLOAT_EQ(metadata.frameDurationSeconds, 0.1f);
    EXPECT_EQ(metadata.maxSpeakers, 4);
    EXPECT_EQ(metadata.maxNspks, 4);
    EXPECT_EQ(metadata.encNLayers, 1);
    EXPECT_EQ(metadata.convKernelSize, 3);
    EXPECT_EQ(metadata.melFrames(), 105);
    EXPECT_EQ(metadata.nFFT(), 512);
    EXPECT_EQ(metadata.headDim(), 4);
    // Written under the field names, it reads back the same.
    const std::string json = metadata.toJson();
    // Position 2 comes right after the opening brace and quote, so chunkSize is the first key and
    // is written in its camel-case form.
    EXPECT_EQ(json.find("chunkSize"), 2u);
    EXPECT_EQ(LSEENDMetadata::fromJson(json), metadata);
}

// A window that is already a power of two keeps its size: 512 stays 512, while 513 goes up to
// 1024.
TEST(LSEENDMetadataTests, TransformSizeIsTheNextPowerOfTwo) {
    LSEENDMetadata metadata;
    for (const auto& [window, expected] :
         {std::pair{400, 512}, std::pair{512, 512}, std::pair{1, 1}, std::pair{513, 1024}}) {
        metadata.winLength = window;
        EXPECT_EQ(metadata.nFFT(), expected) << window;
    }
}

TEST(LSEENDMetadataTests, RefusesBrokenConfigurations) {
    nlohmann::json valid = nlohmann::json::parse(test::LSEENDTestModels::config());
    nlohmann::json missing = valid;
    missing.erase("n_mels");
    nlohmann::json fractional = valid;
    fractional["chunk_size"] = 3.5;
    nlohmann::json text = valid;
    text["hop_length"] = "160";
    std::string overflowing = valid.dump();
    // Put in as text just after the opening brace, because 1e400 does not fit a double and a json
    // value could not hold it. The number is refused even though its key is not one the
    // configuration uses.
    overflowing.insert(1, R"("unused": 1e400, )");
    for (const std::string& bad : {std::string("not json"), std::string("[1, 2]"), missing.dump(),
                                   fractional.dump(), text.dump(), overflowing}) {
        EXPECT_THROW(LSEENDMetadata::fromJson(bad), std::invalid_argument) << bad;
    }
}

TEST(LSEENDMetadataTests, NestingIsReadToTheLimitAndRefusedBeyond) {
    // The configuration with one more key holding `arrays` arrays; the
    // top-level object is the first level.
    const auto nested = [](std::size_t arrays) {
        std::string text = test::LSEENDTestModels::config();
        text.insert(text.find('{') + 1,
                    "\"unused\": " + std::string(arrays, '[') + std::string(arrays, ']') + ", ");
        return text;
    };
    // One array fewer than the limit plus the top-level object makes exactly 256 levels, which are
    // still read. With 256 arrays there are 257 levels, and the message must be the same there as
    // for 60'000.
    EXPECT_EQ(LSEENDMetadata::fromJson(nested(LSEENDMetadata::maximumNesting - 1)),
              test::lseendTestMetadata());
    for (const std::size_t arrays :
         {std::size_t(LSEENDMetadata::maximumNesting), std::size_t(60'000)}) {
        try {
            LSEENDMetadata::fromJson(nested(arrays));
            ADD_FAILURE() << arrays << " arrays were read";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "LS-EEND configuration nests deeper than 256 levels")
                << arrays;
        }
    }
}

TEST(LSEENDMetadataTests, ZeroHeadsOrEmptySizesFailBeforeAnyArrayIsMade) {
    // The unary plus turns each lambda into a plain function pointer, which gives the list a
    // single element type. An nUnits of 1 is refused although it is positive, so the check covers
    // more than the sign of each field.
    for (const auto& change :
         {+[](LSEENDMetadata& m) { m.nHeads = 0; }, +[](LSEENDMetadata& m) { m.chunkSize = 0; },
          +[](LSEENDMetadata& m) { m.nMels = -1; }, +[](LSEENDMetadata& m) { m.convDelay = -1; },
          +[](LSEENDMetadata& m) {
              m.nUnits = 1;
          }}) {
        // A fresh valid configuration each time, so the one changed field is the sole cause of the
        // failure.
        LSEENDMetadata metadata = test::lseendTestMetadata();
        change(metadata);
        try {
            LSEENDState state(metadata);
            ADD_FAILURE() << "state made from " << metadata.toJson();
        } catch (const LSEENDError& error) {
            EXPECT_EQ(error.errorCase(), LSEENDError::Case::initializationFailed);
        }
    }
}

} // namespace
} // namespace kestrune
