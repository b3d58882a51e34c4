/*
 * Checks how a model store loads, hands out, drops and reports its models from a local folder.
 * Test models are written under a temporary root, a store is built over that root, and
 * loadIfNeeded reads the text encoder, duration predictor and vocoder; a vector estimator follows
 * on the first request for a latent length that needs it. The order matters: files must be in
 * place before the load that reads them, and the model accessors throw notInitialized until a load
 * has run. Results are judged by returned values, by error case and message, and by the log lines
 * recorded under the store's category.
 */
#include "Kestrune/TTS/Supertonic3/Assets/Supertonic3ModelStore.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Supertonic3Failure.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/Supertonic3/Supertonic3TestHub.h"
#include "TTS/Supertonic3/Supertonic3TestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrune {
namespace supertonic3ModelStoreTests {

using ml::MLComputeUnits;
using std::filesystem::path;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;

// Recorded log lines are filtered by this string, so it has to equal the category the store logs
// under; otherwise the message lists below come back empty.
constexpr const char* category = "Supertonic3ModelStore";

using test::supertonic3FailureOf;

// A model folder of generated models in a temporary cache root, and a hub
// that has nothing, so a download would be seen.
class Supertonic3ModelStoreTests : public testing::Test {
protected:
    // Clears what an interrupted earlier run may have left, since a stale model folder would pass
    // for a cached one. The members, root_ among them, are already built when this body runs.
    Supertonic3ModelStoreTests() { std::filesystem::remove_all(root_); }
    ~Supertonic3ModelStoreTests() override { std::filesystem::remove_all(root_); }

