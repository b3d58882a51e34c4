/*
 * Checks the order of events in `prepareModels`: purge, load, one retry after a failure, and
 * warm-up. The loader is a lambda in the fixture that returns ready models or throws for the first
 * calls, so no download is involved. It also records the requested path and whether the diarizer
 * folder existed at that moment, which shows if a purge came before the load. The tests read these
 * records together with the log lines, whose number and order are part of what is checked.
 */
#include "Kestrune/Diarizer/Offline/Pipeline/OfflineDiarizerManager.h"
#include "OfflineDiarizerTestModels.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrune::test {
namespace {

// The tone model set behind an in-process loader that records where it was
// asked to load from, whether the diarizer folder was there at that moment,
// and fails its first `failures` calls.
class OfflineDiarizerManagerPreparationTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        modelFolder() = makeTemporaryFolder("offline-preparation-models");
        writeTorchTestModel(modelFolder() / "segmentation",
                            OfflineDiarizerTestModels::segmentation());
        writeTorchTestModel(modelFolder() / "fbank", OfflineDiarizerTestModels::toneBandFbank());
        writeTorchTestModel(modelFolder() / "embedding",
                            OfflineDiarizerTestModels::toneBandEmbedding());
        writeTorchTestModel(modelFolder() / "plda", OfflineDiarizerTestModels::pldaRho());
    }

    // A function-local static shared by the suite: the setup assigns the path once, and later
    // calls read it through the reference.
    static std::filesystem::path& modelFolder() {
        static std::filesystem::path instance;
        return instance;
    }

    // Loads the tone models afresh for a test. The last value is a duration in seconds, and it
    // comes back rounded as 41.27s in the log line of the fallback test.
    OfflineDiarizerModels models() const {
        return {ml::MLModel::load(modelFolder() / "segmentation"),
                ml::MLModel::load(modelFolder() / "fbank"),
                ml::MLModel::load(modelFolder() / "embedding"),
                ml::MLModel::load(modelFolder() / "plda"),
                std::vector<double>(128, 1.0),
                41.2734};
    }

    // The loader captures `this`, so the returned manager must not outlive the fixture. Changes to
    // `failures` or `loaded` take effect as long as they are made before the load.
    OfflineDiarizerManager manager() {
        return OfflineDiarizerManager(
            OfflineDiarizerConfig(), [this](const std::filesystem::path& base) {
                // Recorded before the failure check, so loads.size() is the number of the current
                // call, counted from 1. With `failures` at 1, call 1 throws "damaged model 1" and
                // call 2 succeeds.
                loads.push_back(base);
                folderPresent.push_back(
                    std::filesystem::exists(OfflineDiarizerManager::diarizerFolder(base)));
                if (static_cast<int>(loads.size()) <= failures) {
                    throw std::runtime_error("damaged model " + std::to_string(loads.size()));
                }
                return loaded;
            });
    }

    // Creates a diarizer folder for the manager to purge. The content does not matter, because the
    // loader looks only at whether the folder exists.
    void fillFolder() const {
        const std::filesystem::path folder = OfflineDiarizerManager::diarizerFolder(base);
        std::filesystem::create_directories(folder / "Segmentation.mlmodelc");
        std::ofstream(folder / "Segmentation.mlmodelc" / "model.pt") << "damaged";
    }

    std::vector<std::string> lines() const { return sink.sink().messages("OfflineDiarizer"); }

    const RecordingLogSink::Installation sink = RecordingLogSink::install();
    // The "models" folder itself is not created here, so a test starts without a diarizer folder
    // unless it calls `fillFolder`.
    const std::filesystem::path base = makeTemporaryFolder("offline-preparation") / "models";
    OfflineDiarizerModels loaded = models();
    int failures = 0;
    std::vector<std::filesystem::path> loads;
    std::vector<bool> folderPresent;
};

