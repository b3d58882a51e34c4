#pragma once

// In-process filter-bank, embedding and PLDA models for the embedding
// extractor: each records its runs in one shared log and may be told to fail.

#include "Kestrune/Diarizer/Offline/Extraction/PLDATransform.h"
#include "Kestrune/ML/MLModel.h"
#include "Support/ScriptedTorchModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::test {

// Filled only by runs that get past their scripted failure check. If embedding run 2 is told to
// fail, three attempts leave two "embedding" events and two entries in weights.
struct OfflineEmbeddingModelLog {
    // "fbank", "embedding" and "plda <rows>" in the order the runs happened.
    std::vector<std::string> events;
    // The first sample of every filter-bank input.
    std::vector<float> fbankFirstSamples;
    // The weights of every embedding run.
    std::vector<std::vector<float>> weights;

    // Runs of one kind, the warm-up included.
    std::int64_t count(const std::string& event) const {
        // The match is on the whole string, so PLDA runs are counted per batch size: "plda 3"
        // finds batches of three rows, and "plda" alone finds none.
        return std::count(events.begin(), events.end(), event);
    }
};

struct OfflineEmbeddingModelOptions {
    std::int64_t windowSamples = 1000;
    std::int64_t weightFrames = 589;
    // Runs counted from 1, the warm-up first, that fail.
    std::vector<int> fbankFailures = {};
    // An empty list means no run fails. Listing a number twice has the same effect as listing it
    // once.
    std::vector<int> embeddingFailures = {};
    // PLDA answers one row short for batches of more than one row.
    bool pldaShort = false;
};

