// The multilingual streaming recognizer's time per chunk over a stream,
// with an in-process encoder and a decoder that each cost 20 ms per chunk:
// with the next chunk encoded while the current one decodes the two costs
// overlap; with KESTRUNE_DISABLE_TRIPLE_STAGE set they add up. The counter
// "ms_per_chunk" is the settled figure (wall time over the stream's
// chunks).

#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronStagedChunkEncoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kestrune;
using ml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

// Feeds a long constant signal through the streaming manager, whose models do no computing and
// only sleep where a cost is set. The model set is built from small tensors with matching shapes,
// written to a shared bundle with a tokenizer, and loaded into the manager. An environment
// variable, set before the manager exists, selects the staged or the serial path, and the two
// benchmarks differ in nothing else. Going by the sleeps alone, 50 chunks take about 51 x 20 ms
// when staged, or 20.4 ms per chunk, against 40 ms when serial.
constexpr std::int64_t blank = 9;
constexpr std::int64_t chunkMelFrames = 112;
// 160 samples go to one mel frame, so a chunk is 112 x 160 = 17920 samples and a stream of 50
// chunks is 896000.
constexpr std::int64_t chunkSamples = chunkMelFrames * 160;
constexpr int chunksPerStream = 50;
constexpr auto modelCost = std::chrono::milliseconds(20);

ml::MLFeatureDescription feature(std::string name, MLMultiArrayDataType type, Shape shape) {
    return {std::move(name), type, std::move(shape)};
}

// A model answering fixed outputs after an optional cost.
class FixedModel final : public ml::TorchModel {
public:
    FixedModel(ml::TensorBufferMap outputs, std::chrono::milliseconds cost)
        : outputs_(std::move(outputs)), cost_(cost) {}

protected:
    // Sleeps before copying, so the cost is paid whatever the outputs are. Sleeping leaves the
    // processor free, which lets two models overlap without competing for a core. The sleep is a
    // lower bound, so measured times lie somewhat above the nominal cost.
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap&) const noexcept override {
        if (cost_.count() > 0) {
            std::this_thread::sleep_for(cost_);
        }
        ml::TensorBufferMap copies;
        for (const auto& [name, values] : outputs_) {
            ml::TensorBuffer copy(values.elementType(), values.shape());
            std::copy_n(static_cast<const std::byte*>(values.data()), values.byteCount(),
                        static_cast<std::byte*>(copy.data()));
            copies.emplace(name, std::move(copy));
        }
        return ml::TorchOutcome<ml::TensorBufferMap>::success(std::move(copies));
    }

private:
    ml::TensorBufferMap outputs_;
    std::chrono::milliseconds cost_;
};

// Makes one prepared buffer per described output, so the model's answers agree with its
// description in name, type and shape. Output types other than int32 become float32.
ml::MLModel model(const std::string& name, std::vector<ml::MLFeatureDescription> inputs,
                  std::vector<ml::MLFeatureDescription> outputs, std::chrono::milliseconds cost) {
    ml::TensorBufferMap values;
    for (const ml::MLFeatureDescription& output : outputs) {
        const ml::TensorElementType type = output.dataType == MLMultiArrayDataType::int32
                                               ? ml::TensorElementType::int32
                                               : ml::TensorElementType::float32;
        ml::TensorBuffer buffer(type, output.shape);
        // Raises the blank's entry, index 9 of 10, so the decoder is meant to read a blank in each
        // step and go on to the next frame.
        if (output.name == "logits") {
            buffer.values<float>()[blank] = 1.0F;
        }
        values.emplace(output.name, std::move(buffer));
    }
    // The descriptions are moved only here, after the loop above has read their names and shapes.
    ml::MLModelDescription description{std::move(inputs), std::move(outputs), {}};
    return ml::MLModel(name, std::move(description), {},
                       std::make_shared<FixedModel>(std::move(values), cost));
}

