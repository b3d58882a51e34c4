/*
 * Loads model sets from disk and checks which files, compute units and vocabulary end up in the
 * result, and what is logged or thrown when a part is missing or damaged. A test first lays out a
 * folder, sometimes damages one file or goes offline, then calls a load function and compares the
 * outcome with the request log of the loopback hub. The request counts are as important as the
 * loaded set: they tell a load from disk apart from a repair or a fallback. Log sinks are
 * installed just before the load, so that the messages belong to it.
 */
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "ParakeetModelHubTest.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {

using test::RecordingLogSink;
using testing::Contains;
using testing::IsEmpty;
using testing::StartsWith;

// Differs from the version-2 list in the joint's name alone. The lists must match the names the
// loader requires for the version, or a placed set would count as incomplete.
const std::vector<std::string> v3Models{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
const std::vector<std::string> v2Models{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoder.mlmodelc", "JointDecision.mlmodelc"};
// No encoder entry: this version's encoder is fused, so a complete set has three models.
const std::vector<std::string> fusedModels{"Preprocessor.mlmodelc", "Decoder.mlmodelc",
                                           "JointDecision.mlmodelc"};
const std::vector<std::string> jaModels{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"};

// Reduces a model's folder to its last component, so that tests can compare names without the
// temporary root in front.
std::string fileName(const ml::MLModel& model) {
    return model.folder().filename().string();
}

// The version-2, fused and CTC-head repositories on the loopback hub under
// their real names, the hub's exports downloaded as they are. Version 3 is
// made from its publisher's checkpoint (ParakeetCheckpointDownloadTests);
// here its sets are laid out in place.
class AsrModelsLoadingTests : public test::ParakeetModelHubTest {
protected:
    // The CTC head has a repository of its own, apart from the fused set; it is served here so
    // that a fused set without a usable local head can still obtain one.
    AsrModelsLoadingTests() {
        serve(Repo::parakeetV2, v2Models, {{"parakeet_vocab.json", vocabularyList(3)}});
        serve(Repo::parakeetTdtCtc110m, fusedModels, {{"parakeet_vocab.json", vocabularyList(3)}});
        serve(Repo::parakeetCtc110m,
              {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc", "CtcHead.mlmodelc"},
              {{"vocab.json", vocabularyList(3)}});
    }

    // Takes the vocabulary as raw JSON text. An empty list is valid and loads as an empty
    // vocabulary, which suits tests that look at the models alone.
    void placeV3(const std::string& vocabulary) {
        place(v3Folder_, v3Models, {{"parakeet_vocab.json", vocabulary}});
    }

    void placeV2(const std::string& vocabulary) {
        place(v2Folder_, v2Models, {{"parakeet_vocab.json", vocabulary}});
    }

    // The last components must be the versions' own folder names, because fetched files land in a
    // folder of that name beside the one given. These initializers read models_, which the base
    // class has set up before them.
    const std::filesystem::path v2Folder_ = models_ / "parakeet-tdt-0.6b-v2";
    const std::filesystem::path v3Folder_ = models_ / "parakeet-tdt-0.6b-v3";
    const std::filesystem::path fusedFolder_ = models_ / "parakeet-tdt-ctc-110m";
};

TEST_F(AsrModelsLoadingTests, ACachedSetLoadsWithItsComputeUnitsAndVocabulary) {
    placeV3(R"(["<unk>", "\u2581hello", "\u2581world"])");
    const auto logs = RecordingLogSink::install();

    const AsrModels models = AsrModels::load(v3Folder_);

    EXPECT_THAT(hub_.requests(), IsEmpty());
    EXPECT_EQ(models.version(), AsrModelVersion::v3);
    EXPECT_TRUE(models.usesSplitFrontend());
    // Asserted, not just expected, because the following lines dereference the optional.
    ASSERT_TRUE(models.encoder().has_value());
    EXPECT_EQ(fileName(*models.encoder()), "Encoder.mlmodelc");
    EXPECT_EQ(fileName(models.preprocessor()), "Preprocessor.mlmodelc");
    EXPECT_EQ(fileName(models.decoder()), "Decoder.mlmodelc");
    EXPECT_EQ(fileName(models.joint()), "JointDecisionv3.mlmodelc");
    EXPECT_FALSE(models.ctcHead().has_value());
    // A split set's preprocessor runs on the CPU even though the set's configuration asks for the
    // Neural Engine; the encoder, decoder and joint follow the configuration.
    EXPECT_EQ(models.preprocessor().configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.encoder()->configuration().computeUnits,
              ml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(models.decoder().configuration().computeUnits,
              ml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(models.joint().configuration().computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    // Reports the configuration of the whole set, not the CPU setting given to the preprocessor.
    EXPECT_EQ(models.configuration(), AsrModels::defaultConfiguration());
    // For a list, the position becomes the token id, so the third piece gets id 2.
    EXPECT_EQ(models.vocabulary(),
              (ParakeetVocabulary{{0, "<unk>"}, {1, "\u2581hello"}, {2, "\u2581world"}}));

    const std::vector<std::string> messages = logs.sink().messages("AsrModels");
    const std::string vocabularyPath = (v3Folder_ / "parakeet_vocab.json").string();
    EXPECT_THAT(
        messages,
        testing::IsSupersetOf(
            {"Loading ASR models from: " + v3Folder_.string(),
             std::string("Loaded Preprocessor.mlmodelc with compute units: cpuOnly"),
             std::string("Loaded Encoder.mlmodelc with compute units: cpuAndNeuralEngine"),
             std::string("Loaded JointDecisionv3.mlmodelc"),
             "Loaded vocabulary with 3 tokens from " + vocabularyPath,
             std::string("Successfully loaded all ASR models with optimized compute units")}));
    // The success line must come last, after the vocabulary has been read; otherwise a load that
    // fails there would already have reported success.
    EXPECT_EQ(messages.back(), "Successfully loaded all ASR models with optimized compute units");

    // Copies share the models.
    const AsrModels copy = models;
    // Compares addresses, not contents: equal contents would also hold for a deep copy.
    EXPECT_EQ(&copy.vocabulary(), &models.vocabulary());
}

// Separate encoder units override the configuration for the encoder alone. With cpuAndGPU for the
// set and cpuOnly for the encoder, the encoder gets cpuOnly, the decoder cpuAndGPU, and the
// preprocessor stays on cpuOnly as in any split set here.
TEST_F(AsrModelsLoadingTests, TheEncoderRunsOnItsOwnComputeUnits) {
    placeV3("[]");
    struct Case {
        ml::MLComputeUnits units;
        std::string logged;
    };
    // The second case casts a number outside the named units: it must reach the model unchanged
    // and be logged with its number instead of failing.
    for (const Case& entry : {Case{ml::MLComputeUnits::cpuOnly, "cpuOnly"},
                              Case{static_cast<ml::MLComputeUnits>(7), "unknown(7)"}}) {
        const auto logs = RecordingLogSink::install();
        const ml::MLModelConfiguration configuration{ml::MLComputeUnits::cpuAndGPU, false};

        const AsrModels models = AsrModels::load(v3Folder_, configuration, AsrModelVersion::v3,
                                                 ParakeetEncoderPrecision::int8, entry.units);

        EXPECT_EQ(models.encoder()->configuration().computeUnits, entry.units);
        EXPECT_EQ(models.preprocessor().configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
        EXPECT_EQ(models.decoder().configuration().computeUnits, ml::MLComputeUnits::cpuAndGPU);
        EXPECT_EQ(models.configuration(), configuration);
        EXPECT_THAT(logs.sink().messages("AsrModels"),
                    Contains("Loaded Encoder.mlmodelc with compute units: " + entry.logged));
    }
}

// The offline attempt has to come first, since the online load fills the folder and a later
// offline load would then find a complete set.
TEST_F(AsrModelsLoadingTests, AnEmptyFolderIsFetchedUnlessOffline) {
    DownloadUtils::enforceOffline = true;
    EXPECT_THROW(AsrModels::load(v2Folder_, std::nullopt, AsrModelVersion::v2), OfflineError);
    EXPECT_THAT(hub_.requests(), IsEmpty());

    DownloadUtils::enforceOffline = false;
    const AsrModels models = AsrModels::load(v2Folder_, std::nullopt, AsrModelVersion::v2);
    EXPECT_TRUE(models.encoder().has_value());
    EXPECT_EQ(models.vocabulary().size(), 3u);
}

// A damaged module is fetched once more; when the fresh copy fails too, that
// failure is the answer and nothing is fetched again.
TEST_F(AsrModelsLoadingTests, ADamagedModuleIsRefetchedOnce) {
    placeV2("[]");
    // The file still exists, so a check for presence passes and the damage shows only when the
    // module is loaded.
    writeFile(v2Folder_ / "Decoder.mlmodelc" / "model.pt", "not a module");

    const AsrModels repaired = AsrModels::load(v2Folder_, std::nullopt, AsrModelVersion::v2);

    EXPECT_EQ(fileName(repaired.decoder()), "Decoder.mlmodelc");
    EXPECT_EQ(fileRequests(Repo::parakeetV2, "Decoder.mlmodelc/model.pt"), 1u);

    // Damages both the local and the served copy, so the refetch succeeds as a transfer but brings
    // another file that does not load.
    writeFile(v2Folder_ / "Decoder.mlmodelc" / "model.pt", "not a module");
    hub_.setFile(remotePath(Repo::parakeetV2), "Decoder.mlmodelc/model.pt", "not a module either");
    // The module loader's own error reaches the caller; it is not wrapped in an AsrModelsError.
    EXPECT_THROW(AsrModels::load(v2Folder_, std::nullopt, AsrModelVersion::v2), ml::MLModelError);
    // The count runs on from the first part: one fetch for the repair and one for this failed
    // attempt. A three would mean that the loader had retried again.
    EXPECT_EQ(fileRequests(Repo::parakeetV2, "Decoder.mlmodelc/model.pt"), 2u);
}

TEST_F(AsrModelsLoadingTests, AModelNameThatIsAPlainFileIsRepaired) {
    placeV2("[]");
    // The directory must go first, because a plain file cannot be written under a name a directory
    // still holds.
    std::filesystem::remove_all(v2Folder_ / "Encoder.mlmodelc");
    writeFile(v2Folder_ / "Encoder.mlmodelc", "a plain file");
    // Present as far as existence goes, so download() leaves it to load().
    EXPECT_TRUE(AsrModels::modelsExist(v2Folder_));

    const AsrModels models =
        AsrModels::downloadAndLoad(v2Folder_, std::nullopt, AsrModelVersion::v2);

    // The repair has to replace the plain file with a real model folder, not merely write beside
    // it.
    EXPECT_TRUE(std::filesystem::is_directory(v2Folder_ / "Encoder.mlmodelc"));
    EXPECT_EQ(fileRequests(Repo::parakeetV2, "Encoder.mlmodelc/model.pt"), 1u);
}

TEST_F(AsrModelsLoadingTests, FusedSetWithALocalCtcHead) {
    place(fusedFolder_, fusedModels, {{"parakeet_vocab.json", "[]"}});
    // Placed by a separate call because the head is an optional extra and not part of the fused
    // set's required models.
    place(fusedFolder_, {"CtcHead.mlmodelc"}, {});
    const auto logs = RecordingLogSink::install();
    const ml::MLModelConfiguration configuration{ml::MLComputeUnits::cpuAndGPU, true};

    const AsrModels models =
        AsrModels::load(fusedFolder_, configuration, AsrModelVersion::tdtCtc110m,
                        ParakeetEncoderPrecision::int8, std::nullopt);

    EXPECT_FALSE(models.usesSplitFrontend());
    EXPECT_FALSE(models.encoder().has_value());
    ASSERT_TRUE(models.ctcHead().has_value());
    // The head takes the caller's compute units but not its low-precision flag: true goes in and
    // false is expected.
    EXPECT_EQ(models.ctcHead()->configuration(),
              (ml::MLModelConfiguration{ml::MLComputeUnits::cpuAndGPU, false}));
    // In a fused set the preprocessor contains the encoder, so it follows the caller's units
    // instead of being held to the CPU like a split set's preprocessor.
    EXPECT_EQ(models.preprocessor().configuration().computeUnits, ml::MLComputeUnits::cpuAndGPU);
    EXPECT_THAT(logs.sink().messages("AsrModels"),
                Contains("[Beta] Loaded CTC head model from local directory"));
    // A local head that loads is used as it is, without asking its repository.
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(AsrModelsLoadingTests, ABrokenLocalCtcHeadFallsBackToItsRepository) {
    place(fusedFolder_, fusedModels, {{"parakeet_vocab.json", "[]"}});
    // The head's folder exists but its module cannot be loaded, which leads to the fallback and
    // not to a failed load of the whole set.
    writeFile(fusedFolder_ / "CtcHead.mlmodelc" / "model.pt", "not a module");
    const auto logs = RecordingLogSink::install();

    const AsrModels models =
        AsrModels::load(fusedFolder_, std::nullopt, AsrModelVersion::tdtCtc110m);

    ASSERT_TRUE(models.ctcHead().has_value());
    // The replacement is loaded from the head repository's own folder, which keeps the -coreml
    // suffix, and not from the damaged folder inside the fused set.
    EXPECT_EQ(models.ctcHead()->folder(),
              models_ / "parakeet-ctc-110m-coreml" / "CtcHead.mlmodelc");
    const std::vector<std::string> messages = logs.sink().messages("AsrModels");
    EXPECT_THAT(messages, Contains("CTC head model found but failed to load: " +
                                   (fusedFolder_ / "CtcHead.mlmodelc").string()));
    EXPECT_THAT(messages, Contains("[Beta] Loaded CTC head model from HF repo"));
}

TEST_F(AsrModelsLoadingTests, OfflineAMissingOrBrokenCtcHeadLeavesTheSetWithoutOne) {
    place(fusedFolder_, fusedModels, {{"parakeet_vocab.json", "[]"}});
    // Being offline closes the fallback to the repository, so the load must go on without a head;
    // the set itself is complete on disk.
    DownloadUtils::enforceOffline = true;
    // The missing case runs first, because the broken file written for the second pass stays in
    // the folder.
    for (const bool broken : {false, true}) {
        if (broken) {
            writeFile(fusedFolder_ / "CtcHead.mlmodelc" / "model.pt", "not a module");
        }
        const auto logs = RecordingLogSink::install();

        const AsrModels models =
            AsrModels::load(fusedFolder_, std::nullopt, AsrModelVersion::tdtCtc110m);

        EXPECT_FALSE(models.ctcHead().has_value());
        const std::vector<std::string> messages = logs.sink().messages("AsrModels");
        EXPECT_THAT(messages, Contains(StartsWith("CTC head model not available: Kestrune offline "
                                                  "mode: required models missing")))
            << broken;
        // Counted exactly: the message about a head that was found must appear once for the broken
        // head and not at all for the missing one.
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& message) {
                                    return message.starts_with(
                                        "CTC head model found but failed to load: ");
                                }),
                  broken ? 1 : 0);
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

// The rows separate three outcomes: no file, text that cannot be taken as a list or table, and a
// list or table whose values are not strings. A bare string is valid JSON but belongs to the
// second group.
TEST_F(AsrModelsLoadingTests, VocabularyFailures) {
    struct Case {
        const char* label;
        std::optional<std::string> vocabulary;
        std::string description;
        // The start of the one warning or error line expected, or nullopt when the failure must be
        // thrown without such a line.
        std::optional<std::string> logged;
    };
    const std::string path = (v3Folder_ / "parakeet_vocab.json").string();
    const Case cases[] = {
        {"missing", std::nullopt, "ASR model 'parakeet_vocab.json' not found at: " + path,
         "Vocabulary file not found at " + path +
             ". Please ensure the vocab file is downloaded with the models."},
        {"not JSON", "vocabulary", "Failed to load ASR models: Vocabulary parsing failed",
         "Failed to load or parse vocabulary file at " + path + ": "},
        {"a bare string", "\"piece\"", "Failed to load ASR models: Vocabulary parsing failed",
         "Failed to load or parse vocabulary file at " + path + ": "},
        {"a list of numbers", "[1, 2, 3]",
         "Failed to load ASR models: Vocabulary file has unexpected format", std::nullopt},
        {"a table of numbers", R"({"0": 1})",
         "Failed to load ASR models: Vocabulary file has unexpected format", std::nullopt},
    };
    for (const Case& entry : cases) {
        std::filesystem::remove_all(v3Folder_);
        // Rebuilds the complete set for every row and then removes the vocabulary, so nothing
        // carries over from the row before and only the vocabulary differs.
        placeV3("[]");
        std::filesystem::remove(v3Folder_ / "parakeet_vocab.json");
        if (entry.vocabulary) {
            writeFile(v3Folder_ / "parakeet_vocab.json", *entry.vocabulary);
        }
        const auto logs = RecordingLogSink::install();
        try {
            AsrModels::load(v3Folder_);
            // Unlike FAIL, this does not return from the test, so the remaining rows still run.
            ADD_FAILURE() << entry.label << ": must fail";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(std::string(error.what()), entry.description) << entry.label;
        }
        const std::vector<test::RecordedLogEntry> lines = logs.sink().entries();
        // Counts warnings and errors by level, so that an additional failure line with unexpected
        // wording is noticed too.
        const auto failureLines =
            std::count_if(lines.begin(), lines.end(), [](const test::RecordedLogEntry& line) {
                return line.category == "AsrModels" &&
                       (line.level == LogLevel::warning || line.level == LogLevel::error);
            });
        EXPECT_EQ(failureLines, entry.logged ? 1 : 0) << entry.label;
        if (entry.logged) {
            // Matches the beginning only, since the parser's own description follows the colon.
            EXPECT_THAT(logs.sink().messages("AsrModels"), Contains(StartsWith(*entry.logged)))
                << entry.label;
        }
    }
    // load() reports a missing vocabulary and does not fetch it, unlike download().
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(AsrModelsLoadingTests, AJapaneseSetNeedsItsOwnVocabulary) {
    const std::filesystem::path folder = models_ / "parakeet-ja";
    // The folder has every model, but its vocabulary carries the name used by other versions,
    // which must not be accepted in place of vocab.json.
    place(folder, jaModels, {{"parakeet_vocab.json", "[]"}});
    // If the loader tried to fetch the file, an OfflineError would escape the handler below and
    // fail the test.
    DownloadUtils::enforceOffline = true;
    try {
        AsrModels::load(folder, std::nullopt, AsrModelVersion::tdtJa);
        FAIL() << "the Japanese set reads vocab.json";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        EXPECT_EQ(error.payload(), "vocab.json");
        EXPECT_EQ(error.location(), folder / "vocab.json");
    }

    // A table gives the ids as string keys, which may leave gaps: here 0 and 3072 with nothing
    // between them.
    writeFile(folder / "vocab.json", R"({"0": "<unk>", "3072": "<blank>"})");
    const AsrModels models = AsrModels::load(folder, std::nullopt, AsrModelVersion::tdtJa);
    EXPECT_EQ(fileName(models.decoder()), "Decoderv2.mlmodelc");
    EXPECT_EQ(fileName(models.joint()), "Jointerv2.mlmodelc");
    EXPECT_EQ(models.vocabulary().at(3072), "<blank>");
}

TEST_F(AsrModelsLoadingTests, DefaultFolderLoads) {
    const std::filesystem::path defaultV3 = AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    // The two tokens set this vocabulary apart from the empty one of the neighbouring set, so the
    // size check below shows which folder was read.
    place(defaultV3, v3Models, {{"parakeet_vocab.json", vocabularyList(2)}});
    // Another version cached beside it changes nothing.
    place(AsrModels::defaultCacheDirectory(AsrModelVersion::tdtCtc110m), fusedModels,
          {{"parakeet_vocab.json", "[]"}});

    const AsrModels recovered = AsrModels::loadWithAutoRecovery();
    EXPECT_EQ(recovered.version(), AsrModelVersion::v3);
    EXPECT_EQ(recovered.preprocessor().folder(), defaultV3 / "Preprocessor.mlmodelc");
    EXPECT_EQ(recovered.vocabulary().size(), 2u);

    // With no folder given, the version passed selects the default directory, even though a v3 set
    // lies beside it.
    const AsrModels cached = AsrModels::loadFromCache(std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(cached.version(), AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(cached.decoder().folder(),
              AsrModels::defaultCacheDirectory(AsrModelVersion::tdtCtc110m) / "Decoder.mlmodelc");
}

} // namespace
} // namespace kestrune
