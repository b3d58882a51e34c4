#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "ParakeetModelHubTest.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

namespace kestrune {
namespace {

using testing::Contains;
using testing::IsEmpty;

// The version-2 and Japanese repositories on the loopback hub under their
// real names, the hub's exports downloaded as they are. (Version 3 is made
// from its publisher's checkpoint; see ParakeetCheckpointDownloadTests.)
class AsrModelsDownloadTests : public test::ParakeetModelHubTest {
protected:
    AsrModelsDownloadTests() {
        serve(Repo::parakeetV2,
              {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
               "JointDecision.mlmodelc"},
              {{"parakeet_vocab.json", vocabularyList(3)}, {"config.json", "{}"}});
        serve(Repo::parakeetJa,
              {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc",
               "Jointerv2.mlmodelc"},
              {{"vocab.json", vocabularyList(3)}});
    }

    void placeV2(const std::map<std::string, std::string>& files) {
        place(v2Folder_, v2Models_, files);
    }

    const std::vector<std::string> v2Models_{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                             "Decoder.mlmodelc", "JointDecision.mlmodelc"};
    const std::filesystem::path v2Folder_ = models_ / "parakeet-tdt-0.6b-v2";
    const std::filesystem::path v3Folder_ = models_ / "parakeet-tdt-0.6b-v3";
};

TEST_F(AsrModelsDownloadTests, ACompleteFolderReturnsAtOnce) {
    place(v3Folder_,
          {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
           "JointDecisionv3.mlmodelc"},
          {{"parakeet_vocab.json", "[]"}});
    int reports = 0;
    const auto logs = test::RecordingLogSink::install();

    const std::filesystem::path folder =
        AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                            [&](const DownloadProgress&) { ++reports; });

    EXPECT_EQ(folder, v3Folder_);
    EXPECT_EQ(reports, 0);
    EXPECT_THAT(hub_.requests(), IsEmpty());
    EXPECT_THAT(logs.sink().messages("AsrModels"),
                Contains("ASR models already present at: " + v3Folder_.string()));
}

TEST_F(AsrModelsDownloadTests, AnEmptyFolderIsFetchedWithProgress) {
    std::vector<DownloadProgress> reports;
    const auto logs = test::RecordingLogSink::install();

    const std::filesystem::path folder =
        AsrModels::download(v2Folder_, false, AsrModelVersion::v2, ParakeetEncoderPrecision::int8,
                            [&](const DownloadProgress& progress) { reports.push_back(progress); });

    EXPECT_EQ(folder, v2Folder_);
    EXPECT_TRUE(AsrModels::modelsExist(v2Folder_));
    EXPECT_EQ(readFile(v2Folder_ / "parakeet_vocab.json"), vocabularyList(3));
    EXPECT_TRUE(std::filesystem::exists(v2Folder_ / "config.json"));
    // One fetch of each file, by the first of the four loads.
    EXPECT_EQ(fileRequests(Repo::parakeetV2, "Decoder.mlmodelc/model.pt"), 1u);

    // The hub's download half, then its loading half.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    const auto firstLoading =
        std::find_if(reports.begin(), reports.end(), [](const DownloadProgress& progress) {
            return std::holds_alternative<DownloadPhase::Compiling>(progress.phase.value);
        });
    ASSERT_NE(firstLoading, reports.end());
    for (auto report = reports.begin(); report != firstLoading; ++report) {
        EXPECT_GE(report->fractionCompleted, 0.0);
        EXPECT_LE(report->fractionCompleted, 0.5);
    }
    for (auto report = firstLoading; report != reports.end(); ++report) {
        EXPECT_GE(report->fractionCompleted, 0.5);
        EXPECT_LE(report->fractionCompleted, 1.0);
    }
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 1.0);
    const std::vector<std::string> messages = logs.sink().messages("AsrModels");
    EXPECT_THAT(messages, Contains("Downloading ASR models to: " + v2Folder_.string()));
    EXPECT_THAT(messages, Contains("Successfully downloaded ASR models"));
}

// The publisher's checkpoint makes the 8-bit set only: asking for the 4-bit
// encoder fails before anything is fetched and leaves a complete 8-bit set
// as it was.
TEST_F(AsrModelsDownloadTests, TheFourBitEncoderIsNotMadeFromTheCheckpoint) {
    place(v3Folder_,
          {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
           "JointDecisionv3.mlmodelc"},
          {{"parakeet_vocab.json", "[]"}});
    try {
        AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int4);
        FAIL() << "no hub serves the 4-bit encoder";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_STREQ(error.what(), "Model file not found: EncoderInt4.mlmodelc");
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
    EXPECT_TRUE(AsrModels::modelsExist(v3Folder_));
}

