#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointConverter.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CtcTokenizer.h"
#include "Kestrune/ML/TorchBackend.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A back end whose conversion writes no model and always succeeds: what the
// converter itself writes beside the models is what these tests read.
class ConvertingNothing final : public ml::TorchBackend {
protected:
    ml::TorchOutcome<std::unique_ptr<ml::TorchModel>>
    doLoad(const fs::path& /*file*/) const noexcept override {
        return ml::TorchOutcome<std::unique_ptr<ml::TorchModel>>::failure("no models here");
    }
    ml::TorchOutcome<bool>
    doConvertCheckpoint(ml::CheckpointFamily /*family*/, const fs::path& /*checkpointFolder*/,
                        const fs::path& /*modelsFolder*/) const noexcept override {
        return ml::TorchOutcome<bool>::success(true);
    }
};

void writeJson(const fs::path& file, const nlohmann::json& document) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << document.dump();
}

// A CTC checkpoint's small files as the publisher ships them: pieces whose
// merge rules are pairs of symbols, and the blank the head emits past them,
// listed by the tokenizer as the added padding token.
class ParakeetCheckpointVocabularyTests : public testing::Test {
protected:
    ParakeetCheckpointVocabularyTests() {
        fs::create_directories(checkpoint_);
        fs::create_directories(models_);
        writeJson(checkpoint_ / "tokenizer.json",
                  {{"model",
                    {{"type", "BPE"},
                     {"vocab", {{"<unk>", 0}, {"\u2581", 1}, {"a", 2}, {"b", 3}, {"\u2581a", 4}}},
                     {"merges", nlohmann::json::array({nlohmann::json::array({"\u2581", "a"})})}}},
                   {"added_tokens",
                    {{{"id", 0}, {"content", "<unk>"}}, {{"id", 5}, {"content", "<pad>"}}}}});
        writeJson(checkpoint_ / "config.json", {{"vocab_size", 6}, {"pad_token_id", 5}});
    }
    ~ParakeetCheckpointVocabularyTests() override {
        fs::remove_all(checkpoint_);
        fs::remove_all(models_);
    }

    void convert() const {
        ParakeetCheckpointConverter::convert(*ParakeetCheckpoint::forRepo(Repo::parakeetCtc06b),
                                             checkpoint_, models_,
                                             [&]() -> ml::TorchBackend& { return backend_; });
    }

    const fs::path checkpoint_ = test::temporaryTestFolder("checkpoint");
    const fs::path models_ = test::temporaryTestFolder("models");
    mutable ConvertingNothing backend_;
};

// The keyword spotter takes the blank to be the vocabulary's size: a blank
// written into vocab.json would put it one past the head's outputs, where
// every frame reads as certainly blank. The terms are tokenized with the
// folder's tokenizer.json, which must load with its merges.
TEST_F(ParakeetCheckpointVocabularyTests,
       TheCtcFolderHoldsTheVocabularyBelowTheBlankAndATokenizer) {
    convert();
    const std::optional<ParakeetVocabulary> vocabulary = ParakeetVocabularyReader::parseTable(
        ParakeetVocabularyReader::readFile(models_ / "vocab.json"));
    ASSERT_TRUE(vocabulary);
    EXPECT_EQ(*vocabulary, (ParakeetVocabulary{
                               {0, "<unk>"}, {1, "\u2581"}, {2, "a"}, {3, "b"}, {4, "\u2581a"}}));
    EXPECT_EQ(CtcTokenizer::load(models_)->encode("ab"), (std::vector<std::int64_t>{4, 3}));
}

TEST_F(ParakeetCheckpointVocabularyTests, ACtcConfigurationWithoutItsVocabularySizeIsRefused) {
    writeJson(checkpoint_ / "config.json", {{"pad_token_id", 5}});
    try {
        convert();
        FAIL() << "a CTC checkpoint without its vocabulary size was converted";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelCompilationFailed);
    }
    EXPECT_FALSE(fs::exists(models_ / "vocab.json"));
}

} // namespace
} // namespace kestrune