    // Has to stay above folder_, which is computed from it: members are initialised in declaration
    // order.
    const path root_ = test::temporaryTestFolder("root");
    const path folder_ = root_ / "supertonic-3";
    test::Supertonic3TestHub hub_;
    test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
};

// Building a store reads no model. The accessors, repoDir and unicodeIndexerURL included, throw
// notInitialized, while config already answers with the defaults.
TEST_F(Supertonic3ModelStoreTests, NothingIsThereBeforeALoad) {
    Supertonic3ModelStore store(root_, MLComputeUnits::all, VE::defaultValue());
    EXPECT_EQ(store.config(), Supertonic3Config::defaults());
    for (const auto& action : std::initializer_list<std::function<void()>>{
             [&] { store.textEncoder(); }, [&] { store.durationPredictor(); },
             [&] { store.vocoder(); }, [&] { store.repoDir(); }, [&] { store.unicodeIndexerURL(); },
             [&] {
                 store.vectorEstimator(10);
             }}) {
        supertonic3FailureOf(action, Supertonic3Error::Case::notInitialized);
    }
    // The fixture removed the root beforehand, so this shows that neither the constructor nor the
    // refused calls created it.
    EXPECT_FALSE(std::filesystem::exists(root_));
}

// The estimator comes in fixed lengths of 128, 256 and 512. A request gets the smallest bucket
// that holds it, and a bucket's model is read from disk once, when a length first falls into it.
TEST_F(Supertonic3ModelStoreTests, BucketedEstimatorsLoadOnceEachOnFirstNeed) {
    test::writeSupertonic3TestModels(folder_, "ane-int4");
    Supertonic3ModelStore store(root_, MLComputeUnits::all, VE::aneBucketed(Q::int4));
    store.loadIfNeeded();
    EXPECT_EQ(store.repoDir(), folder_);
    EXPECT_EQ(store.unicodeIndexerURL(), folder_ / "unicode_indexer.json");
    // Covers both sides of an edge: 128 still fits the first bucket, 129 moves on to 256. Zero and
    // negative lengths land in 128. The first three rows touch the buckets in rising order, which
    // fixes the order of the last three log messages; the other rows reuse loaded models.
    const struct {
        std::int64_t length;
        std::int64_t bucket;
    } cases[] = {{128, 128}, {129, 256}, {512, 512}, {0, 128}, {-5, 128}, {17, 128}, {300, 512}};
    for (const auto& [length, bucket] : cases) {
        const Supertonic3ModelStore::VectorEstimatorChoice choice = store.vectorEstimator(length);
        EXPECT_EQ(choice.paddedLength, bucket) << length;
        EXPECT_EQ(choice.model.folder().filename(),
                  "VectorEstimator_L" + std::to_string(bucket) + "_int4.mlmodelc");
        // The store was asked for all units, yet a bucketed estimator is narrowed to CPU and
        // Neural Engine.
        EXPECT_EQ(choice.model.configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    }
    // One past the largest bucket is refused rather than cut to 512, and the message tells the
    // caller which kind of estimator to choose instead.
    EXPECT_EQ(supertonic3FailureOf([&] { store.vectorEstimator(513); },
                                   Supertonic3Error::Case::inferenceFailed),
              "Supertonic3 vector_estimator inference failed: latent length 513 exceeds largest "
              "ANE bucket 512; use a dynamic VectorEstimator");
    // Loaded already: the files are no longer needed.
    std::filesystem::remove_all(folder_ / "VectorEstimatorVariants");
    // 200 falls into bucket 256, whose folder has just been deleted, so the answer can come only
    // from memory.
    EXPECT_EQ(store.vectorEstimator(200).paddedLength, 256);
    EXPECT_THAT(hub_.hub().requestPaths(), IsEmpty());
    const std::vector<std::string> messages = logs_.sink().messages(category);
    // Five lines from loadIfNeeded and one for each of the three buckets, although eight lengths
    // were served. The assertion is fatal because the lines below index up to 7.
    ASSERT_EQ(messages.size(), 8U);
    EXPECT_EQ(messages[0],
              "Loading Supertonic-3 TorchScript models from " + folder_.string() + "\u2026");
    EXPECT_EQ(messages[1], "Loaded TextEncoder.mlmodelc");
    EXPECT_EQ(messages[2], "Loaded DurationPredictor.mlmodelc");
    EXPECT_EQ(messages[3], "Loaded Vocoder.mlmodelc");
    // The elapsed time differs from run to run, so only its form with two decimals is checked.
    EXPECT_THAT(messages[4],
                testing::MatchesRegex("Supertonic-3 models loaded in [0-9]+\\.[0-9][0-9]s"));
    EXPECT_EQ(messages[5], "Loaded VectorEstimatorVariants/VectorEstimator_L128_int4.mlmodelc");
    EXPECT_EQ(messages[6], "Loaded VectorEstimatorVariants/VectorEstimator_L256_int4.mlmodelc");
    EXPECT_EQ(messages[7], "Loaded VectorEstimatorVariants/VectorEstimator_L512_int4.mlmodelc");
}

// The three fixed stages take the requested units unchanged, while the estimator may be given
// others. A dynamic estimator asked to run on CPU and Neural Engine gets CPU and GPU instead; a
// request for CPU alone is kept by dynamic and bucketed estimators alike.
TEST_F(Supertonic3ModelStoreTests, EachEstimatorVariantRecordsItsComputeUnits) {
    const struct {
        std::string variant;
        VE estimator;
        MLComputeUnits requested;
        MLComputeUnits stages;
        MLComputeUnits estimatorUnits;
        std::string estimatorFolder;
    } cases[] = {
        {"dyn-int6", VE::dynamic(Q::int6), MLComputeUnits::cpuAndNeuralEngine,
         MLComputeUnits::cpuAndNeuralEngine, MLComputeUnits::cpuAndGPU,
         "VectorEstimator_int6.mlmodelc"},
        {"dyn-int8", VE::dynamic(Q::int8), MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly,
         MLComputeUnits::cpuOnly, "VectorEstimator_int8.mlmodelc"},
        {"", VE::fp16Dynamic(), MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU,
         MLComputeUnits::cpuAndGPU, "VectorEstimator.mlmodelc"},
        {"ane-int8", VE::aneBucketed(Q::int8), MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly,
         MLComputeUnits::cpuOnly, "VectorEstimator_L256_int8.mlmodelc"},
    };
    for (const auto& [variant, estimator, requested, stages, estimatorUnits, estimatorFolder] :
         cases) {
        // Starts from an empty root so that the folder holds this row's variant and no estimator
        // of an earlier row.
        std::filesystem::remove_all(root_);
        test::writeSupertonic3TestModels(folder_, variant);
        Supertonic3ModelStore store(root_, requested, estimator);
        store.loadIfNeeded();
        EXPECT_EQ(store.textEncoder().configuration().computeUnits, stages) << variant;
        EXPECT_EQ(store.durationPredictor().configuration().computeUnits, stages) << variant;
        EXPECT_EQ(store.vocoder().configuration().computeUnits, stages) << variant;
        const Supertonic3ModelStore::VectorEstimatorChoice choice = store.vectorEstimator(200);
        EXPECT_EQ(choice.model.configuration().computeUnits, estimatorUnits) << variant;
        EXPECT_EQ(choice.model.folder().filename(), estimatorFolder) << variant;
        // A bucketed estimator pads 200 up to 256; the dynamic ones take the length as it is.
        EXPECT_EQ(choice.paddedLength, estimator.kind() == VE::Kind::aneBucketed ? 256 : 200);
    }
    // The chosen estimator can be read back from a store that has loaded nothing.
    EXPECT_EQ(Supertonic3ModelStore(root_, MLComputeUnits::all, VE::dynamic(Q::int8))
                  .vectorEstimatorOption(),
              VE::dynamic(Q::int8));
}

TEST_F(Supertonic3ModelStoreTests, TtsJsonReplacesTheDefaultsOnlyWhenItDecodes) {
    test::writeSupertonic3TestModels(folder_, "dyn-int8");
    // A complete file with a sample rate of 24000, which then has to show up in the store's
    // configuration.
    test::writeSupertonic3TestFile(folder_ / "tts.json",
                                   R"({"ae": {"sample_rate": 24000, "base_chunk_size": 512},
                                       "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})");
    Supertonic3ModelStore store(root_, MLComputeUnits::all, VE::dynamic(Q::int8));
    store.loadIfNeeded();
    EXPECT_EQ(store.config().ae.sampleRate, 24000);

    // The same file without latent_dim. It is rejected as a whole: the valid sample rate of 24000
    // is dropped too, and not merged with the defaults.
    test::writeSupertonic3TestFile(folder_ / "tts.json",
                                   R"({"ae": {"sample_rate": 24000, "base_chunk_size": 512},
                                       "ttl": {"chunk_compress_factor": 6}})");
    // Needs a new store, because the first one is already loaded and would not read the file
    // again.
    Supertonic3ModelStore second(root_, MLComputeUnits::all, VE::dynamic(Q::int8));
    second.loadIfNeeded();
    EXPECT_EQ(second.config(), Supertonic3Config::defaults());
    EXPECT_THAT(
        logs_.sink().messages(category),
        testing::Contains(testing::AllOf(testing::StartsWith("Failed to decode tts.json ("),
                                         testing::EndsWith("); using compile-time defaults"))));

    const std::vector<test::RecordedLogEntry> entries = logs_.sink().entries();
    const auto warnings = std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.category == category && entry.level == LogLevel::warning;
    });
    // One warning over both loads: the complete file caused none, and the incomplete one does not
    // make the load fail.
    EXPECT_EQ(warnings, 1);
}

