#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/ASRConfig.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointDownload.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Support/ParakeetTestCheckpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <variant>

namespace kestrune {
namespace {
namespace parakeetCheckpointDownloadTests {

using test::LoopbackModelHub;
using test::ParakeetTestCheckpoint;
using test::ParakeetTestCheckpointShape;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

const std::vector<std::string> v3Models{"Decoder.mlmodelc", "Encoder.mlmodelc",
                                        "JointDecisionv3.mlmodelc", "Preprocessor.mlmodelc"};

// The same bytes with the one in the middle changed: same size, other hash.
std::string damaged(std::string body) {
    body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5A);
    return body;
}

// Everything a download reports, from whichever thread.
class ProgressLog {
public:
    DownloadProgressHandler handler() {
        return [this](const DownloadProgress& progress) {
            const std::lock_guard lock(mutex_);
            reports_.push_back(progress);
        };
    }
    std::vector<DownloadProgress> reports() const {
        const std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<DownloadProgress> reports_;
};

// The publishers' repositories on the loopback hub, each serving a small
// checkpoint; the package makes its v3 and 0.6B CTC folders from them.
class ParakeetCheckpointDownloadTests : public test::ParakeetModelHubTest {
protected:
    void serveTransducer() {
        ParakeetTestCheckpoint::serve(hub_, transducerRepository_, transducer_);
    }

    // Everything below the models root other than the v3 folder's own files.
    std::vector<std::string> entriesBesideTheModelFolder() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (std::filesystem::directory_iterator entries(models_, ignored), end; entries != end;
             entries.increment(ignored)) {
            if (entries->path() != v3Folder_) {
                names.push_back(entries->path().filename().string());
            }
        }
        return names;
    }

    std::size_t checkpointRequests(const std::string& file) const {
        const std::vector<std::string> paths = hub_.requestPaths();
        return static_cast<std::size_t>(std::count(
            paths.begin(), paths.end(), LoopbackModelHub::filePath(transducerRepository_, file)));
    }

    std::filesystem::path staging() const {
        return ParakeetCheckpointDownload::stagingFolder(Repo::parakeetV3, models_);
    }

    const ParakeetTestCheckpointShape transducerShape_{};
    const std::map<std::string, std::string> transducer_ =
        ParakeetTestCheckpoint::files(transducerShape_);
    const std::string transducerRepository_ =
        ParakeetTestCheckpoint::repository(ml::CheckpointFamily::parakeetTdt);
    const std::filesystem::path v3Folder_ = models_ / "parakeet-tdt-0.6b-v3";
};

TEST_F(ParakeetCheckpointDownloadTests, AMissingV3FolderIsMadeFromTheCheckpointAndLoads) {
    serveTransducer();
    ProgressLog progress;

    const std::filesystem::path folder = AsrModels::download(
        v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, progress.handler());

    EXPECT_EQ(folder, v3Folder_);
    EXPECT_TRUE(AsrModels::modelsExist(v3Folder_));
    for (const std::string& model : v3Models) {
        EXPECT_TRUE(std::filesystem::exists(v3Folder_ / model / "model.pt")) << model;
        EXPECT_TRUE(std::filesystem::exists(v3Folder_ / model / "description.json")) << model;
    }
    EXPECT_EQ(readFile(v3Folder_ / "tokenizer.json"), transducer_.at("tokenizer.json"));
    // The checkpoint is gone once converted, and nothing else is left.
    EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(v3Folder_ / "model.safetensors"));
    for (const auto& [name, body] : transducer_) {
        EXPECT_EQ(checkpointRequests(name), 1u) << name;
    }
    EXPECT_EQ(checkpointRequests("README.md"), 0u);
    EXPECT_EQ(fileRequests(Repo::parakeetV3, "Encoder.mlmodelc/model.pt"), 0u);

    // Listing, the four files, each model named while it is converted, then
    // the loads' half of the scale.
    const std::vector<DownloadProgress> reports = progress.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    EXPECT_NE(std::find(reports.begin(), reports.end(),
                        DownloadProgress{0.5, DownloadPhase::downloading(4, 4)}),
              reports.end());
    for (const std::string& model : v3Models) {
        EXPECT_NE(std::find(reports.begin(), reports.end(),
                            DownloadProgress{0.5, DownloadPhase::compiling(model)}),
                  reports.end())
            << model;
    }
    const auto converting =
        std::find_if(reports.begin(), reports.end(), [](const DownloadProgress& report) {
            return std::holds_alternative<DownloadPhase::Compiling>(report.phase.value);
        });
    double previous = 0;
    for (auto report = reports.begin(); report != converting; ++report) {
        EXPECT_GE(report->fractionCompleted, previous);
        EXPECT_LE(report->fractionCompleted, 0.5);
        previous = report->fractionCompleted;
    }
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 1.0);