// "audio" [1, 1, windowSamples] → "fbank_features" [1, 2] = (first sample,
// sum). "fbank_features" + "weights" [1, weightFrames] → "embedding"
// [1, 256] = (first sample, weight sum, 1, 0, …). "embeddings" [n, 256] →
// "rho" [n, 128] = e[j] + e[128 + j].
class OfflineEmbeddingTestModels {
public:
    explicit OfflineEmbeddingTestModels(OfflineEmbeddingModelOptions options = {})
        : log_(std::make_shared<OfflineEmbeddingModelLog>()) {
        auto log = log_;
        // The counter sits behind a shared pointer because the lambda captures by value and is not
        // mutable. Copies of the lambda therefore go on with the same count.
        auto fbankRuns = std::make_shared<int>(0);
        auto fbankImplementation = std::make_shared<ScriptedTorchModel>(
            [log, fbankRuns, options](const ml::TensorViewMap& inputs) {
                // Counted before the failure check, so a failed run uses up its number: with {2},
                // run 2 throws and the next attempt is run 3, which succeeds.
                ++*fbankRuns;
                if (std::count(options.fbankFailures.begin(), options.fbankFailures.end(),
                               *fbankRuns) > 0) {
                    throw std::runtime_error("fbank failed on run " + std::to_string(*fbankRuns));
                }
                const auto* audio = static_cast<const float*>(inputs.at("audio").data);
                float total = 0;
                // The length comes from the captured options, not from the tensor's shape. Editing
                // fbankDescription later does not change how many samples are read here.
                for (std::int64_t i = 0; i < options.windowSamples; ++i) {
                    total += audio[i];
                }
                log->events.push_back("fbank");
                log->fbankFirstSamples.push_back(audio[0]);
                ml::TensorBufferMap outputs;
                outputs.emplace("fbank_features", buffer<float>({1, 2}, {audio[0], total}));
                return outputs;
            });
        auto embeddingRuns = std::make_shared<int>(0);
        auto embeddingImplementation = std::make_shared<ScriptedTorchModel>(
            [log, embeddingRuns, options](const ml::TensorViewMap& inputs) {
                ++*embeddingRuns;
                if (std::count(options.embeddingFailures.begin(), options.embeddingFailures.end(),
                               *embeddingRuns) > 0) {
                    throw std::runtime_error("embedding failed on run " +
                                             std::to_string(*embeddingRuns));
                }
                const auto* features = static_cast<const float*>(inputs.at("fbank_features").data);
                const auto* weights = static_cast<const float*>(inputs.at("weights").data);
                // Copied because the log outlives the run, while the view only points at the input
                // data.
                std::vector<float> copied(weights, weights + options.weightFrames);
                float total = 0;
                for (const float weight : copied) {
                    total += weight;
                }
                log->events.push_back("embedding");
                // The move empties the local vector, so the sum above has to be taken first.
                log->weights.push_back(std::move(copied));
                std::vector<float> embedding(256, 0.0f);
                embedding[0] = features[0];
                embedding[1] = total;
                // The constant keeps the embedding from being all zeros, even when the first
                // sample and the weight sum are both 0.
                embedding[2] = 1;
                ml::TensorBufferMap outputs;
                outputs.emplace("embedding", buffer<float>({1, 256}, embedding));
                return outputs;
            });
        auto pldaImplementation =
            std::make_shared<ScriptedTorchModel>([log, options](const ml::TensorViewMap& inputs) {
                const ml::TensorView& embeddings = inputs.at("embeddings");
                const std::int64_t rows = embeddings.shape[0];
                log->events.push_back("plda " + std::to_string(rows));
                // The log holds the rows received, not the rows answered. With pldaShort, a batch
                // of 3 logs "plda 3" and returns 2 rows, while a batch of 1 is still answered in
                // full.
                const std::int64_t answered = options.pldaShort && rows > 1 ? rows - 1 : rows;
                const auto* e = static_cast<const float*>(embeddings.data);
                std::vector<float> rho;
                for (std::int64_t i = 0; i < answered; ++i) {
                    for (std::int64_t j = 0; j < 128; ++j) {
                        // Adds the two halves of row i. An embedding (0.5, 589, 1, 0, …) from the
                        // model above has an empty upper half, so its rho row is again (0.5, 589,
                        // 1, 0, …).
                        rho.push_back(e[i * 256 + j] + e[i * 256 + 128 + j]);
                    }
                }
                ml::TensorBufferMap outputs;
                outputs.emplace("rho", buffer<float>({answered, 128}, rho));
                return outputs;
            });

        fbankDescription.inputs.push_back(
            {"audio", ml::MLMultiArrayDataType::float32, {1, 1, options.windowSamples}});
        fbankDescription.outputs.push_back(
            {"fbank_features", ml::MLMultiArrayDataType::float32, {1, 2}});
        embeddingDescription.inputs.push_back(
            {"fbank_features", ml::MLMultiArrayDataType::float32, {1, 2}});
        embeddingDescription.inputs.push_back(
            {"weights", ml::MLMultiArrayDataType::float32, {1, options.weightFrames}});
        embeddingDescription.outputs.push_back(
            {"embedding", ml::MLMultiArrayDataType::float32, {1, 256}});
        ml::MLModelDescription pldaDescription;
        // The default shape is one row; the ranges allow 1 to 32 rows at a fixed width of 256.
        pldaDescription.inputs.push_back(
            {"embeddings", ml::MLMultiArrayDataType::float32, {1, 256}, {{1, 32}, {256, 256}}});
        pldaDescription.outputs.push_back({"rho", ml::MLMultiArrayDataType::float32, {1, 128}});

        fbankImplementation_ = fbankImplementation;
        embeddingImplementation_ = embeddingImplementation;
        // Built here once from a local description, so unlike the other two models it cannot be
        // altered by a later edit.
        pldaModel_.emplace(
            scriptedModel("PldaRho", std::move(pldaDescription), pldaImplementation));
    }

    // The models as described now; a test may edit the descriptions first.
    ml::MLModel fbank() const {
        // Each call builds a model around the same implementation, so run numbers continue across
        // models from repeated calls instead of starting again at 1.
        return scriptedModel("FBank", fbankDescription, fbankImplementation_);
    }
    ml::MLModel embedding() const {
        return scriptedModel("Embedding", embeddingDescription, embeddingImplementation_);
    }
    // The constructor always fills pldaModel_, so the dereference is valid.
    PLDATransform plda() const { return PLDATransform(*pldaModel_, {}); }

    // The reference shows later runs too, since the lambdas append to this same object.
    const OfflineEmbeddingModelLog& log() const { return *log_; }

    // Edits affect models requested afterwards, but not what the lambdas compute.
    ml::MLModelDescription fbankDescription;
    ml::MLModelDescription embeddingDescription;

private:
    std::shared_ptr<OfflineEmbeddingModelLog> log_;
    std::shared_ptr<ScriptedTorchModel> fbankImplementation_;
    std::shared_ptr<ScriptedTorchModel> embeddingImplementation_;
    std::optional<ml::MLModel> pldaModel_;
};

} // namespace kestrune::test
