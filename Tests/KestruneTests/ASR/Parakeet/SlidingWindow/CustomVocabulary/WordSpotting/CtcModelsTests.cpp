/*
 * Tests fetching and loading a folder of CTC models against a loopback hub. CtcModels::download
 * completes a folder, load reads one and may replace it from the hub when a model is broken,
 * downloadAndLoad does both, and loadDirect works from the folder alone. The tests place whole,
 * partial or broken folders, run one of these, and then judge it by the hub's request counts, the
 * files left on disk and the log messages.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace ctcModelsTests {

using test::RecordingLogSink;
using testing::Contains;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

const std::vector<std::string> ctcModels{"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"};
const std::string vocabulary = R"({"0": "<unk>", "1": "\u2581a", "2": "b"})";
const std::string tokenizer =
    R"({"model": {"type": "BPE", "vocab": {"a": 0, "\u2581": 1}, "merges": []}})";

// The 110M CTC repository on the loopback hub with its two models,
// "vocab.json" and "tokenizer.json", the hub's export downloaded as it is.
// (The 0.6B pair is made from its publisher's checkpoint; see
// ParakeetCheckpointDownloadTests.)
class CtcModelsTests : public test::ParakeetModelHubTest {
protected:
    CtcModelsTests() {
        serve(Repo::parakeetCtc110m, ctcModels,
              {{"vocab.json", vocabulary}, {"tokenizer.json", tokenizer}});
    }

    // Leaves out tokenizer.json on purpose: the two models and the vocabulary are enough for a
    // folder to count as present.
    void placeComplete(const std::filesystem::path& folder) {
        place(folder, ctcModels, {{"vocab.json", vocabulary}});
    }

    // The file stays in place with unusable content, so presence checks still pass and the fault
    // appears only when the model is loaded.
    static void breakModel(const std::filesystem::path& folder, const std::string& model) {
        writeFile(folder / model / "model.pt", "not a TorchScript archive");
    }

    std::size_t requests(const std::string& path) const {
        return fileRequests(Repo::parakeetCtc110m, path);
    }

    // The name matches the 110M variant's cache folder name, so downloads for that variant land
    // here.
    const std::filesystem::path folder_ = models_ / "parakeet-ctc-110m-coreml";
};

TEST_F(CtcModelsTests, ACompleteFolderIsUsedWithoutAnyRequest) {
    placeComplete(folder_);
    const auto logs = RecordingLogSink::install();

    // The folder is handed back as it is, since nothing is missing.
    EXPECT_EQ(CtcModels::download(folder_, CtcModelVariant::ctc110m), folder_);
    const CtcModels models = CtcModels::load(folder_, CtcModelVariant::ctc110m);

    EXPECT_THAT(hub_.requests(), IsEmpty());
    EXPECT_EQ(models.variant, CtcModelVariant::ctc110m);
    EXPECT_EQ(models.melSpectrogram.folder().filename(), "MelSpectrogram.mlmodelc");
    EXPECT_EQ(models.encoder.folder().filename(), "AudioEncoder.mlmodelc");
    EXPECT_EQ(models.configuration, CtcModels::defaultConfiguration());
    EXPECT_EQ(models.configuration.computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(models.configuration.allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(models.vocabulary, (ParakeetVocabulary{{0, "<unk>"}, {1, "\u2581a"}, {2, "b"}}));
    // An exact, ordered list: the first two lines come from download, the other three from load.
    EXPECT_THAT(logs.sink().messages("CtcModels"),
                testing::ElementsAre(
                    "Preparing CTC models (Parakeet CTC 110M (hybrid)) at: " + folder_.string(),
                    "CTC models already present at: " + folder_.string(),
                    "Loading CTC models (Parakeet CTC 110M (hybrid)) from: " + folder_.string(),
                    "Loaded CTC vocabulary with 3 tokens from " + (folder_ / "vocab.json").string(),
                    "Successfully loaded CTC models (Parakeet CTC 110M (hybrid)) and vocabulary"));
}

TEST_F(CtcModelsTests, AFolderLackingOnlyItsVocabularyIsCompletedByDownload) {
    // Both models but no vocabulary, which is not yet a complete folder.
    place(folder_, ctcModels, {});
    EXPECT_FALSE(CtcModels::modelsExist(folder_));

    EXPECT_EQ(CtcModels::download(folder_, CtcModelVariant::ctc110m), folder_);

    EXPECT_TRUE(CtcModels::modelsExist(folder_));
    EXPECT_EQ(requests("vocab.json"), 1u);
    // Files already on disk are not fetched again; only the missing one is.
    EXPECT_EQ(requests("MelSpectrogram.mlmodelc/model.pt"), 0u);
    EXPECT_EQ(requests("AudioEncoder.mlmodelc/model.pt"), 0u);
    EXPECT_EQ(CtcModels::load(folder_, CtcModelVariant::ctc110m).vocabulary.size(), 3u);
}

TEST_F(CtcModelsTests, AnEmptyDefaultFolderIsFetchedOnceAndLoaded) {
    // Without a directory the variant's default cache folder is used.
    const CtcModels models = CtcModels::downloadAndLoad(std::nullopt, CtcModelVariant::ctc110m);

    const std::filesystem::path folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
    EXPECT_EQ(folder, root_ / "data" / "Kestrune" / "Models" / "parakeet-ctc-110m-coreml");
    EXPECT_EQ(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b),
              root_ / "data" / "Kestrune" / "Models" / "parakeet-ctc-0.6b-coreml");
    EXPECT_TRUE(CtcModels::modelsExist(folder));
    // The download brings the tokenizer along even though the presence check does not ask for it.
    EXPECT_TRUE(std::filesystem::exists(folder / "tokenizer.json"));
    EXPECT_EQ(models.variant, CtcModelVariant::ctc110m);
    EXPECT_EQ(models.vocabulary.size(), 3u);
    for (const std::string& path : {std::string("vocab.json"), std::string("tokenizer.json"),
                                    std::string("MelSpectrogram.mlmodelc/model.pt"),
                                    std::string("AudioEncoder.mlmodelc/model.pt")}) {
        EXPECT_EQ(requests(path), 1u) << path;
    }
}

TEST_F(CtcModelsTests, ABrokenModelIsDeletedAndFetchedAgainOnce) {
    placeComplete(folder_);
    breakModel(folder_, "AudioEncoder.mlmodelc");
    const auto logs = RecordingLogSink::install();

    const CtcModels models = CtcModels::load(folder_, CtcModelVariant::ctc110m);

    EXPECT_EQ(models.encoder.folder().filename(), "AudioEncoder.mlmodelc");
    // Recovery deletes the whole folder, not just the broken model, so the intact mel model is
    // fetched again as well.
    EXPECT_EQ(requests("AudioEncoder.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(requests("MelSpectrogram.mlmodelc/model.pt"), 1u);
    const std::vector<std::string> messages = logs.sink().messages("DownloadUtils");
    EXPECT_THAT(messages, Contains(StartsWith("First load failed: ")));
    EXPECT_THAT(messages, Contains("Successfully deleted corrupted cache at " + folder_.string()));
}

TEST_F(CtcModelsTests, ABrokenModelThatComesBackBrokenFailsAfterOneRefetch) {
    placeComplete(folder_);
    breakModel(folder_, "AudioEncoder.mlmodelc");
    // The hub now serves a bad copy too, so the second load fails like the first. One request in
    // all shows that the retry is not repeated.
    hub_.setFile(remotePath(Repo::parakeetCtc110m), "AudioEncoder.mlmodelc/model.pt",
                 "still not a TorchScript archive");

    EXPECT_ANY_THROW(CtcModels::load(folder_, CtcModelVariant::ctc110m));
    EXPECT_EQ(requests("AudioEncoder.mlmodelc/model.pt"), 1u);
}

TEST_F(CtcModelsTests, OfflineModeLeavesTheFolderUntouched) {
    // Must be set before the load, as it turns the delete-and-refetch recovery into a plain
    // failure.
    DownloadUtils::enforceOffline = true;
    placeComplete(folder_);
    breakModel(folder_, "AudioEncoder.mlmodelc");
    const auto logs = RecordingLogSink::install();

    EXPECT_ANY_THROW(CtcModels::load(folder_, CtcModelVariant::ctc110m));

    EXPECT_THAT(logs.sink().messages("DownloadUtils"),
                Contains(StartsWith("Offline mode: load failed and re-download blocked. ")));
    // The broken file is still there: offline, nothing could replace it, so the folder is not
    // deleted.
    EXPECT_EQ(readFile(folder_ / "AudioEncoder.mlmodelc" / "model.pt"),
              "not a TorchScript archive");
    // Presence says nothing about whether a model can be loaded; the encoder here is still broken.
    EXPECT_TRUE(CtcModels::modelsExist(folder_));

    // An incomplete folder is not reported ready either.
    std::filesystem::remove(folder_ / "vocab.json");
    // download throws here instead of returning the path, so a caller never takes the incomplete
    // folder for a finished one.
    EXPECT_THROW(CtcModels::download(folder_, CtcModelVariant::ctc110m), OfflineError);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "vocab.json"));
    // Covers both the failed load and the refused download.
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(CtcModelsTests, ForceDeletesOnlyTheFolderTheFilesLandIn) {
    // A sibling of folder_ with a name of its own. The files go to the variant's folder beside it,
    // while the call still returns the path it was given.
    const std::filesystem::path custom = models_ / "my-ctc-models";
    writeFile(custom / "keep.txt", "mine");

    EXPECT_EQ(CtcModels::download(custom, CtcModelVariant::ctc110m, true), custom);

    // The forced delete is aimed at the folder that receives the files, so the caller's own
    // directory keeps its contents.
    EXPECT_EQ(readFile(custom / "keep.txt"), "mine");
    EXPECT_TRUE(CtcModels::modelsExist(folder_));

    // Marks the old contents: the file vanishes only if the folder is really deleted and not just
    // written over.
    writeFile(folder_ / "stale.txt", "old");
    EXPECT_EQ(CtcModels::download(folder_, CtcModelVariant::ctc110m, true), folder_);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "stale.txt"));
    EXPECT_TRUE(CtcModels::modelsExist(folder_));
    // One fetch for each of the two forced downloads; the second happens although the folder was
    // complete.
    EXPECT_EQ(requests("vocab.json"), 2u);
}

TEST_F(CtcModelsTests, LoadingFromTheHubDoesNotFetchAMissingVocabulary) {
    // Both models load, so the recovery for broken models does not start and the missing
    // vocabulary is reported as an error. Completing such a folder is left to download.
    place(folder_, ctcModels, {});

    try {
        CtcModels::load(folder_, CtcModelVariant::ctc110m);
        ADD_FAILURE() << "loaded";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        EXPECT_EQ(std::string(error.what()),
                  "ASR model 'vocab.json' not found at: " + (folder_ / "vocab.json").string());
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(CtcModelsTests, VocabularyKeysAreStrictDecimalsAndOtherShapesGiveNothing) {
    struct Case {
        const char* name;
        std::string document;
        ParakeetVocabulary expected;
    };
    // A sign is accepted, so "+1" becomes 1 and "-2" stays negative. Keys with spaces, trailing
    // letters, a bare sign or no text are dropped one by one, but a single value that is not a
    // string empties the whole vocabulary, including the good entry "0".
    const std::vector<Case> cases{
        {"signed and odd keys",
         R"({"0": "a", "+1": "b", "-2": "c", " 7": "x", "7x": "y", "+": "z", "": "e", "8 ": "w"})",
         {{0, "a"}, {1, "b"}, {-2, "c"}}},
        {"an array", R"(["a", "b"])", {}},
        {"a number among the values", R"({"0": "a", "1": 2})", {}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case starts from a fresh folder, so no earlier vocabulary can be read by mistake.
        std::filesystem::remove_all(folder_);
        place(folder_, ctcModels, {{"vocab.json", entry.document}});
        const auto logs = RecordingLogSink::install();

        const CtcModels models = CtcModels::loadDirect(folder_, CtcModelVariant::ctc110m);

        EXPECT_EQ(models.vocabulary, entry.expected);
        // A vocabulary of another shape is not an error: the models still load and the count is 0.
        EXPECT_THAT(logs.sink().messages("CtcModels"),
                    Contains("Successfully loaded CTC models directly (" +
                             std::to_string(entry.expected.size()) + " vocab tokens)"));
    }

    std::filesystem::remove_all(folder_);
    place(folder_, ctcModels, {{"vocab.json", "{not json"}});
    // Text that is not JSON at all does throw, unlike valid JSON of the wrong shape.
    EXPECT_ANY_THROW(CtcModels::loadDirect(folder_, CtcModelVariant::ctc110m));
}

TEST_F(CtcModelsTests, DirectLoadingNeedsBothModelFolders) {
    // Only the encoder is placed, so the mel model is the one reported.
    place(folder_, {"AudioEncoder.mlmodelc"}, {{"vocab.json", vocabulary}});

    try {
        CtcModels::loadDirect(folder_, CtcModelVariant::ctc110m);
        ADD_FAILURE() << "loaded";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        // The error names the model without its extension, while the path keeps the full folder
        // name.
        EXPECT_EQ(std::string(error.what()), "ASR model 'MelSpectrogram' not found at: " +
                                                 (folder_ / "MelSpectrogram.mlmodelc").string());
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(CtcModelsTests, DirectLoadingCompilesAModelThatDoesNotLoad) {
    placeComplete(folder_);
    breakModel(folder_, "AudioEncoder.mlmodelc");
    const auto logs = RecordingLogSink::install();

    // The mel model loads, the encoder does not, and the compilation tried as a fallback cannot
    // use the broken file either, so the error reaches the caller.
    EXPECT_ANY_THROW(CtcModels::loadDirect(folder_, CtcModelVariant::ctc110m));

    const std::vector<std::string> messages = logs.sink().messages("CtcModels");
    EXPECT_THAT(messages, Contains("Loaded MelSpectrogram directly from: " +
                                   (folder_ / "MelSpectrogram.mlmodelc").string()));
    EXPECT_THAT(messages, Contains("Direct load failed, attempting compilation..."));
    EXPECT_THAT(messages, Not(Contains(StartsWith("Loaded AudioEncoder directly"))));
    // Unlike load, this path does not turn to the hub to replace a broken model.
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

} // namespace ctcModelsTests
} // namespace
} // namespace kestrune
