/*
 * Runs the model wrapper against tiny TorchScript models that echo their inputs, so the expected
 * outputs can be worked out by hand. A list of outputs is turned into model source, written to a
 * temporary folder, loaded and run with fixed inputs; the results show how inputs are padded or
 * cut, which output names are accepted and which errors are raised. The hub tests serve the same
 * kind of model from a loopback server to check what is downloaded. That fixture redirects
 * process-wide registry settings, so it saves the base URL override and puts it back afterwards.
 */
#include "Kestrune/Diarizer/Sortformer/SortformerError.h"
#include "Kestrune/Diarizer/Sortformer/SortformerModels.h"
#include "Kestrune/ModelNamesDiarization.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::TestFeature;
using test::TestFeatureType;

// Chunk [1, 4, 2], FIFO [1, 2, 3], speaker cache [1, 3, 3].
SortformerConfig tinyConfig() {
    // The fields set below fix the array shapes. The chunk holds 1 + 2 + 1 = 4 frames of 2 mel
    // values, and the FIFO and cache hold 2 and 3 frames of 3 values. The shapes declared in
    // combinedModel must agree with them.
    SortformerConfig config = SortformerConfig::fastV2_1();
    config.melFeatures = 2;
    config.preEncoderDims = 3;
    config.subsamplingFactor = 1;
    config.chunkLen = 2;
    config.chunkLeftContext = 1;
    config.chunkRightContext = 1;
    config.fifoLen = 2;
    config.spkcacheLen = 3;
    return config;
}

// One output of a generated model: its name, how it is computed, and the type and shape declared
// for it. The declared type and shape have to match what the expression yields.
struct Output {
    std::string name;
    // A TorchScript expression over preds, embs and n (below).
    std::string expression;
    TestFeatureType type;
    std::vector<std::int64_t> shape;
};

// A combined model that echoes its inputs: preds = the chunk's 8 values and
// the three lengths (chunk, FIFO, cache); embs = the FIFO's 6 values, then
// the cache's 9; n = chunk length + 100.
test::TestModel combinedModel(const std::vector<Output>& outputs) {
    // The raw string is the start of a Python function body, so its indentation matters: each line
    // appended later needs the same four spaces.
    std::string source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    lengths = torch.cat([inputs["chunk_lengths"], inputs["fifo_lengths"], inputs["spkcache_lengths"]])
    preds = torch.cat([inputs["chunk"].reshape(-1), lengths.float()])
    embs = torch.cat([inputs["fifo"].reshape(-1), inputs["spkcache"].reshape(-1)])
    n = inputs["chunk_lengths"] + 100
    result: Dict[str, Tensor] = {}
)";
    std::vector<TestFeature> described;
    for (const Output& output : outputs) {
        // The expression is pasted in as source text, not as a string value, so a test can pass
        // "-preds" or "n[0:0]". The same loop fills the description, which keeps names and order
        // in step with the source.
        source += "    result[\"" + output.name + "\"] = " + output.expression + "\n";
        described.push_back({output.name, output.type, output.shape});
    }
    source += "    return result\n";
    return test::TestModel{
        source,
        {{"chunk", TestFeatureType::float32, {1, 4, 2}},
         {"chunk_lengths", TestFeatureType::int32, {1}},
         {"spkcache", TestFeatureType::float32, {1, 3, 3}},
         {"spkcache_lengths", TestFeatureType::int32, {1}},
         {"fifo", TestFeatureType::float32, {1, 2, 3}},
         {"fifo_lengths", TestFeatureType::int32, {1}}},
        described,
    };
}

// Each output exists under a name with the _out suffix and a plain one. The sizes follow from the
// echo: 8 chunk values + 3 lengths = 11, and 6 FIFO values + 9 cache values = 15.
const Output predsOut{"speaker_preds_out", "preds", TestFeatureType::float32, {11}};
const Output predsPlain{"speaker_preds", "preds", TestFeatureType::float32, {11}};
const Output embsOut{"chunk_pre_encoder_embs_out", "embs", TestFeatureType::float32, {15}};
const Output embsPlain{"chunk_pre_encoder_embs", "embs", TestFeatureType::float32, {15}};
const Output lengthsOut{"chunk_pre_encoder_lengths_out", "n", TestFeatureType::int32, {1}};
const Output lengthsPlain{"chunk_pre_encoder_lengths", "n", TestFeatureType::int32, {1}};

