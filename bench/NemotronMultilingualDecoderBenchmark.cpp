// The multilingual Nemotron decoder's work per encoder frame, frame by frame
// with a fused model that hands back prepared outputs (so the model costs
// no more than copying them): one frame in ten emits a token before its
// blank, as in speech. Beside it, the same number of bare predictions of
// that model, which is what the model layer costs on its own; the
// difference is the loop's own work. The counters show heap allocations per
// model step: the decoding's include the model layer's, which the bare
// predictions show alone (a prediction hands back fresh state arrays by
// design), so their difference is what the loop itself allocates.

#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualDecoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualModelSetup.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "Support/AllocationCounter.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kestrune;
using dantrel::bench::allocationCount;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Runs the chunk decoder, and separately the bare model, over a fixed synthetic input whose
// answers are scripted by call count and not by content. The same set of helpers builds either a
// model that answers with a token id or one that answers with logits, and puts it into a decoding
// state with matching input arrays. The decoding benchmark hands that state to the decoder. The
// prediction benchmark takes the model, options and arrays out of the same kind of state and calls
// the model directly. Both divide their allocation count by model steps, so the two figures can be
// subtracted.
constexpr std::int64_t encoderDim = 1024;
constexpr std::int64_t hidden = 640;
constexpr std::int64_t layers = 2;
constexpr std::int64_t blank = 13087;
// The blank is the last id, so logits need one more entry than its value: ids 0 to 13087 make
// 13088 entries.
constexpr std::int64_t vocabulary = blank + 1;

ml::MLFeatureDescription feature(std::string name, MLMultiArrayDataType type,
                                 std::vector<std::int64_t> shape) {
    return {std::move(name), type, std::move(shape)};
}

// Hands back fixed outputs, written straight into the caller's arrays, and
// answers a token on every tenth call that follows a blank.
class PreparedOutputsModel final : public ml::TorchModel {
public:
    PreparedOutputsModel(ml::TensorBufferMap outputs, bool argmax)
        : outputs_(std::move(outputs)), argmax_(argmax) {}

    // Announces that doForwardInto below fills the caller's arrays itself, without building
    // buffers of its own.
    bool writesIntoTargets() const noexcept override { return true; }

protected:
    // Builds a new buffer per output, so a caller owns what it gets and the prepared set stays
    // intact for the next call. The answer is chosen first, because the copies must carry this
    // call's token or blank and not the previous one.
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap&) const noexcept override {
        answer();
        ml::TensorBufferMap copies;
        for (const auto& [name, values] : outputs_) {
            ml::TensorBuffer copy(values.elementType(), values.shape());
            std::memcpy(copy.data(), values.data(), values.byteCount());
            copies.emplace(name, std::move(copy));
        }
        return ml::TorchOutcome<ml::TensorBufferMap>::success(std::move(copies));
    }

    // The requested targets drive the copying: a prepared output nobody asked for is skipped, and
    // a name without a prepared output ends the call with a failure. The answer sequence has moved
    // on by one step even then, since answer() runs before the lookup.
    ml::TorchOutcome<bool>
    doForwardInto(const ml::TensorViewMap&,
                  const ml::TensorTargetMap& targets) const noexcept override {
        answer();
        for (const auto& [name, target] : targets) {
            const auto values = outputs_.find(name);
            if (values == outputs_.end()) {
                return ml::TorchOutcome<bool>::failure("no output " + name);
            }
            ml::copyContiguousInto(target, values->second.data(), values->second.elementCount());
        }
        return ml::TorchOutcome<bool>::success(true);
    }

private:
    // Writes this call's answer into the prepared outputs. The counter starts at zero, so calls 1
    // to 9 give a blank and call 10 gives the token. Call 11 gives a blank without counting,
    // because the test on lastWasToken_ short-circuits the increment. The pattern therefore
    // repeats after 11 calls, with tokens at calls 10, 21, 32 and so on. For a decoder that moves
    // to the next frame on a blank, that is 10 frames in 11 steps.
    void answer() const {
        const bool token = !lastWasToken_ && (++blanks_ % 10) == 0;
        lastWasToken_ = token;
        // Id 42 is the one entry in the tokenizer file that decodingState() writes, so the emitted
        // token has a text.
        const std::int64_t id = token ? 42 : blank;
        if (argmax_) {
            outputs_.find("token_id")->second.values<std::int32_t>()[0] =
                static_cast<std::int32_t>(id);
            return;
        }
        auto logits = outputs_.find("logits")->second.values<float>();
        // The one-hot answer is rebuilt over the full vocabulary on each call. This cost belongs
        // to the model, so it appears in the decoding and the bare prediction figures alike and
        // drops out of their difference.
        std::fill(logits.begin(), logits.end(), 0.0F);
        logits[static_cast<std::size_t>(id)] = 1.0F;
    }

    // Mutable because the forward methods are const while the answer is written in place. Nothing
    // locks these fields, so one instance expects its calls one after another.
    mutable ml::TensorBufferMap outputs_;
    bool argmax_;
    mutable bool lastWasToken_ = false;
    mutable std::int64_t blanks_ = 0;
};

