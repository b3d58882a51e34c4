// The greedy token loop of the cache-external decoder.

#include "CohereAsrError.h"
#include "CohereDecoderTensors.h"
#include "CoherePipeline.h"
#include "CohereTokenScoring.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

using ml::MLFeatureValue;
using ml::MLMultiArray;

constexpr int layers = CohereAsrConfig::numDecoderLayers;

// The names of one kind of cache, as inputs and as outputs.
struct CacheNames {
    std::array<std::string, layers> inputs;
    std::array<std::string, layers> outputs;

    // With kind "k", layer 0 reads "k_cache_0" and writes "k_cache_0_out". An output name is its
    // input name plus a suffix, so both arrays must be filled together.
    explicit CacheNames(const std::string& kind) {
        for (int layer = 0; layer < layers; ++layer) {
            inputs[std::size_t(layer)] = kind + "_cache_" + std::to_string(layer);
            outputs[std::size_t(layer)] = inputs[std::size_t(layer)] + "_out";
        }
    }
};

// The names are built on the first call and then shared by reference, so the token loop does not
// assemble strings at every step.
const CacheNames& keyNames() {
    static const CacheNames names("k");
    return names;
}

const CacheNames& valueNames() {
    static const CacheNames names("v");
    return names;
}

// One layer's key and value cache.
struct LayerCache {
    MLMultiArray key;
    MLMultiArray value;
};
using Caches = std::array<std::optional<LayerCache>, layers>;

// Gives each layer two separate arrays already sized for maxSeqLen positions, so the caches keep
// one shape however many tokens have been decoded.
Caches zeroCaches(ml::MLMultiArrayDataType dtype) {
    Caches caches;
    const std::vector<std::int64_t> shape{1, CohereAsrConfig::numDecoderHeads,
                                          CohereAsrConfig::maxSeqLen, CohereAsrConfig::headDim};
    for (std::optional<LayerCache>& cache : caches) {
        cache = LayerCache{MLMultiArray(shape, dtype), MLMultiArray(shape, dtype)};
        CohereDecoderTensors::zeroFill(cache->key);
        CohereDecoderTensors::zeroFill(cache->value);
    }
    return caches;
}

// Wraps one 32-bit integer as a 1 × 1 array, the form in which the loop passes both the token id
// and its position.
MLMultiArray scalarToken(std::int32_t value) {
    MLMultiArray array({1, 1}, ml::MLMultiArrayDataType::int32);
    *reinterpret_cast<std::int32_t*>(array.dataPointer()) = value;
    return array;
}

// The decoder's output of that name as an array, or null.
const MLMultiArray* outputArray(const ml::MLDictionaryFeatureProvider& outputs,
                                const std::string& name) {
    const auto found = outputs.dictionary().find(name);
    return found == outputs.dictionary().end() ? nullptr : found->second.multiArrayValue();
}

} // namespace