class SortformerModelsTests : public testing::Test {
protected:
    // The body runs before folder_ is destroyed, so the path is still valid here.
    ~SortformerModelsTests() override { std::filesystem::remove_all(folder_); }

    // Writes a model under the given name in the test's folder and wraps it directly, without
    // going through load(); the 0.0 stands in for the compilation time. Use a different name for
    // each model within a test, since the path is built from it.
    SortformerModels modelsWith(const std::vector<Output>& outputs, const std::string& name) {
        const std::filesystem::path path = folder_ / name;
        test::writeTorchTestModel(path, combinedModel(outputs));
        return SortformerModels(tinyConfig(), ml::MLModel::load(path), 0.0);
    }

    // Runs the model with every input exactly full. The value ranges do not overlap (1 to 8 chunk,
    // 11 to 19 cache, 21 to 26 FIFO), so an echoed number shows which input it came from. The
    // arguments go chunk, cache, FIFO, while the echo lists the FIFO before the cache.
    static SortformerModels::MainModelOutput run(const SortformerModels& models) {
        const std::vector<float> chunk = {1, 2, 3, 4, 5, 6, 7, 8};
        const std::vector<float> spkcache = {11, 12, 13, 14, 15, 16, 17, 18, 19};
        const std::vector<float> fifo = {21, 22, 23, 24, 25, 26};
        return models.runMainModel(chunk, 4, spkcache, 3, fifo, 2, tinyConfig());
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("sortformer-models");
};

TEST_F(SortformerModelsTests, InputsAreCutOrPaddedAndReused) {
    const SortformerModels models = modelsWith({predsOut, embsOut, lengthsOut}, "out");
    for (const auto& array : {models.chunkArray(), models.fifoArray(), models.spkcacheArray(),
                              models.chunkLengthArray()}) {
        // The input arrays must start on a 64-byte boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % 64, 0u);
    }
    EXPECT_EQ(models.chunkArray().shape(), (std::vector<std::int64_t>{1, 4, 2}));
    EXPECT_EQ(models.fifoArray().shape(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(models.spkcacheArray().shape(), (std::vector<std::int64_t>{1, 3, 3}));

    const SortformerModels::MainModelOutput first = run(models);
    // The last three values are the lengths in the order chunk, FIFO, cache: 4, 2, 3.
    EXPECT_EQ(first.predictions, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 4, 2, 3}));
    EXPECT_EQ(first.chunkEmbeddings,
              (std::vector<float>{21, 22, 23, 24, 25, 26, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // The model adds 100 to the chunk length, so 104 proves the value was read from the output and
    // not copied from the argument.
    EXPECT_EQ(first.chunkLength, 104);

    // A shorter chunk leaves zeros behind it, an empty FIFO is all zeros, a
    // longer cache is cut; a copy shares the arrays.
    const SortformerModels copy = models;
    // These are 3 single values, not 3 frames, so five of the chunk's 8 slots must be cleared.
    // Without that, 4 to 8 from the first run would show up again.
    const std::vector<float> chunk = {9, 8, 7};
    const std::vector<float> spkcache = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const SortformerModels::MainModelOutput second =
        copy.runMainModel(chunk, 3, spkcache, 4, {}, 0, tinyConfig());
    // The lengths reach the model unchanged even when the data is cut: the cache reports 4 frames
    // although only 3 frames, 9 of the 12 values, fit.
    EXPECT_EQ(second.predictions, (std::vector<float>{9, 8, 7, 0, 0, 0, 0, 0, 3, 0, 4}));
    EXPECT_EQ(second.chunkEmbeddings,
              (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(second.chunkLength, 103);
    // The run went through the copy, yet the original sees its first chunk value, which is only
    // possible if both use the same storage.
    EXPECT_EQ(models.chunkArray().value(0), 9.0);
}

TEST_F(SortformerModelsTests, PlainNamesWorkAndOutNamesWin) {
    const SortformerModels plain = modelsWith({predsPlain, embsPlain, lengthsPlain}, "plain");
    const SortformerModels::MainModelOutput output = run(plain);
    EXPECT_EQ(output.predictions.size(), 11u);
    EXPECT_EQ(output.chunkEmbeddings.front(), 21.0F);
    EXPECT_EQ(output.chunkLength, 104);

    // The plain outputs are deliberately different and come first in each pair. Choosing one of
    // them would give -1, -21 or 105 in place of 1, 21 and 104.
    const SortformerModels both =
        modelsWith({{"speaker_preds", "-preds", TestFeatureType::float32, {11}},
                    predsOut,
                    {"chunk_pre_encoder_embs", "-embs", TestFeatureType::float32, {15}},
                    embsOut,
                    {"chunk_pre_encoder_lengths", "n + 1", TestFeatureType::int32, {1}},
                    lengthsOut},
                   "both");
    const SortformerModels::MainModelOutput preferred = run(both);
    EXPECT_EQ(preferred.predictions.front(), 1.0F);
    EXPECT_EQ(preferred.chunkEmbeddings.front(), 21.0F);
    EXPECT_EQ(preferred.chunkLength, 104);
}

TEST_F(SortformerModelsTests, HalfPrecisionEmbeddingsAreWidened) {
    const SortformerModels models = modelsWith(
        {predsOut,
         {"chunk_pre_encoder_embs_out", "embs.half() / 4.0", TestFeatureType::float16, {15}},
         lengthsOut},
        "half");
    // Quarters of these small integers are exact in half precision, for example 21 / 4 = 5.25, so
    // the widened values can be compared for equality.
    EXPECT_EQ(run(models).chunkEmbeddings,
              (std::vector<float>{5.25F, 5.5F, 5.75F, 6.0F, 6.25F, 6.5F, 2.75F, 3.0F, 3.25F, 3.5F,
                                  3.75F, 4.0F, 4.25F, 4.5F, 4.75F}));
}

TEST_F(SortformerModelsTests, EmptyLengthsFallBack) {
    // The slice n[0:0] gives an output that is present but has no elements, which must be treated
    // like a missing one.
    const Output emptyOut{"chunk_pre_encoder_lengths_out", "n[0:0]", TestFeatureType::int32, {0}};
    const Output emptyPlain{"chunk_pre_encoder_lengths", "n[0:0]", TestFeatureType::int32, {0}};
    EXPECT_EQ(run(modelsWith({predsOut, embsOut, emptyOut, lengthsPlain}, "fallback")).chunkLength,
              104);
    try {
        run(modelsWith({predsOut, embsOut, emptyOut, emptyPlain}, "empty"));
        FAIL() << "no error";
    } catch (const SortformerError& error) {
        // When both names are there but empty, the error is the same as when neither exists.
        EXPECT_STREQ(error.what(), "Inference failed: Missing chunk_pre_encoder_lengths or "
                                   "chunk_pre_encoder_lengths_out");
    }
}

// Each row leaves out or mistypes something and gives the exact message. With only embeddings
// present, predictions and lengths are both missing and the predictions are reported, so they are
// checked first.
TEST_F(SortformerModelsTests, MissingOutputsAreReportedInOrder) {
    struct Row {
        const char* name;
        std::vector<Output> outputs;
        std::string text;
    };
    const Row rows[] = {
        {"no-preds",
         {embsOut, lengthsOut},
         "Inference failed: Missing speaker_preds or speaker_preds_out"},
        {"no-lengths",
         {predsOut, embsOut},
         "Inference failed: Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out"},
        {"no-embs", {predsOut, lengthsOut}, "Inference failed: Missing chunk_pre_encoder_embs_out"},
        {"only-embs", {embsOut}, "Inference failed: Missing speaker_preds or speaker_preds_out"},
        {"int-preds",
         {{"speaker_preds_out", "n", TestFeatureType::int32, {1}}, embsOut, lengthsOut},
         "Inference failed: Missing speaker_preds or speaker_preds_out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Loading stays outside the try block: an incomplete set of outputs must load, and the
        // error must come from the run.
        const SortformerModels models = modelsWith(row.outputs, row.name);
        try {
            run(models);
            // A non-fatal failure, so the remaining rows are still tried.
            ADD_FAILURE() << "no error";
        } catch (const SortformerError& error) {
            EXPECT_EQ(error.errorCase(), SortformerError::Case::inferenceFailed);
            EXPECT_EQ(error.what(), row.text);
        }
    }
}

TEST_F(SortformerModelsTests, LocalLoadCompilesASourceModel) {
    const std::filesystem::path package = folder_ / "Sortformer.mlpackage";
    test::writeTorchTestModel(package, combinedModel({predsOut, embsOut, lengthsOut}));
    const SortformerModels models = SortformerModels::load(tinyConfig(), package);
    // load() was given no compute units, so this is its default.
    EXPECT_EQ(models.mainModel().configuration().computeUnits, ml::MLComputeUnits::all);
    EXPECT_GE(models.compilationDuration(), 0.0);
    EXPECT_EQ(run(models).chunkLength, 104);
    // A missing package surfaces as the model library's own error, not as a SortformerError.
    EXPECT_THROW(SortformerModels::load(tinyConfig(), folder_ / "missing.mlpackage"),
                 ml::MLModelError);
}

// Points the model registry at a loopback server for the length of a test. savedOverride_ is
// initialised before the constructor body clears the override, so the destructor can put the
// earlier value back.
class SortformerModelsHubTests : public SortformerModelsTests {
protected:
    SortformerModelsHubTests() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    ~SortformerModelsHubTests() override { ModelRegistry::restoreBaseURLOverride(savedOverride_); }

    // Reads in binary mode so that the size put in the listing equals the number of bytes served.
    // A file that cannot be opened gives an empty string.
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream input(path, std::ios::binary);
        std::ostringstream content;
        content << input.rdbuf();
        return content.str();
    }

    // Serves two bundles of the repository.
    void serveBundles() {
        const std::string id = remotePath(Repo::sortformer);
        nlohmann::json root = nlohmann::json::array();
        for (const char* bundle : {"Sortformer_v2.mlmodelc", "Sortformer_v2.1.mlmodelc"}) {
            // The templates folder is separate from models_, so a bundle found under models_ can
            // only have come from a download.
            const std::filesystem::path source = folder_ / "templates" / bundle;
            test::writeTorchTestModel(source, combinedModel({predsOut, embsOut, lengthsOut}));
            root.push_back({{"type", "directory"}, {"path", bundle}});
            nlohmann::json listing = nlohmann::json::array();
            for (const char* file : {test::testModelFileName, test::testDescriptionFileName}) {
                const std::string body = readFile(source / file);
                const std::string path = std::string(bundle) + "/" + file;
                // The listing and the served file must use the same path and size, both relative
                // to the repository root.
                listing.push_back({{"type", "file"}, {"path", path}, {"size", body.size()}});
                hub_.setFile(id, path, body);
            }
            hub_.setListing(id, bundle, listing.dump());
        }
        // The root listing names only the two directories; their files appear in the listing of
        // each bundle.
        hub_.setListing(id, "", root.dump());
    }

    // Declaration order matters here: the override must be saved first, and hub_ must exist before
    // registry_ asks it for its URL.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    test::LoopbackModelHub hub_;
    test::EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    test::EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path models_ = folder_ / "Models";
};

TEST_F(SortformerModelsHubTests, FetchesOnlyTheConfiguredBundle) {
    serveBundles();
    SortformerConfig config = tinyConfig();
    config.modelVariant = ModelNames::Sortformer::Variant::fastV2_1;
    const SortformerModels models = SortformerModels::loadFromHuggingFace(config, models_);
    EXPECT_EQ(run(models).chunkLength, 104);
    EXPECT_GT(models.compilationDuration(), 0.0);
    const std::filesystem::path repository = models_ / folderName(Repo::sortformer);
    EXPECT_TRUE(std::filesystem::exists(repository / "Sortformer_v2.1.mlmodelc" / "model.pt"));
    EXPECT_FALSE(std::filesystem::exists(repository / "Sortformer_v2.mlmodelc"));
    // Looks at the requests as well as the disk, since a bundle could be fetched and then
    // discarded. The search text does not match the wanted bundle, whose name has ".1" after "v2".
    for (const std::string& path : hub_.requestPaths()) {
        EXPECT_EQ(path.find("Sortformer_v2.mlmodelc"), std::string::npos) << path;
    }
}

TEST_F(SortformerModelsHubTests, NoVariantFailsBeforeAnyAccess) {
    serveBundles();
    SortformerConfig config = tinyConfig();
    // Without a variant there is no bundle to choose, even though the server could deliver two.
    config.modelVariant.reset();
    try {
        SortformerModels::loadFromHuggingFace(config, models_);
        FAIL() << "no error";
    } catch (const SortformerError& error) {
        EXPECT_STREQ(error.what(),
                     "Failed to load Sortformer model: Unsupported Sortformer configuration");
    }
    // The configuration has to be rejected before the first request and before the target folder
    // is created.
    EXPECT_TRUE(hub_.requestPaths().empty());
    EXPECT_FALSE(std::filesystem::exists(models_));
}

} // namespace
} // namespace kestrune