std::vector<std::int64_t> stateShape() {
    return {layers, 1, hidden};
}

// The triple-fused model (token_id) or the fused decoder-joint (logits).
ml::MLModel fusedModel(bool argmax) {
    ml::TensorBufferMap outputs;
    // Type, shape and name of the answer must change together: an int32 "token_id" of one value,
    // or float32 "logits" of 13088 values. answer() writes through the matching element type and
    // finds the buffer by that name without checking for a miss.
    const ml::TensorElementType answerType =
        argmax ? ml::TensorElementType::int32 : ml::TensorElementType::float32;
    const std::vector<std::int64_t> answerShape =
        argmax ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{1, 1, 1, vocabulary};
    const char* answerName = argmax ? "token_id" : "logits";
    outputs.emplace(answerName, ml::TensorBuffer(answerType, answerShape));
    outputs.emplace("h_out", ml::TensorBuffer(ml::TensorElementType::float32, stateShape()));
    outputs.emplace("c_out", ml::TensorBuffer(ml::TensorElementType::float32, stateShape()));
    const auto model = std::make_shared<PreparedOutputsModel>(std::move(outputs), argmax);
    // The output names listed here have to match the keys of the prepared map, since doForwardInto
    // looks its targets up by name.
    return ml::MLModel(
        argmax ? "decoder_joint_argmax" : "decoder_joint",
        {{feature("token", MLMultiArrayDataType::int32, {1, 1}),
          feature("token_length", MLMultiArrayDataType::int32, {1}),
          feature("h_in", MLMultiArrayDataType::float32, stateShape()),
          feature("c_in", MLMultiArrayDataType::float32, stateShape()),
          feature("encoder", MLMultiArrayDataType::float32, {1, encoderDim, 1})},
         {feature(answerName, argmax ? MLMultiArrayDataType::int32 : MLMultiArrayDataType::float32,
                  answerShape),
          feature("h_out", MLMultiArrayDataType::float32, stateShape()),
          feature("c_out", MLMultiArrayDataType::float32, stateShape())},
         {}},
        {}, model);
}

// Builds a state holding just one of the two models together with its prediction options, so the
// flag decides which path the decoder can take. The input arrays have the shapes that fusedModel()
// declares.
NemotronMultilingualDecodingState decodingState(bool argmax) {
    NemotronMultilingualDecodingState state;
    // Must be the id the model answers for "nothing here"; with another value the decoder would
    // take the scripted blanks for tokens.
    state.blankIdx = blank;
    const ml::MLModel model = fusedModel(argmax);
    if (argmax) {
        state.models.decoderJointArgmax = model;
        state.predictionOptions.decoderJointArgmax =
            NemotronMultilingualModelSetup::makePredictionOptions(&model);
    } else {
        state.models.decoderJoint = model;
        state.predictionOptions.decoderJoint =
            NemotronMultilingualModelSetup::makePredictionOptions(&model);
    }
    state.stepBuffers.encoderStepBuf =
        MLMultiArray({1, encoderDim, 1}, MLMultiArrayDataType::float32);
    state.stepBuffers.tokenInputBuf = MLMultiArray({1, 1}, MLMultiArrayDataType::int32);
    state.stepBuffers.tokenLenBuf = MLMultiArray({1}, MLMultiArrayDataType::int32);
    state.stepBuffers.tokenLenBuf->setValue(0, 1);
    state.hState = MLMultiArray(stateShape(), MLMultiArrayDataType::float32);
    state.cState = MLMultiArray(stateShape(), MLMultiArrayDataType::float32);
    // No token has been emitted yet, so the blank stands in as the previous one.
    state.lastToken = static_cast<std::int32_t>(blank);
    const dantrel::bench::BenchmarkFolder folder("nemotron-multilingual-decoder");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tokenizer opens it.
    std::ofstream(folder.path() / "tokenizer.json") << R"({"42": "▁Hallo"})";
    state.tokenizer = std::make_shared<NemotronMultilingualTokenizer>(
        folder.path() / "tokenizer.json", std::set<std::int64_t>{});
    return state;
}

