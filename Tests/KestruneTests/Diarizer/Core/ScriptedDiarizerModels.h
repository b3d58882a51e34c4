/*
 * Builds two scripted models that a test can hand to the diarizer in place of real ones. The
 * constructor wraps the test's two functions in callbacks that unpack the input tensors, note them
 * in a shared record, call the function and pack its answer into an output tensor. A test then
 * runs the diarizer on models() and afterwards reads record() or embeddingCalls() to see what the
 * models were given. The static helpers produce typical answers for the two functions.
 */
#pragma once

// In-process stand-ins for the online diarizer's two models. The
// segmentation script names one powerset class per frame for each call; the
// embedding script makes an embedding from the first rows of the waveform
// and mask it is given. Every call's inputs are recorded.

#include "Kestrune/Diarizer/Core/DiarizerModels.h"
#include "Support/ScriptedTorchModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

class ScriptedDiarizerModels {
public:
    static constexpr std::int64_t frames = 589;
    static constexpr std::int64_t window = 160000;

    // Call number (from 0) and that call's audio to one class per frame.
    using Classes = std::function<std::vector<int>(int call, const std::vector<float>& audio)>;
    // The first waveform row and the first mask row to 256 values.
    using Embed = std::function<std::vector<float>(const std::vector<float>& waveform,
                                                   const std::vector<float>& mask)>;

    // Entries are in call order, so index 0 belongs to the first call. Waveform i and mask i come
    // from the same embedding call.
    struct Record {
        std::vector<std::vector<float>> segmentationAudio;
        std::vector<std::vector<float>> embeddingWaveforms;
        std::vector<std::vector<float>> embeddingMasks;
    };

    // Each output name goes into both the model's description and the returned map, so the two
    // agree even when a test picks an unusual name.
    ScriptedDiarizerModels(Classes classes, Embed embed,
                           std::string segmentationOutput = "segments",
                           std::string embeddingOutput = "embedding")
        : record_(std::make_shared<Record>()) {
        // The callbacks capture this shared pointer by value instead of the object, so models
        // copied out by models() can still record after the object itself is gone.
        auto record = record_;
        auto segmentation = std::make_shared<ScriptedTorchModel>(
            [record, classes = std::move(classes),
             segmentationOutput](const ml::TensorViewMap& inputs) {
                const ml::TensorView& audio = inputs.at("audio");
                std::vector<float> samples(std::size_t(audio.shape[2]));
                const auto* values = static_cast<const float*>(audio.data);
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    // Strides count elements, not bytes, since values is a float pointer. With a
                    // stride of 1 this reads neighbours, with 2 every other value.
                    samples[i] = values[std::int64_t(i) * audio.strides[2]];
                }
                // Taken before the audio is appended, so the first call is number 0.
                const int call = int(record->segmentationAudio.size());
                record->segmentationAudio.push_back(samples);
                const std::vector<int> perFrame = classes(call, samples);
                std::vector<float> scores;
                for (const int index : perFrame) {
                    for (int c = 0; c < 7; ++c) {
                        // Writes a score of 1 for the chosen class and 0 for the other six: class
                        // 2 gives 0, 0, 1, 0, 0, 0, 0. An index outside 0 to 6 leaves the whole
                        // row at 0.
                        scores.push_back(c == index ? 1.0f : 0.0f);
                    }
                }
                ml::TensorBufferMap outputs;
                outputs.emplace(segmentationOutput,
                                buffer<float>({1, std::int64_t(perFrame.size()), 7}, scores));
                return outputs;
            });
        ml::MLModelDescription segmentationDescription;
        segmentationDescription.inputs.push_back(
            feature("audio", ml::MLMultiArrayDataType::float32, {1, 1, window}));
        segmentationDescription.outputs.push_back(
            feature(segmentationOutput, ml::MLMultiArrayDataType::float32, {1, frames, 7}));

        auto embedding = std::make_shared<ScriptedTorchModel>(
            [record, embed = std::move(embed), embeddingOutput](const ml::TensorViewMap& inputs) {
                const std::vector<float> waveform = firstRow(inputs.at("waveform"));
                const std::vector<float> mask = firstRow(inputs.at("mask"));
                record->embeddingWaveforms.push_back(waveform);
                record->embeddingMasks.push_back(mask);
                // The batch has three rows, but just row 0 is scripted; rows 1 and 2 stay zero.
                // The function should return 256 values to fill exactly that row, and must not
                // return more than the 768 that fit.
                std::vector<float> values(3 * 256, 0.0f);
                const std::vector<float> first = embed(waveform, mask);
                std::copy(first.begin(), first.end(), values.begin());
                ml::TensorBufferMap outputs;
                outputs.emplace(embeddingOutput, buffer<float>({3, 256}, values));
                return outputs;
            });
        ml::MLModelDescription embeddingDescription;
        embeddingDescription.inputs.push_back(
            feature("waveform", ml::MLMultiArrayDataType::float32, {3, window}));
        embeddingDescription.inputs.push_back(
            {"mask", ml::MLMultiArrayDataType::float32, {3, frames}, {{3, 3}, {0, 4096}}});
        embeddingDescription.outputs.push_back(
            feature(embeddingOutput, ml::MLMultiArrayDataType::float32, {3, 256}));

        segmentationImplementation_ = segmentation;
        embeddingImplementation_ = embedding;
        segmentationModel_ = std::make_shared<ml::MLModel>(
            scriptedModel("segmentation", std::move(segmentationDescription), segmentation));
        embeddingModel_ = std::make_shared<ml::MLModel>(
            scriptedModel("embedding", std::move(embeddingDescription), embedding));
    }

    // The models are copied, but their callbacks hold the same record, so calls made through any
    // copy show up in record(). The duration is a fixed value that a test can recognize in the
    // results.
    DiarizerModels models(double compilationDuration = 0.25) const {
        return DiarizerModels{*segmentationModel_, *embeddingModel_, compilationDuration};
    }
    const ml::MLModel& embeddingModel() const { return *embeddingModel_; }
    const ml::MLModel& segmentationModel() const { return *segmentationModel_; }
    // A view of the live record: later model calls add to it.
    const Record& record() const { return *record_; }
    int embeddingCalls() const { return embeddingImplementation_->calls(); }

    // A direction per speaker: value `speaker` of 256 set to `length`.
    static std::vector<float> direction(std::size_t speaker, float length = 5.0f) {
        std::vector<float> values(256, 0.0f);
        values[speaker] = length;
        return values;
    }

    // Frames [from, to) of class `index`, the rest class 0.
    static std::vector<int> span(int from, int to, int index) {
        std::vector<int> classes(frames, 0);
        for (int f = from; f < to; ++f) {
            classes[std::size_t(f)] = index;
        }
        return classes;
    }

private:
    // Expects a two-dimensional view. The row length is read from the tensor itself, so a mask of
    // any length is recorded in full.
    static std::vector<float> firstRow(const ml::TensorView& view) {
        std::vector<float> row(std::size_t(view.shape[1]));
        const auto* values = static_cast<const float*>(view.data);
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = values[std::int64_t(i) * view.strides[1]];
        }
        return row;
    }

    std::shared_ptr<Record> record_;
    std::shared_ptr<ScriptedTorchModel> segmentationImplementation_;
    std::shared_ptr<ScriptedTorchModel> embeddingImplementation_;
    std::shared_ptr<ml::MLModel> segmentationModel_;
    std::shared_ptr<ml::MLModel> embeddingModel_;
};

} // namespace kestrune::test
