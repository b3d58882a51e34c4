#pragma once

// An in-process stand-in for the Sortformer combined model, for tests and
// benchmarks that need many model steps without LibTorch: speakers take
// turns of a fixed number of steps, and each step may cost a fixed time.

#include "Kestrune/Diarizer/Sortformer/SortformerConfig.h"
#include "Support/ScriptedTorchModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::test {

// Counts the steps and the time spent inside them; shared by the model's
// copies.
struct SortformerTurnModelLog {
    std::mutex lock;
    std::int64_t steps = 0;
    std::chrono::steady_clock::duration time{};
};

// Three speakers take turns of `stepsPerTurn` steps. A chunk's pre-encoder
// embeddings carry its speaker's number in their first value, and every row
// of cache, FIFO and chunk is predicted from that value, so the speaker
// cache fills, compresses and keeps each speaker's frames as with a real
// model. Each step sleeps for `cost` first.
inline ml::MLModel sortformerTurnModel(const SortformerConfig& config, std::int64_t stepsPerTurn,
                                       std::chrono::steady_clock::duration cost,
                                       std::shared_ptr<SortformerTurnModelLog> log) {
    const std::int64_t chunkRows = config.chunkMelFrames() / config.subsamplingFactor;
    const std::int64_t dims = config.preEncoderDims;
    const std::int64_t rows = config.spkcacheLen + config.fifoLen + chunkRows;
    const std::int64_t slots = config.numSpeakers;
    const std::int64_t subsampling = config.subsamplingFactor;
    auto script = [=](const ml::TensorViewMap& inputs) {
        const auto start = std::chrono::steady_clock::now();
        if (cost > std::chrono::steady_clock::duration::zero()) {
            std::this_thread::sleep_for(cost);
        }
        std::int64_t step = 0;
        {
            const std::scoped_lock guard(log->lock);
            step = log->steps++;
        }
        const float speaker = float(step / stepsPerTurn % 3 + 1);
        const auto length = [&](const std::string& name) {
            return std::int64_t(*static_cast<const std::int32_t*>(inputs.at(name).data));
        };
        const std::int64_t valid = std::min<std::int64_t>(
            (length("chunk_lengths") + subsampling - 1) / subsampling, chunkRows);
        std::vector<float> markers;
        for (const std::string name : {"spkcache", "fifo"}) {
            const ml::TensorView& view = inputs.at(name);
            const auto* values = static_cast<const float*>(view.data);
            for (std::int64_t r = 0; r < length(name + "_lengths"); ++r) {
                markers.push_back(values[r * view.strides[1]]);
            }
        }
        std::vector<float> embeddings(std::size_t(chunkRows * dims), 0.0f);
        for (std::int64_t r = 0; r < valid; ++r) {
            embeddings[std::size_t(r * dims)] = speaker;
            markers.push_back(speaker);
        }
        std::vector<float> predictions(std::size_t(rows * slots), 0.02f);
        for (std::size_t r = 0; r < markers.size() && std::int64_t(r) < rows; ++r) {
            const auto slot = std::int64_t(std::lround(markers[r])) - 1;
            if (slot >= 0 && slot < slots) {
                predictions[r * std::size_t(slots) + std::size_t(slot)] = 0.95f;
            }
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("speaker_preds", buffer<float>({1, rows, slots}, predictions));
        outputs.emplace("chunk_pre_encoder_embs", buffer<float>({1, chunkRows, dims}, embeddings));
        outputs.emplace("chunk_pre_encoder_lengths",
                        buffer<std::int32_t>({1}, {std::int32_t(valid)}));
        const std::scoped_lock guard(log->lock);
        log->time += std::chrono::steady_clock::now() - start;
        return outputs;
    };
    const auto f32 = ml::MLMultiArrayDataType::float32;
    const auto i32 = ml::MLMultiArrayDataType::int32;
    ml::MLModelDescription description;
    description.inputs = {{"chunk", f32, {1, config.chunkMelFrames(), config.melFeatures}},
                          {"chunk_lengths", i32, {1}},
                          {"spkcache", f32, {1, config.spkcacheLen, dims}},
                          {"spkcache_lengths", i32, {1}},
                          {"fifo", f32, {1, config.fifoLen, dims}},
                          {"fifo_lengths", i32, {1}}};
    description.outputs = {{"speaker_preds", f32, {1, rows, slots}},
                           {"chunk_pre_encoder_embs", f32, {1, chunkRows, dims}},
                           {"chunk_pre_encoder_lengths", i32, {1}}};
    return scriptedModel("SortformerTurns", std::move(description),
                         std::make_shared<ScriptedTorchModel>(script));
}

} // namespace kestrune::test
