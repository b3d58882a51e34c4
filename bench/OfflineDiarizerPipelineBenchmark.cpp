// The offline diarizer on an hour of 16 kHz audio read from a file, with
// in-process models of fixed cost: the whole pipeline against each of its
// two concurrent stages run alone, and the resident memory it adds.

#include "Kestrune/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.h"
#include "Kestrune/Diarizer/Offline/Pipeline/OfflineDiarizerManager.h"
#include "Kestrune/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.h"
#include "Kestrune/Shared/Audio/AudioSourceFactory.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/ScriptedTorchModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace kestrune;
using test::buffer;
using test::scriptedModel;
using test::ScriptedTorchModel;

// Compares the full diarizer with its segmentation and embedding stages on the same generated WAV
// file. The scripted models sleep for a set time and return simple outputs, so the run time
// reflects how the pipeline schedules its work and not how fast a network is. The single-stage
// benchmarks load the audio, and for embeddings also the segmentation, before timing starts. If
// the stages overlap well, the whole pipeline should come close to the slower stage and not to the
// sum of both. The times are wall-clock, because sleeping hardly shows as processor time.
constexpr std::int64_t windowSamples = 160000, frames = 589;
constexpr auto segmentationCost = std::chrono::milliseconds(2);
constexpr auto fbankCost = std::chrono::milliseconds(1);
constexpr auto embeddingCost = std::chrono::milliseconds(1);

// Speaker 0 active in every frame; each window costs a fixed time.
ml::MLModel segmentationModel() {
    auto implementation = std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap& inputs) {
        const std::int64_t batch = inputs.at("audio").shape[0];
        // The sleep grows with the batch, so batching gains nothing by itself: 32 windows cost 64
        // ms, the same as 32 single calls.
        std::this_thread::sleep_for(segmentationCost * batch);
        std::vector<float> scores(static_cast<std::size_t>(batch * frames * 7), -5.0f);
        for (std::int64_t i = 0; i < batch * frames; ++i) {
            // Of the 7 scores per frame, index 1 gets 5 and the others stay at -5, which leaves a
            // clear winner in each frame.
            scores[static_cast<std::size_t>(i * 7 + 1)] = 5.0f;
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("segments", buffer<float>({batch, frames, 7}, scores));
        return outputs;
    });
    ml::MLModelDescription description;
    // The last field gives the allowed range per dimension: 1 to 32 windows in a batch, with the
    // channel count and the window length fixed.
    description.inputs.push_back({"audio",
                                  ml::MLMultiArrayDataType::float32,
                                  {1, 1, windowSamples},
                                  {{1, 32}, {1, 1}, {windowSamples, windowSamples}}});
    description.outputs.push_back({"segments", ml::MLMultiArrayDataType::float32, {1, frames, 7}});
    return scriptedModel("Segmentation", std::move(description), implementation);
}

OfflineDiarizerModels models() {
    auto fbank = std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap& inputs) {
        std::this_thread::sleep_for(fbankCost);
        const auto* audio = static_cast<const float*>(inputs.at("audio").data);
        ml::TensorBufferMap outputs;
        outputs.emplace("fbank_features", buffer<float>({1, 2}, {audio[0], 1.0f}));
        return outputs;
    });
    auto embedding = std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap&) {
        std::this_thread::sleep_for(embeddingCost);
        // The result is the same unit vector for whatever window and weights come in, so the
        // clustering sees identical embeddings.
        std::vector<float> values(256, 0.0f);
        values[0] = 1.0f;
        ml::TensorBufferMap outputs;
        outputs.emplace("embedding", buffer<float>({1, 256}, values));
        return outputs;
    });
    auto plda = std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap& inputs) {
        // Answers one row per embedding in the batch and does not sleep, so this model adds no set
        // cost to either stage.
        const std::int64_t rows = inputs.at("embeddings").shape[0];
        ml::TensorBufferMap outputs;
        outputs.emplace(
            "rho", buffer<float>({rows, 128}, std::vector<float>(std::size_t(rows) * 128, 0.5f)));
        return outputs;
    });
    ml::MLModelDescription fbankDescription;
    fbankDescription.inputs.push_back(
        {"audio", ml::MLMultiArrayDataType::float32, {1, 1, windowSamples}});
    fbankDescription.outputs.push_back(
        {"fbank_features", ml::MLMultiArrayDataType::float32, {1, 2}});
    ml::MLModelDescription embeddingDescription;
    embeddingDescription.inputs.push_back(
        {"fbank_features", ml::MLMultiArrayDataType::float32, {1, 2}});
    embeddingDescription.inputs.push_back(
        {"weights", ml::MLMultiArrayDataType::float32, {1, frames}});
    embeddingDescription.outputs.push_back(
        {"embedding", ml::MLMultiArrayDataType::float32, {1, 256}});
    ml::MLModelDescription pldaDescription;
    pldaDescription.inputs.push_back(
        {"embeddings", ml::MLMultiArrayDataType::float32, {1, 256}, {{1, 32}, {256, 256}}});
    pldaDescription.outputs.push_back({"rho", ml::MLMultiArrayDataType::float32, {1, 128}});
    return {segmentationModel(),
            scriptedModel("FBank", std::move(fbankDescription), fbank),
            scriptedModel("Embedding", std::move(embeddingDescription), embedding),
            scriptedModel("PldaRho", std::move(pldaDescription), plda),
            std::vector<double>(128, 1.0),
            0.0};
}