// Feeds the decoder one token per step, first the fixed prompt and then its own predictions, and
// carries the caches from one step to the next. Returns only the predicted tokens, without the
// prompt and without the end token.
std::vector<std::int32_t> CoherePipeline::decodeCacheExternal(
    const MLMultiArray& encoderHidden, int encoderValidFrames, CohereAsrConfig::Language language,
    const DecodingParameters& parameters, const ml::MLModel& decoder, bool useStaticSelfMask) {
    // The caches and both masks are created in this one type, which is read from the decoder's own
    // description.
    const ml::MLMultiArrayDataType dtype =
        CohereDecoderTensors::cacheDataType(decoder.modelDescription());
    Caches caches = zeroCaches(dtype);
    // A decoder that writes into caller arrays gets the caches it does not
    // read this step as the backings of its updated ones, so the two sets
    // trade places every step and no cache is ever copied. Any other
    // decoder returns caches of its own, which are fed straight back.
    const bool pingPong = decoder.writesIntoBackings();
    // Stays a set of empty optionals without ping-pong, so its elements may be dereferenced only
    // where pingPong is true.
    Caches spare = pingPong ? zeroCaches(dtype) : Caches{};
    std::optional<MLMultiArray> logitsBacking;
    // One logits array can serve all steps because the loop copies its values into scores before
    // the next prediction overwrites them.
    if (const ml::MLFeatureDescription* logits = decoder.modelDescription().output("logits");
        pingPong && logits != nullptr) {
        logitsBacking = MLMultiArray(logits->shape, logits->dataType);
    }

    const int sequenceLength = int(encoderHidden.shape()[1]);
    // Depends only on the encoder output, so one mask serves every step, unlike the self-attention
    // mask, which is rebuilt as the position moves.
    const MLMultiArray crossMask =
        CohereDecoderTensors::buildCrossAttentionMask(sequenceLength, encoderValidFrames, dtype);
    const CohereAsrConfig::PromptSequence prompt = promptSequence(language);
    constexpr int promptLength = int(CohereAsrConfig::promptLength);
    // Counts prompt steps as well as predictions. The cap at maxSeqLen keeps the position inside
    // the caches, whose third dimension has that length.
    const int maxSteps =
        std::min(promptLength + std::max(parameters.maxNewTokens, 0), CohereAsrConfig::maxSeqLen);

    std::vector<std::int32_t> history;
    std::vector<std::int32_t> generated;
    std::vector<float> scores;
    history.reserve(std::size_t(maxSteps));
    std::int32_t token = prompt[0];
    // The step number is also the position passed to the decoder. The loop has no condition of its
    // own and ends at the end token, at maxSteps or with an exception.
    for (int step = 0;; ++step) {
        ml::MLFeatureDictionary inputs{
            {"input_id", MLFeatureValue(scalarToken(token))},
            {"position_id", MLFeatureValue(scalarToken(step))},
            {"encoder_hidden_states", MLFeatureValue(encoderHidden)},
            {"cross_attention_mask", MLFeatureValue(crossMask)},
            {"attention_mask", MLFeatureValue(CohereDecoderTensors::buildSelfAttentionMask(
                                   step, useStaticSelfMask, dtype))},
        };
        ml::MLPredictionOptions options;
        // The decoder reads from caches and, with ping-pong, writes into spare. The two must be
        // different arrays, or a step would overwrite the keys and values it is still reading.
        for (std::size_t layer = 0; layer < std::size_t(layers); ++layer) {
            inputs.emplace(keyNames().inputs[layer], MLFeatureValue(caches[layer]->key));
            inputs.emplace(valueNames().inputs[layer], MLFeatureValue(caches[layer]->value));
            if (pingPong) {
                options.outputBackings.emplace(keyNames().outputs[layer], spare[layer]->key);
                options.outputBackings.emplace(valueNames().outputs[layer], spare[layer]->value);
            }
        }
        if (logitsBacking) {
            options.outputBackings.emplace("logits", *logitsBacking);
        }
        const ml::MLDictionaryFeatureProvider outputs =
            decoder.prediction(ml::MLDictionaryFeatureProvider(std::move(inputs)), options);

        const MLMultiArray* logits = outputArray(outputs, "logits");
        if (logits == nullptr) {
            throw CohereAsrError::decodingFailed("Decoder output missing 'logits'");
        }
        // The scores are a 32-bit float copy, so the adjustments below leave the decoder's own
        // array alone whatever its type.
        CohereDecoderTensors::copyLogitsFloat32(*logits, scores);
        CohereTokenScoring::applyRepetitionPenalty(scores, history, parameters.repetitionPenalty);
        CohereTokenScoring::applyNoRepeatNgram(scores, history, parameters.noRepeatNgram);
        const std::int32_t next = CohereTokenScoring::argMax(scores);
        history.push_back(token);

        // Predictions made before the last prompt token are ignored, as the prompt already fixes
        // what follows. With a prompt of 4 tokens, steps 0 to 2 only fill the caches and step 3
        // gives the first generated token.
        if (step >= promptLength - 1) {
            // Returns before the end token is stored, so callers do not find it in the result.
            if (next == CohereAsrConfig::SpecialTokens::eosToken) {
                return generated;
            }
            generated.push_back(next);
        }
        Caches updated;
        for (std::size_t layer = 0; layer < std::size_t(layers); ++layer) {
            const MLMultiArray* key = outputArray(outputs, keyNames().outputs[layer]);
            const MLMultiArray* value = outputArray(outputs, valueNames().outputs[layer]);
            // Both arrays are needed for the next step, so a layer that lacks either one ends the
            // decoding with an error instead of going on with an old cache.
            if (key == nullptr || value == nullptr) {
                throw CohereAsrError::decodingFailed("Missing updated cache for layer " +
                                                     std::to_string(layer));
            }
            updated[layer] = LayerCache{*key, *value};
        }
        // Must come before caches is replaced. The arrays just read become the next step's
        // backings, while the ones just written become its inputs; in the reverse order, inputs
        // and backings would be the same arrays.
        if (pingPong) {
            spare = std::move(caches);
        }
        caches = std::move(updated);

        // Tested after the prediction was stored, so the token of the last step is part of the
        // result.
        if (step + 1 == maxSteps) {
            return generated;
        }
        // The prompt overrides the prediction until it is used up. With 4 prompt tokens, step 2
        // still picks prompt[3], and step 3 is the first to pass on next.
        token = step + 1 < promptLength ? prompt[std::size_t(step + 1)] : next;
    }
}

} // namespace kestrune