// The sizes in the configuration and in the model descriptions have to agree. The encoder takes
// 112 + 2 = 114 mel frames, because the two cached frames go in front of the chunk, and the
// decoder state {1, 1, 3} repeats the one layer and the hidden size of 3.
SharedNemotronMultilingualModels modelSet(const std::filesystem::path& folder) {
    const MLMultiArrayDataType f32 = MLMultiArrayDataType::float32;
    const MLMultiArrayDataType i32 = MLMultiArrayDataType::int32;
    NemotronMultilingualStreamingConfig config;
    config.chunkMelFrames = chunkMelFrames;
    config.melFeatures = 2;
    config.preEncodeCache = 2;
    config.totalMelFrames = chunkMelFrames + 2;
    config.blankIdx = blank;
    config.langTagTokenIds = {};
    config.encoderDim = 2;
    config.decoderHidden = 3;
    config.decoderLayers = 1;
    config.cacheChannelShape = {1, 1, 2, 2};
    config.cacheTimeShape = {1, 1, 2, 1};
    const Shape state{1, 1, 3};
    SharedNemotronMultilingualModels::Models models{
        model("preprocessor", {feature("audio", f32, {1, chunkSamples})},
              {feature("mel", f32, {1, 2, chunkMelFrames})}, std::chrono::milliseconds(0)),
        model("encoder", {feature("mel", f32, {1, 2, chunkMelFrames + 2})},
              {feature("encoded", f32, {1, 2, 1}),
               feature("cache_channel_out", f32, config.cacheChannelShape),
               feature("cache_time_out", f32, config.cacheTimeShape),
               feature("cache_len_out", i32, {1})},
              modelCost),
    };
    // One frame per chunk, decoded (to a blank) in one step.
    models.decoderJoint =
        model("decoder_joint", {feature("token", i32, {1, 1}), feature("h_in", f32, state)},
              {feature("logits", f32, {1, 1, 1, blank + 1}), feature("h_out", f32, state),
               feature("c_out", f32, state)},
              modelCost);
    std::ofstream(folder / "tokenizer.json") << R"({"0": "▁Hallo"})";
    return SharedNemotronMultilingualModels(
        std::move(models), config,
        std::make_shared<const NemotronMultilingualTokenizer>(folder / "tokenizer.json",
                                                              std::set<std::int64_t>{}),
        {});
}

void streamChunks(benchmark::State& state, bool staged) {
    // Set before the manager is built, so the choice holds at whatever point the variable is read.
    // Both branches override a value inherited from the shell.
    if (staged) {
        unsetenv(NemotronStagedChunkEncoder::disableVariable);
    } else {
        setenv(NemotronStagedChunkEncoder::disableVariable, "1", 1);
    }
    // Declared before the models and the manager, so it outlives them.
    const dantrel::bench::BenchmarkFolder folder("nemotron-multilingual-stream");
    const SharedNemotronMultilingualModels shared = modelSet(folder.path());
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(shared);
    const std::vector<float> samples(chunkSamples * chunksPerStream, 0.1F);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The same manager takes the samples again in the next iteration with no reset between, so
        // the iterations form one continuing stream.
        manager.process(samples);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Leaves no setting behind for the benchmark that runs next.
    unsetenv(NemotronStagedChunkEncoder::disableVariable);
    state.counters["ms_per_chunk"] =
        1000.0 * seconds / static_cast<double>(state.iterations() * chunksPerStream);
}

void BM_StreamWithStagedChunk(benchmark::State& state) {
    streamChunks(state, true);
}

void BM_StreamWithoutStagedChunk(benchmark::State& state) {
    streamChunks(state, false);
}

} // namespace

// The iteration count is fixed because the library otherwise picks it from processor time. These
// models mostly sleep, so it would ask for far too many streams of a second or more each.
BENCHMARK(BM_StreamWithStagedChunk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));
BENCHMARK(BM_StreamWithoutStagedChunk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));
