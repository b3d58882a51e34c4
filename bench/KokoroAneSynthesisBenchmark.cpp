// The real-time factor of a Kokoro synthesis from a phoneme string of 510
// characters (512 token ids, 512 acoustic frames, 5120 samples at 24 kHz)
// through KokoroAneManager::synthesizeFromPhonemesDetailed: the vocabulary,
// the voice row, the chain's arrays and precision copies and seven model
// predictions. Beside it, the same seven TorchScript modules run directly
// with TorchModel::forward on the very tensors the chain handed each stage
// (recorded once from a synthesis). The manager should stay within 5% (and
// 0.5 ms per call) of the direct run.
//
// The stages are the test tree's Kokoro stages, each with a fixed amount of
// extra work (a chain of matrix products), written at start-up with the
// test model writer. The "RTF" counter is seconds of computing per second
// of audio. Compare the medians of
//   KokoroAneSynthesisBenchmark --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneManager.h"
#include "Support/SynthesisBenchmark.h"
#include "TTS/KokoroAne/KokoroAneTestAssets.h"
#include "TTS/KokoroAne/KokoroAneWatchedStage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

using namespace kestrune;
using std::filesystem::path;

// The work every stage does on top of its own: `fixedLoadProducts`
// products of two 256 x 256 matrices.
constexpr int fixedLoadSide = 256;
constexpr int fixedLoadProducts = 4;

test::TestModel stageWithFixedLoad(KokoroAneStage stage) {
    test::TestModel model = test::kokoroTestStage(stage);
    const std::string header = "-> Dict[str, Tensor]:\n";
    const std::size_t body = model.source.find(header);
    if (body == std::string::npos) {
        throw std::logic_error("unexpected stage source");
    }
    const std::string side = std::to_string(fixedLoadSide);
    // The assertion keeps the products from being optimised away.
    model.source.insert(body + header.size(), "    load = torch.full((" + side + ", " + side +
                                                  "), 1.0 / " + side +
                                                  ")\n"
                                                  "    for _ in range(" +
                                                  std::to_string(fixedLoadProducts) +
                                                  "):\n"
                                                  "        load = torch.mm(load, load)\n"
                                                  "    assert bool(load.sum() > 0.0)\n");
    return model;
}

// 510 characters cycling through the vocabulary ("a" to "z", "ə").
std::string phonemes510() {
    std::string text;
    for (int index = 0; index < 510; ++index) {
        const int letter = index % 27;
        text +=
            letter == 26 ? std::string("\u0259") : std::string(1, static_cast<char>('a' + letter));
    }
    return text;
}

ml::TensorBuffer ownedCopy(const ml::TensorView& view) {
    if (view.strides != ml::contiguousStrides(view.shape)) {
        throw std::logic_error("the chain handed a stage a strided tensor");
    }
    ml::TensorBuffer buffer(view.elementType, view.shape);
    std::memcpy(buffer.data(), view.data, buffer.byteCount());
    return buffer;
}

struct KokoroBench {
    path root = std::filesystem::temp_directory_path() / "kestrune-bench-kokoro";
    path models = root / "models";
    path folder = models / "kokoro-82m-coreml" / "ANE";
    std::string phonemes = phonemes510();

    std::unique_ptr<KokoroAneManager> manager;
    double audioSeconds = 0;

    std::mutex mutex;
    std::map<KokoroAneStage, ml::TensorBufferMap> recordedInputs;
    std::map<KokoroAneStage, std::unique_ptr<ml::TorchModel>> modules;
    std::map<KokoroAneStage, ml::TensorViewMap> views;

    KokoroBench() {
        static_cast<void>(std::filesystem::remove_all(root));
        // Nothing is downloaded; should anything try, it reaches no one.
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("REGISTRY_URL", "http://127.0.0.1:9", 1);
        setenv("KESTRUNE_TORCH_MODULE", KESTRUNE_TORCH_MODULE_FILE, 1);
        for (const KokoroAneStage stage : allKokoroAneStages) {
            test::writeTorchTestModel(folder / std::string(bundleName(stage)),
                                      stageWithFixedLoad(stage));
        }
        test::writeKokoroTestFile(folder / "vocab.json", test::kokoroTestVocab());
        test::writeKokoroTestFile(folder / "af_heart.bin", test::kokoroTestVoicePack());

        manager =
            std::make_unique<KokoroAneManager>(KokoroAneVariant::english, std::nullopt, models);
        const KokoroAneSynthesisResult result =
            manager->synthesizeFromPhonemesDetailed(phonemes, std::nullopt, 1.0F);
        audioSeconds = static_cast<double>(result.samples.size()) / result.sampleRate;
        recordStageInputs();
    }

    // One synthesis through a store whose stages keep what they are given.
    void recordStageInputs() {
        auto store = std::make_shared<KokoroAneModelStore>(
            models, KokoroAneComputeUnits{}, KokoroAneVariant::english,
            test::watchedKokoroStageLoader(
                [this](KokoroAneStage stage, const ml::TensorViewMap& inputs) {
                    ml::TensorBufferMap copies;
                    for (const auto& [name, view] : inputs) {
                        copies.emplace(name, ownedCopy(view));
                    }
                    const std::lock_guard lock(mutex);
                    recordedInputs.insert_or_assign(stage, std::move(copies));
                }));
        KokoroAneManager recording(KokoroAneVariant::english, std::nullopt, std::nullopt, {},
                                   store);
        recording.synthesizeFromPhonemesDetailed(phonemes, std::nullopt, 1.0F);
        for (const KokoroAneStage stage : allKokoroAneStages) {
            modules.emplace(stage,
                            ml::sharedTorchBackend().load(folder / std::string(bundleName(stage)) /
                                                          ml::MLModel::modelFileName));
            for (const auto& [name, buffer] : recordedInputs.at(stage)) {
                views[stage].emplace(name, buffer.view());
            }
        }
    }

    void runDirect() const {
        for (const KokoroAneStage stage : allKokoroAneStages) {
            benchmark::DoNotOptimize(modules.at(stage)->forward(views.at(stage)));
        }
    }
};

KokoroBench& bench() {
    static KokoroBench instance;
    return instance;
}

// TorchScript profiles and optimises a module over its first runs; every
// benchmark starts after them.
constexpr int warmUpRuns = 5;

void BM_KokoroStagesDirect(benchmark::State& state) {
    const KokoroBench& kokoro = bench();
    dantrel::bench::measureSynthesis(state, warmUpRuns, kokoro.audioSeconds,
                                     [&] { kokoro.runDirect(); });
}
BENCHMARK(BM_KokoroStagesDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KokoroManagerFromPhonemes(benchmark::State& state) {
    KokoroBench& kokoro = bench();
    dantrel::bench::measureSynthesis(state, warmUpRuns, kokoro.audioSeconds, [&] {
        benchmark::DoNotOptimize(
            kokoro.manager->synthesizeFromPhonemesDetailed(kokoro.phonemes, std::nullopt, 1.0F));
    });
}
BENCHMARK(BM_KokoroManagerFromPhonemes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