    const AsrModels models = AsrModels::load(v3Folder_);
    EXPECT_EQ(models.version(), AsrModelVersion::v3);
    ASSERT_TRUE(models.encoder().has_value());
    EXPECT_EQ(models.encoder()->folder(), v3Folder_ / "Encoder.mlmodelc");
    // The tokenizer's pieces; the blank is the model's own.
    EXPECT_EQ(models.vocabulary().size(),
              static_cast<std::size_t>(transducerShape_.vocabularySize - 1));
    EXPECT_EQ(models.vocabulary().at(0), "<unk>");
    EXPECT_EQ(models.vocabulary().at(3), "\u2581w3");
}

// A set made with the sizes the package's version-3 recognizer fixes runs a
// transcription through all four models; its joint network says "hello" on
// every frame, and so does the transcript.
TEST_F(ParakeetCheckpointDownloadTests, AMadeSetTranscribes) {
    ParakeetTestCheckpointShape shape = ParakeetTestCheckpointShape::recognizerV3();
    shape.tokenOnEveryFrame = 5;
    shape.namedPieces = {{5, "\u2581hello"}};
    ParakeetTestCheckpoint::serve(hub_, transducerRepository_,
                                  ParakeetTestCheckpoint::files(shape));

    AsrManager manager(ASRConfig{}, AsrModels::downloadAndLoad(v3Folder_));
    TdtDecoderState state = TdtDecoderState::make(manager.decoderLayerCount());
    std::vector<float> samples(16000);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = 0.3F * std::sin(0.05F * static_cast<float>(index));
    }
    const ASRResult result = manager.transcribe(samples, state, Language::english);

    EXPECT_DOUBLE_EQ(result.duration, 1.0);
    std::istringstream words(result.text);
    int count = 0;
    for (std::string word; words >> word; ++count) {
        EXPECT_EQ(word, "hello") << result.text;
    }
    EXPECT_GT(count, 0) << result.text;
}

// While the checkpoint is still arriving nothing counts as downloaded: the
// model folder appears only when the converted one is renamed into place.
TEST_F(ParakeetCheckpointDownloadTests, NothingCountsBeforeTheConvertedFolderIsInPlace) {
    serveTransducer();
    const std::string weights =
        LoopbackModelHub::filePath(transducerRepository_, "model.safetensors");
    hub_.hold(weights);

    std::future<std::filesystem::path> download = std::async(std::launch::async, [this] {
        return AsrModels::download(v3Folder_, false, AsrModelVersion::v3,
                                   ParakeetEncoderPrecision::int8);
    });
    // Goes before the download is awaited, whatever fails on the way.
    const std::unique_ptr<LoopbackModelHub, void (*)(LoopbackModelHub*)> releasing(
        &hub_, [](LoopbackModelHub* hub) { hub->release(); });
    ASSERT_TRUE(hub_.waitForRequests(weights, 1, std::chrono::seconds(60)));

    EXPECT_FALSE(AsrModels::modelsExist(v3Folder_));
    EXPECT_FALSE(AsrModels::modelsExist(staging()));
    EXPECT_FALSE(std::filesystem::exists(v3Folder_));
    EXPECT_TRUE(std::filesystem::exists(staging()));
    EXPECT_TRUE(staging().filename().string().starts_with("."));

    hub_.release();
    EXPECT_EQ(download.get(), v3Folder_);
    EXPECT_TRUE(AsrModels::modelsExist(v3Folder_));
}

