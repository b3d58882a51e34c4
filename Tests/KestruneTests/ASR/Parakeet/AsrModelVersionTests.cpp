/*
 * Pins the fixed facts of the model versions as literals: repository and folder names, file names,
 * token and layer numbers, default folders, error texts and configurations. The version functions
 * are called directly, with a table row or a short loop standing for each version, so a changed
 * name or number shows up as a mismatch here. File names matter most, because the required set
 * built from them must agree with what the single-name functions return. Tests that depend on the
 * environment override the variable first and then ask for the result.
 */
#include "Kestrune/ASR/Parakeet/AsrModelVersion.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Support/EnvironmentOverride.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Each row holds the full expectation for one version, written out by hand and not derived from
// the functions under test. A new version needs its own row, since the loop covers the listed rows
// alone.
TEST(AsrModelVersion, ConstantsRepositoriesAndFilesPerVersion) {
    struct Case {
        AsrModelVersion version;
        std::string_view repositoryName;
        std::string_view folder;
        int blankId;
        int decoderLayers;
        int encoderHiddenSize;
        bool fused;
        // Empty for a version whose encoder is fused into another model: there is then no encoder
        // file to name, and encoderFileName must return nullopt too.
        std::optional<std::string_view> encoder;
        std::string_view decoder;
        std::string_view joint;
        std::string_view vocabulary;
        std::optional<std::string_view> variant;
    };
    const Case cases[] = {
        {AsrModelVersion::v2, "parakeet-tdt-0.6b-v2-coreml", "parakeet-tdt-0.6b-v2", 1024, 2, 1024,
         false, "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc",
         "parakeet_vocab.json", std::nullopt},
        {AsrModelVersion::v3, "parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3", 8192, 2, 1024,
         false, "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc",
         "parakeet_vocab.json", "int8"},
        {AsrModelVersion::tdtCtc110m, "parakeet-tdt-ctc-110m-coreml", "parakeet-tdt-ctc-110m", 1024,
         1, 512, true, std::nullopt, "Decoder.mlmodelc", "JointDecision.mlmodelc",
         "parakeet_vocab.json", std::nullopt},
        {AsrModelVersion::tdtJa, "parakeet-0.6b-ja-coreml", "parakeet-ja", 3072, 2, 1024, false,
         "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc", "vocab.json",
         std::nullopt},
    };
    for (const Case& entry : cases) {
        const ParakeetEncoderPrecision int8 = ParakeetEncoderPrecision::int8;
        // All rows run through the same assertions, so the folder name in the trace tells which
        // version failed.
        SCOPED_TRACE(entry.folder);
        EXPECT_EQ(name(repository(entry.version)), entry.repositoryName);
        EXPECT_EQ(folderName(repository(entry.version)), entry.folder);
        EXPECT_EQ(blankId(entry.version), entry.blankId);
        EXPECT_EQ(decoderLayers(entry.version), entry.decoderLayers);
        EXPECT_EQ(encoderHiddenSize(entry.version), entry.encoderHiddenSize);
        EXPECT_EQ(hasFusedEncoder(entry.version), entry.fused);
        // The split front end is the exact opposite of the fused encoder; no version may report
        // both or neither.
        EXPECT_EQ(usesSplitFrontend(entry.version), !entry.fused);
        EXPECT_EQ(preprocessorFileName(entry.version), "Preprocessor.mlmodelc");
        EXPECT_EQ(encoderFileName(entry.version, int8), entry.encoder);
        EXPECT_EQ(decoderFileName(entry.version), entry.decoder);
        EXPECT_EQ(jointFileName(entry.version), entry.joint);
        EXPECT_EQ(vocabularyFileName(entry.version), entry.vocabulary);
        EXPECT_EQ(repositoryVariant(entry.version, int8), entry.variant);

        // The required set is rebuilt from the row, so it cannot drift from the single names
        // checked above. For tdtCtc110m it stays at three names; the other rows add their encoder
        // and reach four.
        ModelNameSet expected{"Preprocessor.mlmodelc", std::string(entry.decoder),
                              std::string(entry.joint)};
        if (entry.encoder) {
            expected.insert(std::string(*entry.encoder));
        }
        EXPECT_EQ(requiredModelNames(entry.version, int8), expected);
    }
}

