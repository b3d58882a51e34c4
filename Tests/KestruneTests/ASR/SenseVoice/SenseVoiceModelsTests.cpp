/*
 * Checks which files a SenseVoice download requests, where they land and how the loaded set is
 * configured, using a loopback hub in place of the real one. The hub serves the full repository to
 * each fixture test; a test decides what is already local by calling place on folder_, then calls
 * SenseVoiceModels or SenseVoiceManager and compares request counts, log lines and the folder's
 * content. The last test uses neither hub nor folder and checks the precision table alone.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/SenseVoice/SenseVoiceManager.h"
#include "Kestrune/ASR/SenseVoice/SenseVoiceModels.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// The SenseVoice repository on the loopback hub under its real name, with
// all three encoders.
class SenseVoiceModelsTests : public test::ParakeetModelHubTest {
protected:
    SenseVoiceModelsTests() {
        serve(Repo::senseVoiceSmall,
              {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc",
               "SenseVoiceSmall_int8.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"},
              {{"vocab.json", vocabularyList(4)}});
    }

    // Counts requests for model.pt alone, so one download of a model gives 1 whatever else its
    // folder holds.
    std::size_t modelRequests(const std::string& model) const {
        return fileRequests(Repo::senseVoiceSmall, model + "/model.pt");
    }

    // Built from root_, a member of the base class, which is initialised before this one.
    const std::filesystem::path folder_ =
        root_ / "data" / "Kestrune" / "Models" / "sensevoice-small";
};

TEST_F(SenseVoiceModelsTests, TheModelFolderIsInTheDataFolder) {
    EXPECT_EQ(SenseVoiceModels::modelFolder(), folder_);
}

TEST_F(SenseVoiceModelsTests, APresentSetMakesNoRequest) {
    // The fp16 and fp32 encoders are absent, yet the set counts as present: only the requested
    // precision's encoder matters, next to the preprocessor and the vocabulary.
    place(folder_, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"},
          {{"vocab.json", vocabularyList(4)}});
    const auto logs = test::RecordingLogSink::install();

    EXPECT_EQ(SenseVoiceModels::download(SenseVoiceEncoderPrecision::int8, false, {}), folder_);

    EXPECT_THAT(hub_.requests(), IsEmpty());
    // ElementsAre allows this one message and no other, so a stray download message would fail
    // here too.
    EXPECT_THAT(logs.sink().messages("SenseVoiceModels"),
                ElementsAre("SenseVoice models already present at: " + folder_.string()));
}

TEST_F(SenseVoiceModelsTests, AMissingEncoderFetchesThePrecisionsFiles) {
    // A complete int8 set, which is incomplete for the fp32 request below because its encoder is
    // missing.
    place(folder_, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"},
          {{"vocab.json", vocabularyList(4)}});
    int reports = 0;
    const auto logs = test::RecordingLogSink::install();

    SenseVoiceModels::download(SenseVoiceEncoderPrecision::fp32, false,
                               [&](const DownloadProgress&) { ++reports; });

    // Just the missing encoder is fetched: the default encoder is not part of an fp32 set, and the
    // preprocessor already on disk is kept.
    EXPECT_EQ(modelRequests("SenseVoiceSmall_fp32.mlmodelc"), 1u);
    EXPECT_EQ(modelRequests("SenseVoiceSmall.mlmodelc"), 0u);
    EXPECT_EQ(modelRequests("SenseVoicePreprocessor.mlmodelc"), 0u);
    // The number of reports is left open; the test needs at least one to know that the callback is
    // passed on.
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(SenseVoiceModels::modelsExist(folder_, SenseVoiceEncoderPrecision::fp32));
    EXPECT_THAT(logs.sink().messages("SenseVoiceModels"),
                ElementsAre("Downloading SenseVoice models from HuggingFace...",
                            "Successfully downloaded SenseVoice models"));
}

TEST_F(SenseVoiceModelsTests, ForceDeletesAndFetchesAgain) {
    // Two leftovers tell deletion from overwriting. The hub does not serve stale.bin, so it can
    // vanish only if the old folder is cleared, while the empty vocabulary must give way to the
    // served one with four entries.
    place(folder_, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"},
          {{"vocab.json", "[]"}, {"stale.bin", "old"}});

    SenseVoiceModels::download(SenseVoiceEncoderPrecision::fp16, true, {});

    EXPECT_FALSE(std::filesystem::exists(folder_ / "stale.bin"));
    EXPECT_EQ(readFile(folder_ / "vocab.json"), vocabularyList(4));
    // The preprocessor and the fp16 encoder were both on disk, so a count of 1 for each shows that
    // force ignores what is present. The int8 encoder stays at 0 because force does not widen the
    // set.
    EXPECT_EQ(modelRequests("SenseVoicePreprocessor.mlmodelc"), 1u);
    EXPECT_EQ(modelRequests("SenseVoiceSmall.mlmodelc"), 1u);
    EXPECT_EQ(modelRequests("SenseVoiceSmall_int8.mlmodelc"), 0u);
}

TEST_F(SenseVoiceModelsTests, DownloadAndLoadGivesTheSetWithItsSettings) {
    const auto logs = test::RecordingLogSink::install();

    // Nothing is placed first, so this call has to download the set before it can load it.
    const SenseVoiceModels models =
        SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision::fp32, {});

    EXPECT_EQ(models.preprocessor.folder(), folder_ / "SenseVoicePreprocessor.mlmodelc");
    // The preprocessor is kept on the CPU whatever the encoder uses; the fp32 encoder may run on
    // all units.
    EXPECT_EQ(models.preprocessor.configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.encoder.folder(), folder_ / "SenseVoiceSmall_fp32.mlmodelc");
    EXPECT_EQ(models.encoder.configuration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_EQ(models.vocabulary.size(), 4u);
    // Contains rather than ElementsAre, since the download logs its own messages before this one.
    EXPECT_THAT(logs.sink().messages("SenseVoiceModels"),
                Contains("Loaded SenseVoice (encoder: fp32, vocab: 4)"));
}

TEST_F(SenseVoiceModelsTests, AManagerLoadsAPresentSetWithoutRequests) {
    place(folder_, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"},
          {{"vocab.json", vocabularyList(4)}});

    EXPECT_NE(SenseVoiceManager::load(SenseVoiceEncoderPrecision::int8, {}), nullptr);

    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(SenseVoiceModelsTests, APackagedPreprocessorLoadsButDoesNotCountAsPresent) {
    // The preprocessor exists only as a package. Loading accepts that form, but the presence check
    // asks for the compiled one, so the two answers differ for the same folder.
    place(folder_, {"SenseVoicePreprocessor.mlpackage", "SenseVoiceSmall_int8.mlmodelc"},
          {{"vocab.json", vocabularyList(4)}});

    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder_, SenseVoiceEncoderPrecision::int8));
    const SenseVoiceModels models =
        SenseVoiceModels::load(folder_, SenseVoiceEncoderPrecision::int8);

    EXPECT_EQ(models.encoder.configuration().computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    // Loading leaves no compiled copy beside the package, so a later presence check on this folder
    // still says no.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "SenseVoicePreprocessor.mlmodelc"));
}

TEST_F(SenseVoiceModelsTests, AMissingModelIsNamed) {
    // The fp16 encoder is there but must not stand in for the int8 one that is asked for.
    place(folder_, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"},
          {{"vocab.json", vocabularyList(4)}});
    try {
        SenseVoiceModels::load(folder_, SenseVoiceEncoderPrecision::int8);
        // Reached only if load returns. The try block is used instead of EXPECT_THROW so that the
        // message can be compared as well.
        ADD_FAILURE() << "a missing encoder loaded";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "SenseVoice model not found: SenseVoiceSmall_int8");
    }
}

TEST_F(SenseVoiceModelsTests, OfflineModeStopsTheDownload) {
    // The folder is empty at this point, so the call below would have to download; with the switch
    // on it throws before any request reaches the hub.
    DownloadUtils::enforceOffline = true;

    EXPECT_THROW(SenseVoiceModels::download(SenseVoiceEncoderPrecision::fp16, false, {}),
                 OfflineError);
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST(SenseVoiceEncoderPrecisionTests, RawValuesNamesAndComputeUnits) {
    struct Case {
        SenseVoiceEncoderPrecision precision;
        std::string_view raw;
        std::string_view model;
        ml::MLComputeUnits units;
    };
    for (const Case& entry : {
             // The fp16 model carries no suffix in its name, unlike the other two, and fp32 is the
             // one precision that is not limited to the CPU and the Neural Engine.
             Case{SenseVoiceEncoderPrecision::fp16, "fp16", "SenseVoiceSmall",
                  ml::MLComputeUnits::cpuAndNeuralEngine},
             Case{SenseVoiceEncoderPrecision::int8, "int8", "SenseVoiceSmall_int8",
                  ml::MLComputeUnits::cpuAndNeuralEngine},
             Case{SenseVoiceEncoderPrecision::fp32, "fp32", "SenseVoiceSmall_fp32",
                  ml::MLComputeUnits::all},
         }) {
        EXPECT_EQ(toRawValue(entry.precision), entry.raw);
        EXPECT_EQ(senseVoiceEncoderPrecisionFromRawValue(entry.raw), entry.precision);
        EXPECT_EQ(encoderModelName(entry.precision), entry.model);
        EXPECT_EQ(encoderComputeUnits(entry.precision), entry.units);
    }
    // Parsing is case-sensitive, and an unknown name gives an empty optional rather than a default
    // precision.
    EXPECT_EQ(senseVoiceEncoderPrecisionFromRawValue("FP16"), std::nullopt);
    EXPECT_EQ(senseVoiceEncoderPrecisionFromRawValue("int4"), std::nullopt);
}

} // namespace
} // namespace kestrune
