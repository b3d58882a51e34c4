/*
 * Loads the offline model set through a test hub and checks what ends up on disk, in the models'
 * configurations, in the log and in the decoded psi parameters. Tests either serve files from the
 * hub, so that load() has to download them, or place them directly in the models folder. Since
 * load() picks up what it finds there, tests that load several times empty the folder before each
 * round. Failures are sorted by type: unusable parameters, text that is not JSON, and a model that
 * cannot be fetched offline.
 */
#include "Diarizer/Offline/OfflineDiarizerModelHubTest.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerModels.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kestrune::test {
namespace {

using testing::ElementsAre;

class OfflineDiarizerModelsTests : public OfflineDiarizerModelHubTest {
protected:
    // The load's OfflineDiarizationError.
    OfflineDiarizationError loadError() const {
        // Only this error type is caught, so any other exception reaches the test unchanged. A
        // load that succeeds ends in the logic_error below, which stops the test before it can
        // compare an error that never came.
        try {
            OfflineDiarizerModels::load(models_);
        } catch (const OfflineDiarizationError& error) {
            return error;
        }
        throw std::logic_error("no OfflineDiarizationError");
    }
};

TEST_F(OfflineDiarizerModelsTests, DownloadsTheOfflineSetAndPrefersTheParametersBesideIt) {
    const auto log = RecordingLogSink::install();
    serve(psiDocument(base64(floatBytes(std::vector<float>(128, 0.25f)))));
    // The hub serves 128 values of 0.25, while this file directly in the models folder holds two
    // others. Reading back 1.5 and -2 therefore shows which source wins.
    writeFile(models_ / psiFile, psiDocument(base64(floatBytes({1.5f, -2.0f}))));

    ml::MLModelConfiguration configuration;
    // Deliberately differs from the units expected below: three models have to report all and the
    // filter bank cpuOnly, whatever the caller asks for here.
    configuration.computeUnits = ml::MLComputeUnits::cpuAndGPU;
    const OfflineDiarizerModels set = OfflineDiarizerModels::load(models_, configuration);

    EXPECT_THAT(set.pldaPsi, ElementsAre(1.5, -2.0));
    for (const std::string& model : modelNames()) {
        EXPECT_TRUE(std::filesystem::exists(repositoryFolder() / model / testModelFileName))
            << model;
    }
    // The hub's copy is still downloaded into the repository folder, although the values came from
    // the other file.
    EXPECT_TRUE(std::filesystem::exists(repositoryFolder() / psiFile));
    EXPECT_EQ(set.segmentationModel.configuration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_EQ(set.embeddingModel.configuration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_EQ(set.pldaRhoModel.configuration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_EQ(set.fbankModel.configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    EXPECT_GT(set.compilationDuration, 0.0);
    EXPECT_NE(set.pldaRhoModel.modelDescription().output("rho"), nullptr);

    const std::vector<std::string> messages = log.sink().messages("OfflineDiarizerModels");
    // Has to be an ASSERT, because messages[1] is read below and would be out of range if the
    // ready line were missing.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Loading offline diarization models from " + models_.string());
    EXPECT_THAT(
        messages[1],
        testing::MatchesRegex(R"(Offline diarization models ready \(compile: [0-9]+\.[0-9]{3}s, )"
                              R"(computeUnits: segmentation/embedding/plda=\.all, )"
                              R"(fbank=\.cpuOnly\))"));
}

TEST_F(OfflineDiarizerModelsTests, WithoutADirectoryUsesThePackageModelsRoot) {
    EXPECT_EQ(OfflineDiarizerModels::defaultModelsDirectory(),
              ml::MLModelConfigurationUtils::defaultModelsDirectory());
    serve(psiDocument(base64(floatBytes({3.0f}))));
    const OfflineDiarizerModels set = OfflineDiarizerModels::load();
    EXPECT_THAT(set.pldaPsi, ElementsAre(3.0));
    // The default folder resolves to a place below the fixture's root_, so a load without
    // arguments writes inside the test's own directory.
    EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "Kestrune" / "Models" /
                                        "speaker-diarization" / psiFile));
}

TEST_F(OfflineDiarizerModelsTests, DecodesPsiFromItsBase64Bytes) {
    const std::vector<float> values = {0.5f, -1.25f, 3.0e-8f, 1024.0f};
    std::string wrapped = base64(floatBytes(values));
    // The later position goes first, so that inserting at 4 does not shift it. Both breaks fall
    // between groups of four characters, and decoding has to skip them.
    wrapped.insert(8, "\n");
    wrapped.insert(4, "\r\n ");
    // Expected values are floats widened to double, hence double(3.0e-8f), which is not the same
    // number as the double 3.0e-8. In the last row six bytes hold one float of four bytes, and the
    // two left over are ignored.
    const std::vector<std::pair<std::string, std::vector<double>>> cases = {
        {base64(floatBytes(values)), {0.5, -1.25, double(3.0e-8f), 1024.0}},
        {wrapped, {0.5, -1.25, double(3.0e-8f), 1024.0}},
        {base64(floatBytes({2.5f}) + "xy"), {2.5}},
    };
    for (const auto& [text, expected] : cases) {
        // Starting from an empty folder keeps the files of the previous row from being read again.
        std::filesystem::remove_all(models_);
        place(psiDocument(text), modelNames());
        EXPECT_EQ(OfflineDiarizerModels::load(models_).pldaPsi, expected) << text;
    }
    std::filesystem::remove_all(models_);
    place(psiDocument(base64(floatBytes(std::vector<float>(128, -0.5f)))), modelNames());
    EXPECT_EQ(OfflineDiarizerModels::load(models_).pldaPsi, std::vector<double>(128, -0.5));
}

TEST_F(OfflineDiarizerModelsTests, RejectsUnusableParameterFiles) {
    const std::string undecodable = "Failed to decode PLDA psi parameters";
    // Two outcomes are told apart. Three bytes or none decode without error but hold no complete
    // float, so the tensor is empty. A number in place of text, text of three characters, a
    // missing psi entry or the wrong JSON structure cannot be decoded at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {psiDocument(base64("abc")), "PLDA psi tensor is empty"},
        {psiDocument(""), "PLDA psi tensor is empty"},
        {psiDocument(42), undecodable},
        {psiDocument("AAA"), undecodable},
        {R"({"tensors": {"mu": {"data_base64": "AAAAAA=="}}})", undecodable},
        {R"({"tensors": [1, 2]})", undecodable},
        {"[]", undecodable},
    };
    for (const auto& [document, message] : cases) {
        std::filesystem::remove_all(models_);
        place(document, modelNames());
        const OfflineDiarizationError error = loadError();
        EXPECT_EQ(error.errorCase(), OfflineDiarizationError::Case::processingFailed) << document;
        EXPECT_EQ(error.message(), message) << document;
    }
}

TEST_F(OfflineDiarizerModelsTests, ParameterFileThatIsNotJsonFailsWithTheParserError) {
    // The second text follows JSON grammar, but -1e400 is beyond the range of a double. Both have
    // to surface as the parser's own exception and not as processingFailed.
    for (const char* text : {"psi = 1", R"({"tensors": {"psi": {"scale": -1e400}}})"}) {
        std::filesystem::remove_all(models_);
        place(text, modelNames());
        EXPECT_THROW(OfflineDiarizerModels::load(models_), nlohmann::json::parse_error) << text;
    }
}

TEST_F(OfflineDiarizerModelsTests, MissingEmbeddingFailsBeforeTheFilterBankIsLoaded) {
    const auto log = RecordingLogSink::install();
    // With downloads disabled, the one model left out below cannot be fetched, so the load has to
    // fail without sending the hub a request.
    DownloadUtils::enforceOffline = true;
    place(psiDocument(base64(floatBytes({1.0f}))),
          {"Segmentation.mlmodelc", "FBank.mlmodelc", "PldaRho.mlmodelc"});
    EXPECT_THROW(OfflineDiarizerModels::load(models_), OfflineError);
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_EQ(log.sink().messages("OfflineDiarizerModels").size(), 1u); // no ready line
}

} // namespace
} // namespace kestrune::test
