#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCoreTests/Engines/Parakeet/ParakeetTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {
namespace parakeetModelManagerHubTests {

using dantrel::test::LogCapture;
using dantrel::test::ParakeetTestModels;
using dantrel::test::ParakeetTestVocabulary;
using dantrel::test::runTask;
using State = ParakeetModelState;

// A manager with the package's own model-set code, fetching from the
// loopback hub into a temporary models root.
class ParakeetModelManagerHubTests : public dantrel::test::ParakeetModelHubTest {
protected:
    ParakeetModelManagerHubTests() {
        QObject::connect(&manager_, &ParakeetModelManager::stateChanged, &context_,
                         [this](const State& state) { published_.push_back(state); });
    }

    ParakeetModelManager manager_{ParakeetModelManagerEnvironment{nullptr, modelsRoot_}};
    QObject context_;
    std::vector<State> published_;
};

TEST_F(ParakeetModelManagerHubTests, DownloadsFromTheHubAndRecognises) {
    serveModels();
    ASSERT_EQ(manager_.state(), State::notDownloaded());

    runTask(manager_.download());

    ASSERT_EQ(manager_.state(), State::ready());
    EXPECT_TRUE(manager_.isDownloaded());
    EXPECT_TRUE(manager_.isLoaded());
    EXPECT_GT(manager_.downloadedSizeBytes(), 0);
    ASSERT_GE(published_.size(), 3u);
    EXPECT_EQ(published_.front(), State::downloading(0));
    EXPECT_TRUE(std::any_of(published_.begin(), published_.end(), [](const State& state) {
        return state.isDownloading() && state.fractionCompleted() > 0 &&
               state.fractionCompleted() <= 1;
    }));
    EXPECT_EQ(published_[published_.size() - 2], State::preparing());

    const kestrune::ASRResult result = runTask(
        manager_.transcribe(ParakeetTestModels::speechSamples(), kestrune::Language::english));
    EXPECT_EQ(result.text, "hello");
}

TEST_F(ParakeetModelManagerHubTests, HubAndFileFailuresEndTheRunAsFailed) {
    struct Case {
        const char* name;
        // Lays out the model folder before the run.
        void (*prepare)(const std::filesystem::path& modelFolder);
    };
    const Case cases[] = {
        {"the hub answers 404",
         [](const std::filesystem::path&) {
         }},
        {"the vocabulary is broken",
         [](const std::filesystem::path& modelFolder) {
             ParakeetTestModels::place(modelFolder, ParakeetTestVocabulary::hello);
             ParakeetTestModels::writeFile(modelFolder / ParakeetTestModels::vocabularyFileName,
                                           "{not json");
         }},
        {"a model file is corrupt",
         [](const std::filesystem::path& modelFolder) {
             ParakeetTestModels::place(modelFolder, ParakeetTestVocabulary::hello);
             ParakeetTestModels::writeFile(modelFolder / "Decoder.mlmodelc" / "model.pt",
                                           "not a model");
         }},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.name);
        std::filesystem::remove_all(modelsRoot_);
        failing.prepare(modelFolder_);
        const LogCapture logs(QStringLiteral("com.dantrel.ParakeetModel"));

        runTask(manager_.download());

        ASSERT_EQ(manager_.state().stateCase(), State::Case::failed);
        EXPECT_FALSE(manager_.state().message().isEmpty());
        EXPECT_FALSE(manager_.isLoaded());
        ASSERT_FALSE(logs.messages().isEmpty());
        EXPECT_EQ(logs.messages().back().second,
                  QStringLiteral("Parakeet download failed: ") + manager_.state().message());
    }
}

} // namespace parakeetModelManagerHubTests
} // namespace
} // namespace velmora
