#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointDownload.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCoreTests/Engines/Parakeet/ParakeetTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {
namespace parakeetModelManagerHubTests {

using dantrel::test::LogCapture;
using dantrel::test::ParakeetTestModels;
using dantrel::test::ParakeetTestVocabulary;
using dantrel::test::runTask;
using kestrune::test::LoopbackModelHub;
using kestrune::test::ParakeetTestCheckpoint;
using kestrune::test::ParakeetTestCheckpointShape;
using State = ParakeetModelState;

// A manager with the package's own model-set code, fetching the publisher's
// checkpoint from the loopback hub into a temporary models root.
class ParakeetModelManagerHubTests : public dantrel::test::ParakeetModelHubTest {
protected:
    ParakeetModelManagerHubTests() {
        QObject::connect(&manager_, &ParakeetModelManager::stateChanged, &context_,
                         [this](const State& state) { published_.push_back(state); });
    }

    // What the models root holds besides the model folder.
    std::vector<std::string> besideTheModelFolder() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (std::filesystem::directory_iterator entries(modelsRoot_, ignored), end; entries != end;
             entries.increment(ignored)) {
            if (entries->path() != modelFolder_) {
                names.push_back(entries->path().filename().string());
            }
        }
        return names;
    }

    ParakeetModelManager manager_{ParakeetModelManagerEnvironment{nullptr, modelsRoot_}};
    QObject context_;
    std::vector<State> published_;
};

TEST_F(ParakeetModelManagerHubTests, DownloadsFromTheCheckpointAndRecognises) {
    serveCheckpoint(ParakeetTestCheckpoint::files(helloOnEveryFrame()));
    ASSERT_EQ(manager_.state(), State::notDownloaded());

    runTask(manager_.download());

    ASSERT_EQ(manager_.state(), State::ready()) << manager_.state().description().toStdString();
    EXPECT_TRUE(manager_.isDownloaded());
    EXPECT_TRUE(manager_.isLoaded());
    EXPECT_GT(manager_.downloadedSizeBytes(), 0);
    // The checkpoint is not kept once converted.
    EXPECT_THAT(besideTheModelFolder(), testing::IsEmpty());
    ASSERT_GE(published_.size(), 3u);
    EXPECT_EQ(published_.front(), State::downloading(0));
    EXPECT_TRUE(std::any_of(published_.begin(), published_.end(), [](const State& state) {
        return state.isDownloading() && state.fractionCompleted() > 0 &&
               state.fractionCompleted() <= 1;
    }));
    EXPECT_EQ(published_[published_.size() - 2], State::preparing());

    const kestrune::ASRResult result = runTask(
        manager_.transcribe(ParakeetTestModels::speechSamples(), kestrune::Language::english));
    EXPECT_THAT(result.text, testing::StartsWith("hello"));
}

// Whatever ends a run (the hub refusing the checkpoint or not having it,
// damaged bytes, a checkpoint that does not convert, a set on disk that
// does not load), the manager shows the service's own text, counts nothing
// as downloaded, and the next run, with the hub serving again, ends ready.
TEST_F(ParakeetModelManagerHubTests, FailuresEndTheRunAsFailedAndTheNextRunStartsOver) {
    const ParakeetTestCheckpointShape small;
    const std::map<std::string, std::string> files = ParakeetTestCheckpoint::files(small);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        testing::Matcher<std::string> message;
        // What is left: the checked files for the next run to resume, or a
        // complete set that did not load.
        bool keepsStaging = false;
        bool countsAsDownloaded = false;
    };
    const std::string listing = LoopbackModelHub::listingPath(checkpointRepository(), "");
    const Case cases[] = {
        {"the hub refuses the checkpoint",
         [&] {
             serveCheckpoint(files);
             hub_.script(listing, {403});
         },
         "Failed to download nvidia/parakeet-tdt-0.6b-v3: HTTP status 403"},
        {"the hub does not have it", [&] { hub_.script(listing, {404}); },
         "Failed to download nvidia/parakeet-tdt-0.6b-v3: HTTP status 404"},
        {"the weights arrive damaged",
         [&] {
             std::map<std::string, std::string> served = files;
             served["model.safetensors"][served["model.safetensors"].size() / 2] ^= 0x5A;
             serveCheckpoint(files, served);
         },
         "Failed to download model.safetensors: the file's SHA-256 differs from the one the "
         "hub lists",
         true},
        {"the checkpoint does not convert",
         [&] { serveCheckpoint(ParakeetTestCheckpoint::files(small, {"joint.head.weight"})); },
         testing::AllOf(testing::StartsWith("Failed to compile ASR models: "),
                        testing::HasSubstr("joint.head.weight"))},
        {"the vocabulary on disk is broken",
         [&] {
             ParakeetTestModels::place(modelFolder_, ParakeetTestVocabulary::hello);
             ParakeetTestModels::writeFile(modelFolder_ / ParakeetTestModels::vocabularyFileName,
                                           "{not json");
         },
         testing::_, false, true},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.name);
        std::filesystem::remove_all(modelsRoot_);
        failing.prepare();
        const LogCapture logs(QStringLiteral("com.dantrel.ParakeetModel"));

        runTask(manager_.download());

        ASSERT_EQ(manager_.state().stateCase(), State::Case::failed);
        EXPECT_THAT(manager_.state().message().toStdString(), failing.message);
        EXPECT_FALSE(manager_.state().message().isEmpty());
        EXPECT_FALSE(manager_.isLoaded());
        ASSERT_FALSE(logs.messages().isEmpty());
        EXPECT_EQ(logs.messages().back().second,
                  QStringLiteral("Parakeet download failed: ") + manager_.state().message());
        EXPECT_EQ(manager_.isDownloaded(), failing.countsAsDownloaded);
        EXPECT_EQ(std::filesystem::exists(kestrune::ParakeetCheckpointDownload::stagingFolder(
                      kestrune::Repo::parakeetV3, modelsRoot_)),
                  failing.keepsStaging);
    }

    // The card's Retry runs the same download again.
    std::filesystem::remove_all(modelsRoot_);
    serveCheckpoint(files);
    runTask(manager_.download());
    EXPECT_EQ(manager_.state(), State::ready()) << manager_.state().description().toStdString();
    EXPECT_TRUE(manager_.isDownloaded());
}

} // namespace parakeetModelManagerHubTests
} // namespace
} // namespace velmora
