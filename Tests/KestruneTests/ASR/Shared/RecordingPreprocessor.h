/*
 * Keeps its settings and recordings in one Shared object that the model's closure owns jointly
 * with the RecordingPreprocessor. A test can therefore change frames or width after calling
 * model(), read the waveforms after a prediction, and let either side go first.
 */
#pragma once

// An in-process preprocessor for the batch recognizers: it takes
// "waveform" [1, n] and returns "features" [1, frames, width] in which every
// value of frame t is t + 1, so padding and truncation show further on. It
// records the waveforms it was handed.

#include "Kestrune/ML/MLModel.h"
#include "Support/ScriptedTorchModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

class RecordingPreprocessor {
public:
    struct Shared {
        std::int64_t frames = 10;
        std::int64_t width = 560;
        std::string outputName = "features";
        std::vector<std::vector<float>> waveforms;
    };

    RecordingPreprocessor() : shared_(std::make_shared<Shared>()) {}

    // Gives write access although the method is const, because only the pointer is const here and
    // not the object it points to.
    Shared& state() const { return *shared_; }
    const std::vector<std::vector<float>>& waveforms() const { return shared_->waveforms; }

    ml::MLModel model() const {
        // The closure captures this copy and not the this pointer, so the model may outlive the
        // object that made it.
        auto shared = shared_;
        ml::MLFeatureDescription waveform{"waveform", ml::MLMultiArrayDataType::float32, {1, 1}};
        waveform.shapeRange = {{1, 1}, {1, 100'000'000}};
        // The declared name is fixed here, but each prediction reads outputName again, so the name
        // should be set before model() is called.
        const ml::MLFeatureDescription features{
            shared->outputName, ml::MLMultiArrayDataType::float32, {1, 1, 1}};
        return scriptedModel(
            "Preprocessor.mlmodelc", {{waveform}, {features}, {}},
            std::make_shared<ScriptedTorchModel>([shared](const ml::TensorViewMap& inputs) {
                const ml::TensorView& view = inputs.at("waveform");
                const auto* samples = static_cast<const float*>(view.data);
                // The samples are copied, since the view does not own them.
                shared->waveforms.emplace_back(samples, samples + view.shape.at(1));
                // With 2 frames and a width of 3 the values are 1, 1, 1, 2, 2, 2.
                std::vector<float> values;
                values.reserve(static_cast<std::size_t>(shared->frames * shared->width));
                for (std::int64_t t = 0; t < shared->frames; ++t) {
                    values.insert(values.end(), static_cast<std::size_t>(shared->width),
                                  static_cast<float>(t + 1));
                }
                ml::TensorBufferMap result;
                result.emplace(shared->outputName,
                               buffer<float>({1, shared->frames, shared->width}, values));
                return result;
            }));
    }

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace kestrune::test