// The length of the audio: an hour, a minute in a smoke run.
const std::int64_t audioSeconds =
    dantrel::bench::BenchmarkRun::measuredOrSmoke<std::int64_t>(3600, 60);

// The audio, a quiet 220 Hz tone, as a 16-bit WAV file, written once.
std::filesystem::path audioFile() {
    // The static local runs the writer on the first call only, and later calls return the stored
    // path. A new process writes the file again. The length is part of the name, so a smoke run
    // and a full run use separate files.
    static const std::filesystem::path path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("kestrune-offline-bench-" + std::to_string(audioSeconds) + "s.wav");
        const std::int64_t count = 16000LL * audioSeconds;
        std::ofstream output(file, std::ios::binary);
        auto word = [&](std::uint32_t value, int bytes) {
            // Writes the lowest bytes of the value in memory order, which matches the
            // little-endian WAV format on a little-endian machine.
            output.write(reinterpret_cast<const char*>(&value), bytes);
        };
        output.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the
        // samples. An hour has 57,600,000 samples, or 115,200,000 bytes, which fits the 32-bit
        // field.
        word(static_cast<std::uint32_t>(36 + count * 2), 4);
        output.write("WAVEfmt ", 8);
        // The format block: 16 bytes long, PCM, one channel, 16000 samples and 32000 bytes per
        // second, 2 bytes per sample frame, 16 bits per sample.
        word(16, 4);
        word(1, 2);
        word(1, 2);
        word(16000, 4);
        word(32000, 4);
        word(2, 2);
        word(16, 2);
        output.write("data", 4);
        word(static_cast<std::uint32_t>(count * 2), 4);
        std::vector<std::int16_t> block(16000);
        for (std::int64_t second = 0; second < audioSeconds; ++second) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                // The phase restarts with each block, but 220 full cycles fit into one second, so
                // consecutive blocks join without a jump.
                block[i] =
                    static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 220 * double(i) / 16000));
            }
            output.write(reinterpret_cast<const char*>(block.data()),
                         static_cast<std::streamsize>(block.size() * 2));
        }
        // The stream is destroyed when the lambda returns, which flushes and closes the file
        // before a caller can get the path.
        return file;
    }();
    return path;
}

void WholePipeline(benchmark::State& state) {
    const std::filesystem::path file = audioFile();
    OfflineDiarizerManager manager(OfflineDiarizerConfig{},
                                   [](const std::filesystem::path&) { return models(); });
    manager.initialize(models());
    {
        // The process's first read of an audio file loads and sets up its
        // decoder once: read once before measuring, so the growth is the
        // pipeline's own in every repetition.
        const AudioSourceFactory factory;
        factory.makeDiskBackedSource(file, 16000).source.cleanup();
    }
    // The baseline is taken right after the reset, once the models and the manager exist, so their
    // memory does not count as growth.
    dantrel::bench::resetPeakResident();
    const long before = dantrel::bench::peakResidentKilobytesSinceReset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.process(file).segments.size());
    }
    state.counters["peakGrowthMB"] =
        double(dantrel::bench::peakResidentKilobytesSinceReset() - before) / 1024.0;
    // The size of the audio as 4-byte float samples, about 220 MB for an hour. Beside it, the peak
    // growth shows whether the pipeline holds the whole recording in memory.
    state.counters["mappedSamplesMB"] = 16000.0 * double(audioSeconds) * 4 / (1024 * 1024);
}
// A single iteration, since one pass already covers the whole recording.
BENCHMARK(WholePipeline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void SegmentationAlone(benchmark::State& state) {
    const OfflineDiarizerModels set = models();
    const AudioSourceFactory factory;
    const AudioSourceFactory::Result loaded = factory.makeDiskBackedSource(audioFile(), 16000);
    for (auto _ : state) {
        const OfflineSegmentationProcessor processor;
        benchmark::DoNotOptimize(
            processor.process(loaded.source, set.segmentationModel, OfflineDiarizerConfig{})
                .numChunks);
    }
    // Comes after the loop because the processor reads from this source in each pass.
    loaded.source.cleanup();
}
BENCHMARK(SegmentationAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void EmbeddingAlone(benchmark::State& state) {
    const OfflineDiarizerModels set = models();
    const AudioSourceFactory factory;
    const AudioSourceFactory::Result loaded = factory.makeDiskBackedSource(audioFile(), 16000);
    const OfflineSegmentationProcessor processor;
    // The extractor needs the segmentation as input, so it is computed once here and its sleeps
    // stay out of the measured time.
    const SegmentationOutput segmentation =
        processor.process(loaded.source, set.segmentationModel, OfflineDiarizerConfig{});
    for (auto _ : state) {
        // Building the extractor is part of the measured time, as building the processor is in
        // SegmentationAlone.
        const OfflineEmbeddingExtractor extractor(set.fbankModel, set.embeddingModel,
                                                  PLDATransform(set.pldaRhoModel, set.pldaPsi),
                                                  OfflineDiarizerConfig{});
        benchmark::DoNotOptimize(extractor.extractEmbeddings(loaded.source, segmentation).size());
    }
    loaded.source.cleanup();
}
BENCHMARK(EmbeddingAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
