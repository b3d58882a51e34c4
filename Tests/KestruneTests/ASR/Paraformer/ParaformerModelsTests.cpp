/*
 * Checks how the Paraformer model set is found, downloaded and loaded, against a hub on the
 * loopback interface. The fixture serves one repository with both precisions, and the tests that
 * need local files write them into the model folder before they call the code. The outcome is read
 * back from the hub's request log, the files on disk and the messages logged under
 * "ParaformerModels". A log sink has to be installed before the call whose messages are checked.
 * The last test needs no fixture and pins the precision names and the file names chosen for them.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Paraformer/ParaformerManager.h"
#include "Kestrune/ASR/Paraformer/ParaformerModels.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Together with vocab.json these four count as a present fp16 set. The int8 set takes a different
// encoder and decoder, so the same folder is incomplete for int8.
const std::vector<std::string> fp16Models{
    "ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc", "ParaformerCifAlphas.mlmodelc",
    "ParaformerDecoder.mlmodelc"};

// The Paraformer repository on the loopback hub under its real name, with
// both precisions.
class ParaformerModelsTests : public test::ParakeetModelHubTest {
protected:
    ParaformerModelsTests() {
        // The three vocabulary entries are checked again after a download, as a size of 3 and as
        // "vocab: 3" in the log.
        serve(Repo::paraformerLargeZh,
              {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc",
               "ParaformerEncoder_int8.mlmodelc", "ParaformerCifAlphas.mlmodelc",
               "ParaformerDecoder.mlmodelc", "ParaformerDecoder_int8.mlmodelc"},
              {{"vocab.json", vocabularyList(3)}});
    }

    // A model is a folder of files, so the requests for its model.pt are counted as the requests
    // for the model. A result of 1 means it was fetched once and not again.
    std::size_t modelRequests(const std::string& model) const {
        return fileRequests(Repo::paraformerLargeZh, model + "/model.pt");
    }

    // Has to be the path that modelFolder() returns, since files placed anywhere else would not be
    // found as a present set. The initializer may use root_ because the base class is constructed
    // first.
    const std::filesystem::path folder_ =
        root_ / "data" / "Kestrune" / "Models" / "paraformer-large-zh";
};

TEST_F(ParaformerModelsTests, APresentSetMakesNoRequest) {
    place(folder_, fp16Models, {{"vocab.json", vocabularyList(3)}});
    const auto logs = test::RecordingLogSink::install();

    EXPECT_EQ(ParaformerModels::modelFolder(), folder_);
    EXPECT_EQ(ParaformerModels::download(ParaformerPrecision::fp16, false, {}), folder_);

    // Covers the vocabulary and any listing request too, not just the model files.
    EXPECT_THAT(hub_.requests(), IsEmpty());
    EXPECT_THAT(logs.sink().messages("ParaformerModels"),
                ElementsAre("Paraformer models already present at: " + folder_.string()));
}

TEST_F(ParaformerModelsTests, AnFp16OnlyFolderIsPresentForFp16Only) {
    place(folder_, fp16Models, {{"vocab.json", vocabularyList(3)}});

    EXPECT_TRUE(ParaformerModels::modelsExist(folder_, ParaformerPrecision::fp16));
    // The preprocessor and CifAlphas are shared by both precisions, so it is the missing _int8
    // encoder and decoder that make this false.
    EXPECT_FALSE(ParaformerModels::modelsExist(folder_, ParaformerPrecision::int8));

    const auto logs = test::RecordingLogSink::install();
    ParaformerModels::download(ParaformerPrecision::int8, false, {});

    EXPECT_EQ(modelRequests("ParaformerEncoder_int8.mlmodelc"), 1u);
    EXPECT_EQ(modelRequests("ParaformerDecoder_int8.mlmodelc"), 1u);
    EXPECT_TRUE(ParaformerModels::modelsExist(folder_, ParaformerPrecision::int8));
    EXPECT_THAT(logs.sink().messages("ParaformerModels"),
                ElementsAre("Downloading Paraformer models from HuggingFace...",
                            "Successfully downloaded Paraformer models"));
}

TEST_F(ParaformerModelsTests, ForceDeletesAndFetchesBothPrecisions) {
    // Both extra files are markers. The empty vocabulary differs from the served one, so its
    // replacement shows, and the hub does not serve stale.bin, so only deleting the old copy can
    // make it vanish.
    place(folder_, fp16Models, {{"vocab.json", "[]"}, {"stale.bin", "old"}});

    ParaformerModels::download(ParaformerPrecision::fp16, true, {});

    EXPECT_FALSE(std::filesystem::exists(folder_ / "stale.bin"));
    EXPECT_EQ(readFile(folder_ / "vocab.json"), vocabularyList(3));
    for (const std::string model :
         {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc",
          "ParaformerEncoder_int8.mlmodelc", "ParaformerCifAlphas.mlmodelc",
          "ParaformerDecoder.mlmodelc", "ParaformerDecoder_int8.mlmodelc"}) {
        // The int8 files are expected as well although fp16 was asked for: a forced download
        // fetches the whole set. The count of 1 for the four files that were already there shows
        // that they were not kept.
        EXPECT_EQ(modelRequests(model), 1u) << model;
    }
}

TEST_F(ParaformerModelsTests, DownloadAndLoadGivesTheSetWithItsSettings) {
    const auto logs = test::RecordingLogSink::install();

    // Nothing was placed beforehand, so this call has to download the set before it can load it.
    const ParaformerModels models =
        ParaformerModels::downloadAndLoad(ParaformerPrecision::int8, {});

    // The preprocessor is held to the CPU, while the other three models may use the Neural Engine
    // as well.
    EXPECT_EQ(models.preprocessor.configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.encoder.folder(), folder_ / "ParaformerEncoder_int8.mlmodelc");
    EXPECT_EQ(models.cifAlphas.folder(), folder_ / "ParaformerCifAlphas.mlmodelc");
    EXPECT_EQ(models.decoder.folder(), folder_ / "ParaformerDecoder_int8.mlmodelc");
    for (const ml::MLModel* model : {&models.encoder, &models.cifAlphas, &models.decoder}) {
        EXPECT_EQ(model->configuration().computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    }
    EXPECT_EQ(models.vocabulary.size(), 3u);
    EXPECT_THAT(logs.sink().messages("ParaformerModels"),
                Contains("Loaded Paraformer (encoder/decoder: int8, vocab: 3)"));
}

TEST_F(ParaformerModelsTests, AManagerLoadsAPresentSetWithoutRequests) {
    place(folder_, fp16Models, {{"vocab.json", vocabularyList(3)}});

    // The manager goes through the same folder lookup, so a complete fp16 set is enough for it to
    // load offline.
    EXPECT_NE(ParaformerManager::load(ParaformerPrecision::fp16, {}), nullptr);

    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(ParaformerModelsTests, APackagedPreprocessorLoadsButDoesNotCountAsPresent) {
    // Only the preprocessor differs from a complete set: it is an .mlpackage instead of a compiled
    // .mlmodelc.
    place(folder_,
          {"ParaformerPreprocessor.mlpackage", "ParaformerEncoder.mlmodelc",
           "ParaformerCifAlphas.mlmodelc", "ParaformerDecoder.mlmodelc"},
          {{"vocab.json", "[]"}});
    const auto logs = test::RecordingLogSink::install();

    // The presence check and the loader follow different rules. The check wants the compiled
    // preprocessor, while load() also accepts the package, so a folder can be loadable and still
    // be reported as not present.
    EXPECT_FALSE(ParaformerModels::modelsExist(folder_, ParaformerPrecision::fp16));
    const ParaformerModels models = ParaformerModels::load(folder_, ParaformerPrecision::fp16);

    EXPECT_TRUE(models.vocabulary.empty());
    // Loading the package must not leave a compiled copy in the model folder, which would turn the
    // check above to true the next time.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "ParaformerPreprocessor.mlmodelc"));
    EXPECT_THAT(logs.sink().messages("ParaformerModels"),
                Contains("Loaded Paraformer (encoder/decoder: fp16, vocab: 0)"));
}

TEST_F(ParaformerModelsTests, TheFirstMissingModelIsNamed) {
    // CifAlphas is the one model left out. The vocabulary file is there, so the error can only
    // come from the model lookup.
    place(folder_,
          {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc",
           "ParaformerDecoder.mlmodelc"},
          {{"vocab.json", "[]"}});
    try {
        ParaformerModels::load(folder_, ParaformerPrecision::fp16);
        ADD_FAILURE() << "a missing model loaded";
    } catch (const ASRError& error) {
        // The message carries the base name without .mlmodelc, since either file form would have
        // been accepted for the preprocessor.
        EXPECT_EQ(error.message(), "Paraformer model not found: ParaformerCifAlphas");
    }
}

TEST(ParaformerPrecisionTests, RawValuesAndFiles) {
    EXPECT_EQ(toRawValue(ParaformerPrecision::fp16), "fp16");
    EXPECT_EQ(toRawValue(ParaformerPrecision::int8), "int8");
    EXPECT_EQ(paraformerPrecisionFromRawValue("int8"), ParaformerPrecision::int8);
    // An unknown name gives an empty optional and no exception, so callers have to test the
    // result.
    EXPECT_EQ(paraformerPrecisionFromRawValue("fp32"), std::nullopt);
    // Only the encoder and decoder names depend on the precision. The names have no extension,
    // which is added where the files are looked up.
    const ParaformerModelFiles int8 = ParaformerModelFiles::forPrecision(ParaformerPrecision::int8);
    EXPECT_EQ(int8.preprocessor, "ParaformerPreprocessor");
    EXPECT_EQ(int8.encoder, "ParaformerEncoder_int8");
    EXPECT_EQ(int8.cifAlphas, "ParaformerCifAlphas");
    EXPECT_EQ(int8.decoder, "ParaformerDecoder_int8");
    const ParaformerModelFiles fp16 = ParaformerModelFiles::forPrecision(ParaformerPrecision::fp16);
    EXPECT_EQ(fp16.encoder, "ParaformerEncoder");
    EXPECT_EQ(fp16.decoder, "ParaformerDecoder");
}

} // namespace
} // namespace kestrune