// A refused or missing repository, a checkpoint the conversion cannot read
// and offline mode each end with the service's own error and leave no
// folder that counts, nor a staging folder with nothing in it to resume.
TEST_F(ParakeetCheckpointDownloadTests, FailuresLeaveNoFolderThatCounts) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string text;
    };
    const Case cases[] = {
        {"the hub refuses the repository",
         [this] {
             serveTransducer();
             hub_.script(LoopbackModelHub::listingPath(transducerRepository_, ""), {403});
         },
         "Failed to download nvidia/parakeet-tdt-0.6b-v3: HTTP status 403"},
        {"the hub does not know the repository",
         [this] { hub_.script(LoopbackModelHub::listingPath(transducerRepository_, ""), {404}); },
         "Failed to download nvidia/parakeet-tdt-0.6b-v3: HTTP status 404"},
        {"the checkpoint lacks its configuration",
         [this] {
             std::map<std::string, std::string> files = transducer_;
             files.erase("config.json");
             ParakeetTestCheckpoint::serve(hub_, transducerRepository_, files);
         },
         "Model file not found: config.json"},
        {"offline",
         [this] {
             serveTransducer();
             DownloadUtils::enforceOffline = true;
         },
         "Kestrune offline mode: required models missing for parakeet-tdt-0.6b-v3: "
         "Decoder.mlmodelc, Encoder.mlmodelc, JointDecisionv3.mlmodelc, Preprocessor.mlmodelc"},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.name);
        failing.prepare();
        try {
            AsrModels::load(v3Folder_);
            FAIL() << "the load cannot succeed";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), failing.text);
        }
        DownloadUtils::enforceOffline = false;
        EXPECT_FALSE(AsrModels::modelsExist(v3Folder_));
        EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
        EXPECT_EQ(checkpointRequests("model.safetensors"), 0u);
    }
}

// A checkpoint that does not convert fails once, as the conversion's error,
// and takes its staging folder with it: the same files would fail again.
TEST_F(ParakeetCheckpointDownloadTests, ACheckpointMissingATensorFailsToConvertAndLeavesNothing) {
    const std::string missing = "encoder.layers.1.self_attn.q_proj.weight";
    ParakeetTestCheckpoint::serve(hub_, transducerRepository_,
                                  ParakeetTestCheckpoint::files(transducerShape_, {missing}));

    try {
        AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
        FAIL() << "a checkpoint without one of its tensors does not convert";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelCompilationFailed);
        EXPECT_THAT(error.what(), StartsWith("Failed to compile ASR models: "));
        EXPECT_THAT(error.what(), HasSubstr(missing));
    }
    EXPECT_FALSE(std::filesystem::exists(v3Folder_));
    EXPECT_FALSE(std::filesystem::exists(staging()));
    EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
    EXPECT_EQ(checkpointRequests("model.safetensors"), 1u);
}

// Bytes that do not match the listed hash fail the download; the files
// checked so far wait in the staging folder, and once the hub serves the
// right bytes the next download fetches only the damaged file.
TEST_F(ParakeetCheckpointDownloadTests, ADamagedFileFailsAndTheRetryFetchesOnlyIt) {
    std::map<std::string, std::string> served = transducer_;
    served["model.safetensors"] = damaged(transducer_.at("model.safetensors"));
    ParakeetTestCheckpoint::serve(hub_, transducerRepository_, transducer_, served);

    try {
        AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
        FAIL() << "damaged bytes fail the download";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::downloadFailed);
        EXPECT_STREQ(error.what(), "Failed to download model.safetensors: the file's SHA-256 "
                                   "differs from the one the hub lists");
    }
    EXPECT_FALSE(AsrModels::modelsExist(v3Folder_));
    EXPECT_FALSE(std::filesystem::exists(v3Folder_));

    serveTransducer();
    AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);

    EXPECT_TRUE(AsrModels::modelsExist(v3Folder_));
    EXPECT_EQ(checkpointRequests("model.safetensors"), 2u);
    for (const char* kept : {"config.json", "processor_config.json", "tokenizer.json"}) {
        EXPECT_EQ(checkpointRequests(kept), 1u) << kept;
    }
    EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
}

// A conversion the program did not finish (it was ended meanwhile) left the
// checked checkpoint and part of a model folder: the next load converts
// again from the kept files without fetching them.
TEST_F(ParakeetCheckpointDownloadTests, AnInterruptedConversionResumesFromTheKeptFiles) {
    serveTransducer();
    for (const auto& [name, body] : transducer_) {
        writeFile(staging() / "checkpoint" / name, body);
    }
    writeFile(staging() / "converted" / "Encoder.mlmodelc" / "model.pt", "half written");

    const AsrModels models = AsrModels::load(v3Folder_);

    EXPECT_EQ(models.decoder().folder(), v3Folder_ / "Decoder.mlmodelc");
    for (const auto& [name, body] : transducer_) {
        EXPECT_EQ(checkpointRequests(name), 0u) << name;
    }
    EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
}

