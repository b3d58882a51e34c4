// The PocketTTS streaming loop's own cost. A chunk of 50 tokens is spoken
// to its frame budget (137 frames, no end of speech) through makeStream,
// with the test tree's stand-in models (split caches, one layer), each of
// which does a fixed amount of extra work per prediction. Beside it, the
// same three per-frame models (flow-LM step, flow decoder, Mimi decoder)
// run directly with TorchModel::forward, chained as the loop chains them.
//
//   PocketTtsSynthesisBenchmark --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
//
// Both time the whole chunk, prefill included, spread over its frames:
// "perFrame" of BM_StreamingLoop minus "perFrame" of BM_DirectPredictions
// is the loop's own work per 80 ms frame (target: under 50 us). For the
// first frame, "firstFrame" of BM_FirstFrame should stay within the
// direct prefill plus one frame's three predictions ("direct" of the same
// benchmark) plus 1 ms.

#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesis.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesisInputs.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsTextNormalization.h"
#include "TTS/PocketTTS/PocketSynthesisTestModels.h"
#include "TTS/PocketTTS/SentencePieceModelWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace kestrune;
using namespace kestrune::PocketTtsSynthesizer;
namespace models = kestrune::test::PocketSynthesisTestModels;
using Clock = std::chrono::steady_clock;

// 49 characters after normalisation: 50 tokens with the leading word mark.
const TextChunk chunk{"Seven short words are spoken here now, slowly to", false};

// The fixed extra work of every prediction: a dependent chain of
// multiply-adds.
void fixedWork() {
    float value = 1.0f;
    for (int step = 0; step < 40000; ++step) {
        value = value * 0.999999f + 1e-7f;
    }
    benchmark::DoNotOptimize(value);
}

SentencePieceTokenizer characterTokenizer() {
    std::vector<test::ModelPiece> pieces{{"\u2581", -1.0f}};
    for (char character = '!'; character <= '~'; ++character) {
        pieces.push_back({std::string(1, character), -1.0f});
    }
    return SentencePieceTokenizer(test::sentencePieceModel(pieces));
}

struct Models {
    std::shared_ptr<models::Trace> trace = std::make_shared<models::Trace>();
    std::shared_ptr<const ml::TorchModel> cond;
    std::shared_ptr<const ml::TorchModel> step;
    std::shared_ptr<const ml::TorchModel> flow;
    std::shared_ptr<const ml::TorchModel> mimi;
    GenerationModels generation;

    Models() : generation(make(*this)) {}

    static GenerationModels make(Models& self) {
        self.trace->work = fixedWork;
        const ml::MLModel condModel =
            models::conditioningModel(self.trace, 1, true, false, &self.cond);
        return {condModel,
                condModel,
                false,
                models::flowLMModel(
                    self.trace, 1, true, [](float) { return -10.0f; }, {}, &self.step),
                models::flowDecoderModel(self.trace, "latent_final", &self.flow),
                models::mimiModel(self.trace, ml::TensorElementType::float32, &self.mimi),
                models::layerKeys(1, true, false),
                std::nullopt,
                models::layerKeys(1, true, true),
                models::mimiKeys()};
    }

    StreamingGenerator::Setup setup() const {
        std::vector<float> table(100 * 1024, 0.5f);
        PocketTtsConstantsBundle constants{std::vector<float>(32, 0.125f), std::move(table),
                                           characterTokenizer(), std::vector<float>(1024)};
        MimiState mimiState;
        mimiState.tensors.emplace("count",
                                  ml::MLMultiArray({1}, ml::MLMultiArrayDataType::float32));
        ml::MLMultiArray bos = createBosEmbedding(constants.bosEmbedding);
        return {std::move(constants),      PocketTtsVoiceData{}, {chunk},      generation,
                std::move(mimiState),      std::move(bos),       SeededRNG(1), 0.7f,
                PocketTtsLanguage::english};
    }
};

// Runs `work` on a thread of its own, as the loop runs on its worker, so
// both allocate the models' outputs the same way.
template <typename Work>
void onWorkerThread(Work&& work) {
    std::thread worker(std::forward<Work>(work));
    worker.join();
}

ml::TensorView view(const ml::TensorBuffer& buffer, std::vector<std::int64_t> shape) {
    return ml::TensorView::contiguous(buffer.elementType(), std::move(shape), buffer.data());
}

// The per-frame models chained directly: caches, latent and Mimi state are
// fed from one call's outputs to the next.
struct DirectFrames {
    ml::TensorBuffer keys{ml::TensorElementType::float32, {1, 512, 16, 64}};
    ml::TensorBuffer values{ml::TensorElementType::float32, {1, 512, 16, 64}};
    ml::TensorBuffer position{ml::TensorElementType::float32, {1}};
    ml::TensorBuffer sequence{ml::TensorElementType::float32, {1, 1, 32}};
    ml::TensorBuffer noise{ml::TensorElementType::float32, {1, 32}};
    ml::TensorBuffer count{ml::TensorElementType::float32, {1}};