TEST_F(OfflineDiarizerManagerPreparationTests, LoadsOnceAndWarmsUp) {
    OfflineDiarizerManager diarizer = manager();
    // The folder "x" does not exist. The loader must still receive the plain path, so the detour
    // is removed before the path is used.
    const std::filesystem::path redundant = base.parent_path() / "x" / ".." / "models";
    diarizer.prepareModels(redundant);
    EXPECT_EQ(loads, (std::vector<std::filesystem::path>{base}));
    ASSERT_TRUE(diarizer.models().has_value());
    const std::vector<std::string> first = lines();
    // A normal preparation writes four lines: initialized, the two warm-ups, and the final line
    // with the path.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "Offline diarizer models initialized");
    EXPECT_TRUE(first[1].starts_with("Segmentation model prewarmed in ")) << first[1];
    EXPECT_TRUE(first[2].starts_with("Embedding stack prewarmed in ")) << first[2];
    EXPECT_EQ(first[3], "Offline diarizer models loaded from " + base.string());

    // The second call adds one line and does not reach the loader.
    diarizer.prepareModels(base);
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(lines().back(), "Offline diarizer models already prepared; skipping load");
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(OfflineDiarizerManagerPreparationTests, ForcedReloadPurgesTheDiarizerFolder) {
    OfflineDiarizerManager diarizer = manager();
    diarizer.prepareModels(base, std::nullopt, true);
    // Also creates `base`, which the next line needs in order to write its file.
    fillFolder();
    std::ofstream(base / "other-model.txt") << "kept";
    diarizer.prepareModels(base, std::nullopt, true);
    // The first false means there was nothing to purge. The second means that the folder just
    // filled was gone before the loader ran.
    EXPECT_EQ(folderPresent, (std::vector<bool>{false, false}));
    // The purge is limited to the diarizer folder; other files under the same root stay.
    EXPECT_TRUE(std::filesystem::exists(base / "other-model.txt"));
    for (const std::string& line : lines()) {
        EXPECT_FALSE(line.starts_with("Failed to purge")) << line;
    }
    // Two complete preparations of four lines each, so the forced call did not take the shortcut
    // for models that are already prepared.
    EXPECT_EQ(lines().size(), 8u);
}

TEST_F(OfflineDiarizerManagerPreparationTests, AFailedLoadIsRetriedOnceAfterAPurge) {
    failures = 1;
    fillFolder();
    OfflineDiarizerManager diarizer = manager();
    diarizer.prepareModels(base);
    // The folder was still there for the first attempt and gone for the second, so the purge lies
    // between the two.
    EXPECT_EQ(folderPresent, (std::vector<bool>{true, false}));
    ASSERT_TRUE(diarizer.models().has_value());
    const std::vector<std::string> all = lines();
    // Two lines about the failure come before the usual four, and the last of those is replaced by
    // the fallback message with its duration.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], "Initial offline diarizer model load failed: damaged model 1");
    EXPECT_EQ(all[1], "Attempting fallback download and compilation");
    EXPECT_EQ(all[2], "Offline diarizer models initialized");
    EXPECT_EQ(all[5], "Fallback download + compile completed in 41.27s at " + base.string());
}

TEST_F(OfflineDiarizerManagerPreparationTests, ASecondFailureIsThrownAndLeavesTheModels) {
    failures = 2;
    OfflineDiarizerManager diarizer = manager();
    try {
        diarizer.prepareModels(base);
        // FAIL leaves the test function with a return and, by default, not with an exception, so
        // the handler below does not swallow it.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The caller gets the error of the second attempt, with its type unchanged; the first one
        // appears only in the log.
        EXPECT_STREQ(error.what(), "damaged model 2");
    }
    // There is no third attempt.
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_FALSE(diarizer.models().has_value());
    EXPECT_EQ(lines().back(), "Fallback offline diarizer model load failed: damaged model 2");
}

TEST_F(OfflineDiarizerManagerPreparationTests, WarmUpFailuresAreOnlyLogged) {
    auto rejecting =
        std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap&) -> ml::TensorBufferMap {
            throw std::runtime_error("rejected");
        });
    loaded.segmentationModel =
        scriptedModel("Segmentation", loaded.segmentationModel.modelDescription(), rejecting);
    loaded.embeddingModel =
        scriptedModel("Embedding", loaded.embeddingModel.modelDescription(), rejecting);
    OfflineDiarizerManager diarizer = manager();
    diarizer.prepareModels(base);
    ASSERT_TRUE(diarizer.models().has_value());
    const std::vector<std::string> all = lines();
    // The number of lines is the same as in a successful preparation: a skipped warm-up replaces
    // its line, and the models are kept.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[1].starts_with("Segmentation prewarm skipped: ")) << all[1];
    // The message thrown by the model must still be found in the line, whatever text surrounds it.
    EXPECT_NE(all[1].find("rejected"), std::string::npos) << all[1];
    EXPECT_TRUE(all[2].starts_with("Embedding prewarm skipped: ")) << all[2];
}

} // namespace
} // namespace kestrune::test
