// The real-time factor of a Supertonic-3 synthesis of a ten-chunk text at
// eight denoising steps through Supertonic3Manager::synthesize: chunking,
// text processing, the noise, the tensors and, per chunk, the duration
// predictor, the text encoder, eight vector-estimator steps and the vocoder.
// Beside it, the same four TorchScript modules run directly with
// TorchModel::forward, chunk by chunk, on tensors of the same shapes. The
// manager should stay within 5% of the direct run.
//
// The stages are the test tree's Supertonic-3 stages with a dynamic
// estimator, each with a fixed amount of extra work (a chain of matrix
// products), written at start-up with the test model writer. Every chunk
// lasts 1.2 s / 1.05 (17 latent frames). The "RTF" counter is seconds of
// computing per second of audio. Compare the medians of
//   Supertonic3SynthesisBenchmark --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Manager.h"
#include "Support/BenchmarkRun.h"
#include "Support/SynthesisBenchmark.h"
#include "TTS/Supertonic3/Supertonic3TestModels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace kestrune;
using std::filesystem::path;

constexpr int fixedLoadSide = 256;
constexpr int fixedLoadProducts = 4;
// One chunk in a smoke run.
const int chunkCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(10, 1);
constexpr int steps = 8;
constexpr std::int64_t latentFrames = 17;

test::TestModel withFixedLoad(test::TestModel model) {
    const std::string header = "-> Dict[str, Tensor]:\n";
    const std::size_t body = model.source.find(header);
    if (body == std::string::npos) {
        throw std::logic_error("unexpected stage source");
    }
    const std::string side = std::to_string(fixedLoadSide);
    // The assertion keeps the products from being optimised away.
    model.source.insert(body + header.size(), "    load = torch.full((" + side + ", " + side +
                                                  "), 1.0 / " + side + ")\n    for _ in range(" +
                                                  std::to_string(fixedLoadProducts) +
                                                  "):\n        load = torch.mm(load, load)\n"
                                                  "    assert bool(load.sum() > 0.0)\n");
    return model;
}

ml::TensorBuffer filledBuffer(ml::TensorElementType type, std::vector<std::int64_t> shape,
                              float value) {
    ml::TensorBuffer buffer(type, std::move(shape));
    if (type == ml::TensorElementType::int32) {
        for (std::int32_t& element : buffer.values<std::int32_t>()) {
            element = static_cast<std::int32_t>(value);
        }
    } else {
        for (float& element : buffer.values<float>()) {
            element = value;
        }
    }
    return buffer;
}

struct Supertonic3Bench {
    path root = std::filesystem::temp_directory_path() / "kestrune-bench-supertonic3";
    path folder = root / "supertonic-3";
    std::string text;
    std::unique_ptr<Supertonic3Manager> manager;
    Supertonic3VoiceStyle style;
    double audioSeconds = 0;

    std::unique_ptr<ml::TorchModel> durationPredictor;
    std::unique_ptr<ml::TorchModel> textEncoder;
    std::unique_ptr<ml::TorchModel> vectorEstimator;
    std::unique_ptr<ml::TorchModel> vocoder;

    Supertonic3Bench() {
        static_cast<void>(std::filesystem::remove_all(root));
        // Nothing is downloaded; should anything try, it reaches no one.
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("REGISTRY_URL", "http://127.0.0.1:9", 1);
        setenv("KESTRUNE_TORCH_MODULE", KESTRUNE_TORCH_MODULE_FILE, 1);
        const test::Supertonic3TestModelSet set;
        test::writeSupertonic3TestModels(folder, "dyn-int8", set);
        const path estimatorFolder =
            folder / "VectorEstimatorVariants" / "VectorEstimator_int8.mlmodelc";
        test::writeTorchTestModel(folder / "DurationPredictor.mlmodelc",
                                  withFixedLoad(test::supertonic3DurationPredictor(set)));
        test::writeTorchTestModel(folder / "TextEncoder.mlmodelc",
                                  withFixedLoad(test::supertonic3TextEncoder(set)));
        test::writeTorchTestModel(estimatorFolder,
                                  withFixedLoad(test::supertonic3VectorEstimator(set, 0)));
        test::writeTorchTestModel(folder / "Vocoder.mlmodelc",
                                  withFixedLoad(test::supertonic3Vocoder(set)));
        for (int chunk = 0; chunk < chunkCount; ++chunk) {
            text += "This is chunk number " + std::to_string(chunk) + ".\n\n";
        }
        style = Supertonic3VoiceStyle::load(folder / "voice_styles" / "F1.json");
        manager = Supertonic3Manager::downloadAndCreate(
            root, ml::MLComputeUnits::all,
            Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int8));
        audioSeconds = manager->synthesize(text, "en", style, steps).duration;

