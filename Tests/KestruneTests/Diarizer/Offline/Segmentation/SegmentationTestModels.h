#pragma once

// In-process segmentation models: each run hands the script the "audio"
// batch it was given and returns what the script makes of it.

#include "Kestrune/ML/MLModel.h"
#include "Support/ScriptedTorchModel.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::test {

// One call of a segmentation model: the input's shape, where its samples
// lay, and each window's samples read through the input's strides.
struct SegmentationCall {
    std::vector<std::int64_t> shape;
    const void* data = nullptr;
    std::vector<std::vector<float>> windows;
};

class ScriptedSegmentationModel {
public:
    // Scores of a batch: the output tensors by name.
    using Outputs = std::function<ml::TensorBufferMap(std::int64_t batch)>;

    ScriptedSegmentationModel(std::int64_t windowSize, Outputs outputs,
                              std::vector<std::string> outputNames = {"segments"})
        : calls_(std::make_shared<std::vector<SegmentationCall>>()) {
        auto calls = calls_;
        implementation_ = std::make_shared<ScriptedTorchModel>(
            [calls, windowSize, outputs = std::move(outputs)](const ml::TensorViewMap& inputs) {
                const ml::TensorView& audio = inputs.at("audio");
                SegmentationCall call{audio.shape, audio.data, {}};
                const auto* samples = static_cast<const float*>(audio.data);
                const std::int64_t batch = audio.shape[0];
                for (std::int64_t b = 0; b < batch; ++b) {
                    std::vector<float>& window = call.windows.emplace_back();
                    for (std::int64_t i = 0; i < windowSize; ++i) {
                        window.push_back(samples[b * audio.strides[0] + i * audio.strides[2]]);
                    }
                }
                calls->push_back(std::move(call));
                return outputs(batch);
            });
        ml::MLModelDescription description;
        description.inputs.push_back({"audio",
                                      ml::MLMultiArrayDataType::float32,
                                      {1, 1, windowSize},
                                      {{1, 32}, {1, 1}, {windowSize, windowSize}}});
        for (std::string& name : outputNames) {
            description.outputs.push_back(
                {std::move(name), ml::MLMultiArrayDataType::float32, {1, 1, 1}});
        }
        model_.emplace(scriptedModel("segmentation", std::move(description), implementation_));
    }

    const ml::MLModel& model() const { return *model_; }
    // Every run, the warm-up first.
    const std::vector<SegmentationCall>& calls() const { return *calls_; }

private:
    std::shared_ptr<std::vector<SegmentationCall>> calls_;
    std::shared_ptr<ScriptedTorchModel> implementation_;
    std::optional<ml::MLModel> model_;
};

// "segments" of shape [batch, frames, classes] with every window's frames
// scored by `rows` in turn (frame f gets rows[f % rows.size()]).
inline ml::TensorBufferMap repeatedScores(std::int64_t batch, std::int64_t frames,
                                          const std::vector<std::vector<float>>& rows,
                                          const std::string& name = "segments") {
    const std::int64_t classes = std::int64_t(rows.front().size());
    std::vector<float> values;
    for (std::int64_t b = 0; b < batch; ++b) {
        for (std::int64_t f = 0; f < frames; ++f) {
            const auto& row = rows[static_cast<std::size_t>(f) % rows.size()];
            values.insert(values.end(), row.begin(), row.end());
        }
    }
    ml::TensorBufferMap outputs;
    outputs.emplace(name, buffer<float>({batch, frames, classes}, values));
    return outputs;
}

} // namespace kestrune::test