TEST_F(Supertonic3ModelStoreTests, UnloadDropsTheModelsAndKeepsTheFolderAndConfiguration) {
    test::writeSupertonic3TestModels(folder_, "dyn-int8");
    // Four values that can be recognised after the unload, where they prove that the configuration
    // was kept and not reset.
    test::writeSupertonic3TestFile(folder_ / "tts.json",
                                   R"({"ae": {"sample_rate": 22050, "base_chunk_size": 256},
                                       "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})");
    Supertonic3ModelStore store(root_, MLComputeUnits::all, VE::dynamic(Q::int8));
    store.loadIfNeeded();
    // A repeated load without an unload between is harmless.
    store.loadIfNeeded();
    // From here on the accessors behave as before the first load, but the folder and the decoded
    // configuration stay readable.
    store.unload();
    supertonic3FailureOf([&] { store.vocoder(); }, Supertonic3Error::Case::notInitialized);
    supertonic3FailureOf([&] { store.vectorEstimator(5); }, Supertonic3Error::Case::notInitialized);
    EXPECT_EQ(store.repoDir(), folder_);
    EXPECT_EQ(store.config(), (Supertonic3Config{{22050, 256}, {4, 16}}));
    // An unloaded store can be loaded again, and the files on disk are enough for it.
    store.loadIfNeeded();
    EXPECT_NO_THROW(store.vocoder());
    EXPECT_THAT(hub_.hub().requestPaths(), IsEmpty());
}