// Decodes a chunk of state.range(0) frames per iteration.
void decodeFrames(benchmark::State& state, bool argmax) {
    const std::int64_t frames = state.range(0);
    const MLMultiArray encoded({1, encoderDim, frames}, MLMultiArrayDataType::float32);
    NemotronMultilingualDecodingState decoding = decodingState(argmax);
    std::int64_t allocations = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        // Clears what the last iteration left, so these lists do not grow with the iteration
        // count. The clearing comes before the first counter reading and stays out of the
        // allocation figure.
        decoding.accumulatedTokenIds.clear();
        decoding.accumulatedTokenTimings.clear();
        const std::int64_t before = allocationCount.load(std::memory_order_relaxed);
        const std::vector<std::int64_t> tokens = NemotronMultilingualDecoder(decoding).decodeChunk(
            encoded, std::nullopt, std::chrono::steady_clock::now());
        // Read while the returned token list is still alive. The span covers building the decoder
        // as well as decoding the chunk.
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        // Each frame ends with one blank step and each token adds another: 140 frames with 14
        // tokens make 154 steps, or 1.1 per frame.
        steps += frames + static_cast<std::int64_t>(tokens.size());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["stepsPerFrame"] =
        static_cast<double>(steps) / static_cast<double>(state.iterations() * frames);
    state.counters["allocationsPerStep"] =
        static_cast<double>(allocations) / static_cast<double>(steps);
}

// The model layer alone: one prediction per step of the loop above, on the
// same arrays.
void predictOnly(benchmark::State& state, bool argmax) {
    // Ten frames take eleven steps, so 140 frames give 154 predictions, the same number the
    // decoding loop makes.
    const std::int64_t steps = state.range(0) * 11 / 10;
    NemotronMultilingualDecodingState decoding = decodingState(argmax);
    const ml::MLModel& model =
        argmax ? *decoding.models.decoderJointArgmax : *decoding.models.decoderJoint;
    const ml::MLPredictionOptions options = argmax ? *decoding.predictionOptions.decoderJointArgmax
                                                   : *decoding.predictionOptions.decoderJoint;
    // Built once outside the timed loop, so packing the inputs is not charged to the model layer.
    const ml::MLDictionaryFeatureProvider input(ml::MLFeatureDictionary{
        {"token", ml::MLFeatureValue(*decoding.stepBuffers.tokenInputBuf)},
        {"token_length", ml::MLFeatureValue(*decoding.stepBuffers.tokenLenBuf)},
        {"h_in", ml::MLFeatureValue(*decoding.hState)},
        {"c_in", ml::MLFeatureValue(*decoding.cState)},
        {"encoder", ml::MLFeatureValue(*decoding.stepBuffers.encoderStepBuf)},
    });
    std::int64_t allocations = 0;
    for (auto _ : state) {
        const std::int64_t before = allocationCount.load(std::memory_order_relaxed);
        for (std::int64_t step = 0; step < steps; ++step) {
            benchmark::DoNotOptimize(model.prediction(input, options));
        }
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
    }
    // Counts frames and not predictions, so the items per second compare directly with those of
    // decodeFrames().
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocationsPerStep"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * steps);
}

void BM_DecodeTripleFused(benchmark::State& state) {
    decodeFrames(state, true);
}
void BM_PredictTripleFused(benchmark::State& state) {
    predictOnly(state, true);
}
void BM_DecodeFusedLogits(benchmark::State& state) {
    decodeFrames(state, false);
}
void BM_PredictFusedLogits(benchmark::State& state) {
    predictOnly(state, false);
}

} // namespace

// 140 frames use 154 model calls, which is 14 full rounds of the 11-call answer pattern. Each
// iteration therefore starts at the same point of the pattern and meets the same 14 tokens.
BENCHMARK(BM_DecodeTripleFused)->Arg(140)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PredictTripleFused)->Arg(140)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeFusedLogits)->Arg(140)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PredictFusedLogits)->Arg(140)->Unit(benchmark::kMicrosecond);
