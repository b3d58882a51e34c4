#pragma once

// Models of the voice-activity detector's interface for tests: a
// TorchScript one written by the test-model writer, and in-process ones
// whose answers a test scripts.

#include "Support/ScriptedTorchModel.h"
#include "Kestrune/ML/MLModel.h"
#include "TorchTestModelWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

// Silero-shaped: the probability is a steep sigmoid of the RMS of the 4096
// new samples (about 0 for silence, about 1 from an RMS of 0.1 on), the new
// hidden state counts the steps taken, and the new cell state holds the
// mean of the 64 context samples.
inline const TestModel sileroShapedModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio_input"]
    chunk = audio[:, 64:]
    rms = torch.sqrt(torch.mean(chunk * chunk))
    probability = torch.sigmoid((rms - 0.05) * 200.0).reshape(1, 1)
    hidden = inputs["hidden_state"] + 1.0
    cell = torch.zeros(1, 128) + torch.mean(audio[:, :64])
    return {"vad_output": probability, "new_hidden_state": hidden, "new_cell_state": cell}
)",
    {{"audio_input", TestFeatureType::float32, {1, 4160}},
     {"hidden_state", TestFeatureType::float32, {1, 128}},
     {"cell_state", TestFeatureType::float32, {1, 128}}},
    {{"vad_output", TestFeatureType::float32, {1, 1}},
     {"new_hidden_state", TestFeatureType::float32, {1, 128}},
     {"new_cell_state", TestFeatureType::float32, {1, 128}}},
};

// The names an in-process model gives its three outputs; an empty name
// leaves that output out.
struct VadOutputNames {
    std::string probability = "vad_output";
    std::string hiddenState = "new_hidden_state";
    std::string cellState = "new_cell_state";
};

// The detector's inputs and the outputs named as given.
inline ml::MLModelDescription vadDescription(const VadOutputNames& names = {}) {
    using ml::MLMultiArrayDataType;
    ml::MLModelDescription description{
        {feature("audio_input", MLMultiArrayDataType::float32, {1, 4160}),
         feature("hidden_state", MLMultiArrayDataType::float32, {1, 128}),
         feature("cell_state", MLMultiArrayDataType::float32, {1, 128})},
        {},
        {}};
    const auto describe = [&](const std::string& name, std::vector<std::int64_t> shape) {
        if (!name.empty()) {
            description.outputs.push_back(
                feature(name, MLMultiArrayDataType::float32, std::move(shape)));
        }
    };
    describe(names.probability, {1, 1});
    describe(names.hiddenState, {1, 128});
    describe(names.cellState, {1, 128});
    return description;
}

// An in-process model answering each call with the probability `next`
// gives for its inputs, zero states and the outputs named as given.
inline ml::MLModel scriptedVadModel(std::function<float(const ml::TensorViewMap& inputs)> next,
                                    const VadOutputNames& names = {}) {
    const auto model = std::make_shared<ScriptedTorchModel>(
        [next = std::move(next), names](const ml::TensorViewMap& inputs) {
            ml::TensorBufferMap outputs;
            const float probability = next(inputs);
            if (!names.probability.empty()) {
                outputs.emplace(names.probability, buffer<float>({1, 1}, {probability}));
            }
            if (!names.hiddenState.empty()) {
                outputs.emplace(names.hiddenState,
                                ml::TensorBuffer(ml::TensorElementType::float32, {1, 128}));
            }
            if (!names.cellState.empty()) {
                outputs.emplace(names.cellState,
                                ml::TensorBuffer(ml::TensorElementType::float32, {1, 128}));
            }
            return outputs;
        });
    return scriptedModel("scripted-vad", vadDescription(names), model);
}

// An in-process model giving the probabilities in order, one per call (0
// once they run out).
inline ml::MLModel probabilitySequenceModel(std::vector<float> probabilities) {
    auto remaining =
        std::make_shared<std::vector<float>>(probabilities.rbegin(), probabilities.rend());
    return scriptedVadModel([remaining](const ml::TensorViewMap&) {
        if (remaining->empty()) {
            return 0.0f;
        }
        const float next = remaining->back();
        remaining->pop_back();
        return next;
    });
}

// A module that fails every run with `message`.
class FailingTorchModel final : public ml::TorchModel {
public:
    explicit FailingTorchModel(std::string message) : message_(std::move(message)) {}

protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap&) const noexcept override {
        return ml::TorchOutcome<ml::TensorBufferMap>::failure(message_);
    }

private:
    std::string message_;
};

inline ml::MLModel failingVadModel(std::string message) {
    return ml::MLModel("failing-vad", vadDescription(), {},
                       std::make_shared<FailingTorchModel>(std::move(message)));
}

} // namespace kestrune::test