// A made folder whose model no longer loads is repaired as any other: the
// loader deletes it and it is made again from the checkpoint, never from the
// export the hub does not serve.
TEST_F(ParakeetCheckpointDownloadTests, AFolderWhoseModelNoLongerLoadsIsMadeAgain) {
    serveTransducer();
    AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    writeFile(v3Folder_ / "Decoder.mlmodelc" / "model.pt", "not a module");

    const AsrModels models = AsrModels::load(v3Folder_);

    EXPECT_EQ(models.decoder().folder(), v3Folder_ / "Decoder.mlmodelc");
    EXPECT_EQ(checkpointRequests("model.safetensors"), 2u);
    EXPECT_EQ(fileRequests(Repo::parakeetV3, "Decoder.mlmodelc/model.pt"), 0u);
    EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
}

// A made folder that lost a file the models do not need to load (its
// vocabulary) is made again by the next download; the models alone do not
// make it count.
TEST_F(ParakeetCheckpointDownloadTests, AFolderThatLostItsVocabularyIsMadeAgain) {
    serveTransducer();
    AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    std::filesystem::remove(v3Folder_ / "parakeet_vocab.json");
    EXPECT_FALSE(AsrModels::modelsExist(v3Folder_));

    AsrModels::download(v3Folder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);

    EXPECT_TRUE(AsrModels::modelsExist(v3Folder_));
    EXPECT_EQ(checkpointRequests("model.safetensors"), 2u);
    EXPECT_THAT(entriesBesideTheModelFolder(), IsEmpty());
}

// The CTC checkpoint is stored in bfloat16 and its layers carry biases; the
// pair it becomes loads with the tokenizer's vocabulary.
TEST_F(ParakeetCheckpointDownloadTests, TheCtcPairIsMadeFromItsCheckpoint) {
    ParakeetTestCheckpointShape shape;
    shape.family = ml::CheckpointFamily::parakeetCtc;
    shape.dtype = "BF16";
    shape.attentionBias = true;
    shape.convolutionBias = true;
    const std::map<std::string, std::string> files = ParakeetTestCheckpoint::files(shape);
    const std::string repository =
        ParakeetTestCheckpoint::repository(ml::CheckpointFamily::parakeetCtc);
    hub_.script(LoopbackModelHub::listingPath(repository, ""), {403});
    ParakeetTestCheckpoint::serve(hub_, repository, files);
    const std::filesystem::path folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b);

    try {
        CtcModels::download(std::nullopt, CtcModelVariant::ctc06b);
        FAIL() << "a refused checkpoint is not downloaded";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_STREQ(error.what(), "Failed to download nvidia/parakeet-ctc-0.6b: HTTP status 403");
    }
    EXPECT_FALSE(CtcModels::modelsExist(folder));

    CtcModels::download(std::nullopt, CtcModelVariant::ctc06b);
    std::filesystem::remove(folder / "vocab.json");
    const CtcModels models = CtcModels::downloadAndLoad(std::nullopt, CtcModelVariant::ctc06b);

    EXPECT_TRUE(CtcModels::modelsExist(folder));
    EXPECT_EQ(models.melSpectrogram.folder(), folder / "MelSpectrogram.mlmodelc");
    EXPECT_EQ(models.encoder.folder(), folder / "AudioEncoder.mlmodelc");
    EXPECT_EQ(models.vocabulary.size(), static_cast<std::size_t>(shape.vocabularySize - 1));
    EXPECT_EQ(readFile(folder / "tokenizer.json"), files.at("tokenizer.json"));
    EXPECT_FALSE(std::filesystem::exists(
        ParakeetCheckpointDownload::stagingFolder(Repo::parakeetCtc06b, folder.parent_path())));
    const std::vector<std::string> paths = hub_.requestPaths();
    // Once refused, once made, and once more when its vocabulary was gone.
    EXPECT_EQ(std::count(paths.begin(), paths.end(),
                         LoopbackModelHub::filePath(repository, "model.safetensors")),
              2);
}

} // namespace parakeetCheckpointDownloadTests
} // namespace
} // namespace kestrune