TEST(AsrModelVersion, TheFourBitEncoderChangesOnlyTheV3EncoderAndVariant) {
    const ParakeetEncoderPrecision int4 = ParakeetEncoderPrecision::int4;
    EXPECT_EQ(encoderFileName(AsrModelVersion::v3, int4), "EncoderInt4.mlmodelc");
    EXPECT_EQ(repositoryVariant(AsrModelVersion::v3, int4), "int4");
    EXPECT_EQ(requiredModelNames(AsrModelVersion::v3, int4),
              makeModelNameSet({"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc",
                                "JointDecisionv3.mlmodelc"}));
    // The other versions accept int4 without an error but ignore it: they give the same encoder
    // name as for int8, or nullopt for the fused one, and no variant.
    for (const AsrModelVersion version :
         {AsrModelVersion::v2, AsrModelVersion::tdtCtc110m, AsrModelVersion::tdtJa}) {
        EXPECT_EQ(encoderFileName(version, int4),
                  encoderFileName(version, ParakeetEncoderPrecision::int8));
        EXPECT_EQ(repositoryVariant(version, int4), std::nullopt);
    }
}

TEST(AsrModels, DefaultFoldersLieInTheUsersModelsFolder) {
    // Fixes the data root before the first path is asked for, so the expected paths do not depend
    // on the account that runs the test.
    const test::EnvironmentOverride dataHome("XDG_DATA_HOME", "/home/someone/.data");
    EXPECT_EQ(AsrModels::defaultCacheDirectory(AsrModelVersion::v3),
              "/home/someone/.data/Kestrune/Models/parakeet-tdt-0.6b-v3");
    EXPECT_EQ(AsrModels::defaultCacheDirectory(AsrModelVersion::tdtJa),
              "/home/someone/.data/Kestrune/Models/parakeet-ja");
    // Called without a version, the helper gives the names with the plain joint,
    // JointDecision.mlmodelc, and not the JointDecisionv3.mlmodelc that v3 needs. Callers that
    // handle v3 must pass the version.
    EXPECT_EQ(AsrModels::requiredModelNames(),
              makeModelNameSet({"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                "JointDecision.mlmodelc"}));
}

TEST(AsrModelsError, Descriptions) {
    // The pointer from what() belongs to a temporary error, which lives until the end of the full
    // expression; keeping the pointer for a later statement would leave it dangling.
    EXPECT_STREQ(
        AsrModelsError::modelNotFound("parakeet_vocab.json", "/models/v3/parakeet_vocab.json")
            .what(),
        "ASR model 'parakeet_vocab.json' not found at: /models/v3/parakeet_vocab.json");
    EXPECT_STREQ(AsrModelsError::downloadFailed("offline").what(),
                 "Failed to download ASR models: offline");
    EXPECT_STREQ(AsrModelsError::loadingFailed("Failed to load decoder model").what(),
                 "Failed to load ASR models: Failed to load decoder model");
    EXPECT_STREQ(AsrModelsError::modelCompilationFailed("bad bundle").what(),
                 "Failed to compile ASR models: bad bundle. Try deleting the models and "
                 "re-downloading.");
}

TEST(AsrModels, ConfigurationHelpers) {
    const ml::MLModelConfiguration standard = AsrModels::defaultConfiguration();
    EXPECT_EQ(standard.computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(standard.allowLowPrecisionAccumulationOnGPU);
    {
        // The blocks keep the two CI overrides apart, so each configuration is read under its own
        // setting.
        const test::EnvironmentOverride ci("CI", "");
        const ml::MLModelConfiguration optimized = AsrModels::optimizedConfiguration(false);
        EXPECT_EQ(optimized.computeUnits, ml::MLComputeUnits::cpuOnly);
        EXPECT_FALSE(optimized.allowLowPrecisionAccumulationOnGPU);
    }
    {
        // Here CI is given no value, so the result is the same on a build machine that defines the
        // variable itself.
        const test::EnvironmentOverride ci("CI", std::nullopt);
        const ml::MLModelConfiguration optimized = AsrModels::optimizedConfiguration(true);
        EXPECT_EQ(optimized.computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
        EXPECT_TRUE(optimized.allowLowPrecisionAccumulationOnGPU);
    }
    EXPECT_TRUE(AsrModels::optimizedPredictionOptions().outputBackings.empty());
}

} // namespace
} // namespace kestrune