    void frame(const Models& set) {
        ml::TensorViewMap stepInputs{{"sequence", sequence.view()},
                                     {"k_cache0", keys.view()},
                                     {"v_cache0", values.view()},
                                     {"position0", position.view()}};
        ml::TensorBufferMap stepOutputs = set.step->forward(stepInputs);
        const ml::TensorViewMap flowInputs{
            {"transformer_out", view(stepOutputs.at("transformer_out"), {1, 1024})},
            {"latent_init", noise.view()}};
        ml::TensorBufferMap flowOutputs = set.flow->forward(flowInputs);
        const ml::TensorViewMap mimiInputs{{"latent", flowOutputs.at("latent_final").view()},
                                           {"count", count.view()}};
        ml::TensorBufferMap mimiOutputs = set.mimi->forward(mimiInputs);
        keys = std::move(stepOutputs.at("new_k_cache0"));
        values = std::move(stepOutputs.at("new_v_cache0"));
        position = std::move(stepOutputs.at("new_position0"));
        std::memcpy(sequence.data(), flowOutputs.at("latent_final").data(), 32 * sizeof(float));
        count = std::move(mimiOutputs.at("count_out"));
        benchmark::DoNotOptimize(mimiOutputs.at("audio").data());
    }

    void prefill(const Models& set, std::int64_t tokens) {
        for (std::int64_t token = 0; token < tokens; ++token) {
            ml::TensorBuffer row(ml::TensorElementType::float32, {1, 1, 1024});
            const ml::TensorViewMap inputs{{"conditioning", row.view()},
                                           {"k_cache0", keys.view()},
                                           {"v_cache0", values.view()},
                                           {"position0", position.view()}};
            ml::TensorBufferMap outputs = set.cond->forward(inputs);
            keys = std::move(outputs.at("new_k_cache0"));
            values = std::move(outputs.at("new_v_cache0"));
            position = std::move(outputs.at("new_position0"));
        }
    }
};

std::int64_t chunkTokens() {
    const NormalizedText normalized =
        normalizeText(chunk.text, chunk.isMidSentence, PocketTtsLanguage::english);
    return static_cast<std::int64_t>(characterTokenizer().encode(normalized.text).size());
}

void BM_StreamingLoop(benchmark::State& state) {
    const Models set;
    const std::int64_t frames = estimateMaxFrames(chunk.text);
    double seconds = 0;
    for (auto _ : state) {
        StreamingGenerator::Setup setup = set.setup();
        const Clock::time_point start = Clock::now();
        AudioFrameStream stream = makeStream(std::move(setup));
        std::int64_t received = 0;
        while (stream.next()) {
            ++received;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (received != frames) {
            throw std::logic_error("unexpected frame count");
        }
    }
    state.counters["perFrame"] =
        benchmark::Counter(seconds / static_cast<double>(state.iterations() * frames) * 1e6);
    state.counters["tokens"] = static_cast<double>(chunkTokens());
}

void BM_DirectPredictions(benchmark::State& state) {
    const Models set;
    const std::int64_t frames = estimateMaxFrames(chunk.text);
    const std::int64_t tokens = chunkTokens();
    double seconds = 0;
    for (auto _ : state) {
        onWorkerThread([&] {
            const Clock::time_point start = Clock::now();
            DirectFrames direct;
            direct.prefill(set, tokens);
            for (std::int64_t frame = 0; frame < frames; ++frame) {
                direct.frame(set);
            }
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
        });
    }
    state.counters["perFrame"] =
        benchmark::Counter(seconds / static_cast<double>(state.iterations() * frames) * 1e6);
}

void BM_FirstFrame(benchmark::State& state) {
    const Models set;
    const std::int64_t tokens = chunkTokens();
    double streamed = 0;
    double direct = 0;
    for (auto _ : state) {
        StreamingGenerator::Setup setup = set.setup();
        const Clock::time_point start = Clock::now();
        AudioFrameStream stream = makeStream(std::move(setup));
        if (!stream.next()) {
            throw std::logic_error("no frame");
        }
        streamed += std::chrono::duration<double>(Clock::now() - start).count();
        stream.close();

        onWorkerThread([&] {
            DirectFrames frames;
            const Clock::time_point directStart = Clock::now();
            frames.prefill(set, tokens);
            frames.frame(set);
            direct += std::chrono::duration<double>(Clock::now() - directStart).count();
        });
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["firstFrame"] = benchmark::Counter(streamed / iterations * 1e6);
    state.counters["direct"] = benchmark::Counter(direct / iterations * 1e6);
    state.counters["tokens"] = static_cast<double>(tokens);
}

BENCHMARK(BM_StreamingLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectPredictions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