// An unreadable model gives corruptedModel and an absent one modelFileNotFound. Both messages name
// the file relative to the model folder, so they do not depend on where the cache lies.
TEST_F(Supertonic3ModelStoreTests, MissingAndBrokenModelsAreNamedByTheirRelativeFile) {
    test::writeSupertonic3TestModels(folder_, "ane-int4");
    // Present for the downloader, which trusts any entry, but holding no model.
    std::filesystem::remove_all(folder_ / "Vocoder.mlmodelc");
    // An empty folder in place of the model. The vocoder is the last of the three stages to load,
    // so the text encoder is already there when this one fails.
    std::filesystem::create_directories(folder_ / "Vocoder.mlmodelc");
    Supertonic3ModelStore store(root_, MLComputeUnits::all, VE::aneBucketed(Q::int4));
    EXPECT_THAT(
        supertonic3FailureOf([&] { store.loadIfNeeded(); }, Supertonic3Error::Case::corruptedModel),
        testing::StartsWith("Supertonic3 model appears corrupted: Vocoder.mlmodelc ("));
    // What loaded before the failure stays, and the next load returns at once.
    EXPECT_NO_THROW(store.textEncoder());
    EXPECT_NO_THROW(store.loadIfNeeded());

    // Estimators are read on first need, so a bucket's files can still be swapped after the load.
    // Length 400 needs bucket 512, whose model.pt is now plain text.
    std::filesystem::remove_all(folder_ / "VectorEstimatorVariants" /
                                "VectorEstimator_L512_int4.mlmodelc");
    test::writeSupertonic3TestFile(folder_ / "VectorEstimatorVariants" /
                                       "VectorEstimator_L512_int4.mlmodelc" / "model.pt",
                                   "not a model");
    EXPECT_THAT(supertonic3FailureOf([&] { store.vectorEstimator(400); },
                                     Supertonic3Error::Case::corruptedModel),
                HasSubstr("VectorEstimatorVariants/VectorEstimator_L512_int4.mlmodelc ("));
    // Length 200 needs bucket 256, whose folder is gone altogether and not merely unreadable.
    std::filesystem::remove_all(folder_ / "VectorEstimatorVariants" /
                                "VectorEstimator_L256_int4.mlmodelc");
    EXPECT_EQ(supertonic3FailureOf([&] { store.vectorEstimator(200); },
                                   Supertonic3Error::Case::modelFileNotFound),
              "Supertonic3 model file not found: "
              "VectorEstimatorVariants/VectorEstimator_L256_int4.mlmodelc");
}

} // namespace supertonic3ModelStoreTests
} // namespace kestrune