TEST_F(AsrModelsDownloadTests, WithoutAFolderTheDefaultFolderIsFilled) {
    const std::filesystem::path folder = AsrModels::download(
        std::nullopt, false, AsrModelVersion::tdtJa, ParakeetEncoderPrecision::int8);

    EXPECT_EQ(folder, AsrModels::defaultCacheDirectory(AsrModelVersion::tdtJa));
    EXPECT_EQ(folder, root_ / "data" / "Kestrune" / "Models" / "parakeet-ja");
    for (const char* name : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc",
                             "Jointerv2.mlmodelc"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / name / "model.pt")) << name;
    }
    EXPECT_EQ(readFile(folder / "vocab.json"), vocabularyList(3));
}

// The files of a set land in the folder named after its version beside the
// folder given; a forced download renews that folder and leaves the given
// one, which holds none of them, as it was.
TEST_F(AsrModelsDownloadTests, AForcedDownloadRenewsOnlyTheSetsOwnFolder) {
    const std::filesystem::path given = models_ / "my-models";
    writeFile(given / "sentinel.txt", "mine");
    placeV2({{"parakeet_vocab.json", "[]"}, {"stale.bin", "old"}});

    const std::filesystem::path folder =
        AsrModels::download(given, true, AsrModelVersion::v2, ParakeetEncoderPrecision::int8);

    EXPECT_EQ(folder, given);
    EXPECT_EQ(readFile(given / "sentinel.txt"), "mine");
    EXPECT_FALSE(std::filesystem::exists(v2Folder_ / "stale.bin"));
    EXPECT_EQ(readFile(v2Folder_ / "parakeet_vocab.json"), vocabularyList(3));
    EXPECT_EQ(fileRequests(Repo::parakeetV2, "Preprocessor.mlmodelc/model.pt"), 1u);
}

TEST_F(AsrModelsDownloadTests, AForcedDownloadOfAMissingFolderSimplyFetches) {
    AsrModels::download(v2Folder_, true, AsrModelVersion::v2, ParakeetEncoderPrecision::int8);

    EXPECT_TRUE(AsrModels::modelsExist(v2Folder_));
}

// The hub fetches a repository only when a model is missing; a set whose
// vocabulary alone is gone gets it all the same, and a download that cannot
// bring it fails instead of reporting a set that will not load.
TEST_F(AsrModelsDownloadTests, AMissingVocabularyAloneIsFetched) {
    const std::vector<std::string>& models = v2Models_;
    placeV2({});

    AsrModels::download(v2Folder_, false, AsrModelVersion::v2, ParakeetEncoderPrecision::int8);

    EXPECT_EQ(readFile(v2Folder_ / "parakeet_vocab.json"), vocabularyList(3));
    for (const std::string& model : models) {
        EXPECT_EQ(fileRequests(Repo::parakeetV2, model + "/model.pt"), 0u) << model;
    }

    std::filesystem::remove(v2Folder_ / "parakeet_vocab.json");
    DownloadUtils::enforceOffline = true;
    EXPECT_THROW(
        AsrModels::download(v2Folder_, false, AsrModelVersion::v2, ParakeetEncoderPrecision::int8),
        OfflineError);

    DownloadUtils::enforceOffline = false;
    serve(Repo::parakeetV2, models, {});
    try {
        AsrModels::download(v2Folder_, false, AsrModelVersion::v2, ParakeetEncoderPrecision::int8);
        FAIL() << "a set without its vocabulary is not downloaded";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        EXPECT_EQ(error.location(), v2Folder_ / "parakeet_vocab.json");
    }
}

TEST_F(AsrModelsDownloadTests, OfflineNothingIsFetched) {
    DownloadUtils::enforceOffline = true;
    EXPECT_THROW(
        AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8),
        OfflineError);

    // Forced: the folder goes first, then the hub refuses.
    place(v3Folder_,
          {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
           "JointDecisionv3.mlmodelc"},
          {{"parakeet_vocab.json", "[]"}});
    EXPECT_THROW(
        AsrModels::download(v3Folder_, true, AsrModelVersion::v3, ParakeetEncoderPrecision::int8),
        OfflineError);
    EXPECT_FALSE(std::filesystem::exists(v3Folder_));
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

} // namespace
} // namespace kestrune