        const auto load = [](const path& model) {
            return ml::sharedTorchBackend().load(model / ml::MLModel::modelFileName);
        };
        durationPredictor = load(folder / "DurationPredictor.mlmodelc");
        textEncoder = load(folder / "TextEncoder.mlmodelc");
        vectorEstimator = load(estimatorFolder);
        vocoder = load(folder / "Vocoder.mlmodelc");
    }

    void runDirect() const {
        using Type = ml::TensorElementType;
        const ml::TensorBuffer ids = filledBuffer(Type::int32, {1, 128}, 60.0F);
        const ml::TensorBuffer mask = filledBuffer(Type::float32, {1, 1, 128}, 1.0F);
        const ml::TensorBuffer styleDp = filledBuffer(Type::float32, {1, 8, 16}, 0.5F);
        const ml::TensorBuffer styleTtl = filledBuffer(Type::float32, {1, 50, 256}, 0.5F);
        const ml::TensorBuffer latentMask = filledBuffer(Type::float32, {1, 1, latentFrames}, 1.0F);
        const ml::TensorBuffer total = filledBuffer(Type::float32, {1}, steps);
        for (int chunk = 0; chunk < chunkCount; ++chunk) {
            benchmark::DoNotOptimize(durationPredictor->forward({{"text_ids", ids.view()},
                                                                 {"text_mask", mask.view()},
                                                                 {"style_dp", styleDp.view()}}));
            const ml::TensorBufferMap encoded =
                textEncoder->forward({{"text_ids", ids.view()},
                                      {"text_mask", mask.view()},
                                      {"style_ttl", styleTtl.view()}});
            ml::TensorBuffer latent = filledBuffer(Type::float32, {1, 144, latentFrames}, 0.1F);
            for (int step = 0; step < steps; ++step) {
                const ml::TensorBuffer current = filledBuffer(Type::float32, {1}, step);
                ml::TensorBufferMap outputs =
                    vectorEstimator->forward({{"noisy_latent", latent.view()},
                                              {"text_emb", encoded.at("text_emb").view()},
                                              {"style_ttl", styleTtl.view()},
                                              {"latent_mask", latentMask.view()},
                                              {"text_mask", mask.view()},
                                              {"current_step", current.view()},
                                              {"total_step", total.view()}});
                latent = std::move(outputs.at("denoised_latent"));
            }
            benchmark::DoNotOptimize(vocoder->forward({{"latent", latent.view()}}));
        }
    }
};

Supertonic3Bench& bench() {
    static Supertonic3Bench instance;
    return instance;
}

// TorchScript profiles and optimises a module over its first runs; every
// benchmark starts after them.
constexpr int warmUpRuns = 3;

void BM_Supertonic3StagesDirect(benchmark::State& state) {
    const Supertonic3Bench& supertonic = bench();
    dantrel::bench::measureSynthesis(state, warmUpRuns, supertonic.audioSeconds,
                                     [&] { supertonic.runDirect(); });
}
BENCHMARK(BM_Supertonic3StagesDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Supertonic3ManagerSynthesize(benchmark::State& state) {
    Supertonic3Bench& supertonic = bench();
    dantrel::bench::measureSynthesis(state, warmUpRuns, supertonic.audioSeconds, [&] {
        benchmark::DoNotOptimize(
            supertonic.manager->synthesize(supertonic.text, "en", supertonic.style, steps));
    });
}
BENCHMARK(BM_Supertonic3ManagerSynthesize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
