/*
 * Builds and advances the per-layer attention caches that the conditioning and step models read
 * and return. voiceKVCache starts a state from a snapshot or by running the voice prompt,
 * conditionOnText adds the text rows, and prefillKVCache does both in that order; runFlowLMStep
 * then carries the state one step further. Each model call binds the state's arrays as inputs and
 * replaces them with the outputs, so calls on one state must follow each other in token order.
 * Whether vCaches is set tells all of this code if keys and values are split or share one array.
 */
#include "PocketTtsKVCache.h"

#include "PocketTTSError.h"
#include "PocketTtsConstants.h"
#include "PocketTtsSynthesizerLogger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrune::PocketTtsSynthesizer {

namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr std::int64_t heads = 16;
constexpr std::int64_t headDim = 64;
// Floats that one position takes in a key block or a value block: 16 * 64 = 1024.
constexpr std::int64_t slotWidth = heads * headDim;
// Floats in one conditioning row; the voice prompt, the row before it and the text embeddings all
// use this width.
constexpr std::int64_t rowWidth = PocketTtsConstants::embeddingDim;

// The leading extent of 2 holds the key block, then the value block. Values therefore start
// kvCacheMaxLen * slotWidth floats in, which kvCacheStateFromSnapshot relies on.
MLMultiArray combinedCache() {
    return MLMultiArray({2, 1, PocketTtsConstants::kvCacheMaxLen, heads, headDim},
                        MLMultiArrayDataType::float32);
}

// One block without the leading extent; a split layer uses two of these, one for keys and one for
// values.
MLMultiArray splitCache() {
    return MLMultiArray({1, PocketTtsConstants::kvCacheMaxLen, heads, headDim},
                        MLMultiArrayDataType::float32);
}

// Positions are passed to the models as one-element float tensors. runCondPrefill builds its
// valid_len input the same way.
MLMultiArray positionArray(float value) {
    MLMultiArray position({1}, MLMultiArrayDataType::float32);
    position.setValue(0, value);
    return position;
}

float* floats(const MLMultiArray& array) {
    return reinterpret_cast<float*>(array.dataPointer());
}

// Copies the contents into a newly created array of the same shape and type, where assigning the
// array object would not promise separate storage. Elements count as 2 bytes for float16 and 4 for
// every other type, so a float16 array of 1,000 values copies 2,000 bytes.
MLMultiArray cloneArray(const MLMultiArray& source) {
    MLMultiArray copy(source.shape(), source.dataType());
    const std::size_t elementBytes = source.dataType() == MLMultiArrayDataType::float16 ? 2 : 4;
    // The length is capped by the storage of both arrays, so the memcpy stays inside each of them.
    const std::size_t bytes =
        std::min(static_cast<std::size_t>(source.count()) * elementBytes, source.byteCount());
    std::memcpy(copy.dataPointer(), source.dataPointer(), std::min(bytes, copy.byteCount()));
    return copy;
}

std::vector<MLMultiArray> cloneArrays(const std::vector<MLMultiArray>& arrays) {
    std::vector<MLMultiArray> copies;
    copies.reserve(arrays.size());
    for (const MLMultiArray& array : arrays) {
        copies.push_back(cloneArray(array));
    }
    return copies;
}

std::optional<MLMultiArray> multiArrayOutput(const ml::MLFeatureProvider& outputs,
                                             const std::string& name) {
    const std::optional<ml::MLFeatureValue> value = outputs.featureValue(name);
    if (!value || value->multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    return *value->multiArrayValue();
}

ml::MLDictionaryFeatureProvider predict(const ml::MLModel& model, ml::MLFeatureDictionary inputs) {
    const ml::MLDictionaryFeatureProvider provider(std::move(inputs));
    const ml::MLPredictionOptions options;
    return model.prediction(provider, options);
}

// Advances the state by one row. The offset counts floats, not rows, so row 2 of a flat buffer
// starts at 2 * rowWidth.
void conditionOneRow(std::span<const float> values, std::int64_t offset, KVCacheState& state,
                     const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys) {
    ml::MLFeatureDictionary inputs;
    inputs.emplace("conditioning",
                   ml::MLFeatureValue(createConditioningToken(values, offset, rowWidth)));
    addCacheInputs(inputs, state, static_cast<std::int64_t>(layerKeys.cacheKeys.size()));
    const ml::MLDictionaryFeatureProvider outputs = predict(model, std::move(inputs));
    extractCacheOutputs(outputs, state, layerKeys, "cond_step");
}

// Rejects voice and text inputs the conditioning would read past, before
// any model runs.
void checkPrefillInputs(const PocketTtsVoiceData& voiceData,
                        const std::vector<std::vector<float>>& textEmbeddings) {
    // A snapshot replaces the prompt, so the prompt's length does not matter when there is one. A
    // prompt longer than needed passes, because voiceKVCache reads just the first promptLength
    // rows.
    if (!voiceData.cacheSnapshot && voiceData.promptLength > 0) {
        const auto needed = voiceData.promptLength * rowWidth;
        if (static_cast<std::int64_t>(voiceData.audioPrompt.size()) < needed) {
            throw PocketTTSError::processingFailed(
                "audio prompt has " + std::to_string(voiceData.audioPrompt.size()) +
                " floats, expected at least " + std::to_string(needed));
        }
    }
    for (std::size_t index = 0; index < textEmbeddings.size(); ++index) {
        // Text rows must match exactly: the batched path joins them without separators, so one row
        // of the wrong length would shift all rows after it.
        if (static_cast<std::int64_t>(textEmbeddings[index].size()) != rowWidth) {
            throw PocketTTSError::processingFailed("text embedding " + std::to_string(index) +
                                                   " has " +
                                                   std::to_string(textEmbeddings[index].size()) +
                                                   " floats, expected " + std::to_string(rowWidth));
        }
    }
}

} // namespace

// Each array has room for kvCacheMaxLen positions from the start, and the position tensor, not the
// array size, tells how far a layer is filled. A layer count of zero or less gives a state without
// layers.
KVCacheState emptyKVCacheState(std::int64_t layers, bool splitKV) {
    KVCacheState state;
    if (splitKV) {
        // Set before the loop, since later code tests whether vCaches exists, not what it holds,
        // to choose the layout.
        state.vCaches.emplace();
    }
    for (std::int64_t layer = 0; layer < layers; ++layer) {
        state.caches.push_back(splitKV ? splitCache() : combinedCache());
        if (splitKV) {
            state.vCaches->push_back(splitCache());
        }
        state.positions.push_back(positionArray(0.0f));
    }
    return state;
}

// Rebuilds a voice's state without running a model. Layer count, length and the size of each layer
// are checked before that layer is copied, because the copies are raw and would otherwise run past
// a buffer.
KVCacheState kvCacheStateFromSnapshot(const PocketTtsVoiceCacheSnapshot& snapshot,
                                      std::int64_t layers, bool splitKV) {
    const auto snapshotLayers = static_cast<std::int64_t>(snapshot.layers.size());
    if (snapshotLayers != layers) {
        throw PocketTTSError::processingFailed("voice snapshot layer count " +
                                               std::to_string(snapshotLayers) +
                                               " != model layer count " + std::to_string(layers));
    }
    const std::int64_t seqLen = snapshot.cacheSeqLen;
    if (seqLen > PocketTtsConstants::kvCacheMaxLen) {
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(seqLen) +
                                               " exceeds model capacity " +
                                               std::to_string(PocketTtsConstants::kvCacheMaxLen));
    }
    // Floats in one block of a snapshot layer. A length of 125 gives 125 * 1024 = 128,000, so the
    // layer must hold 256,000: all keys first, then all values. A negative length counts as zero.
    const std::int64_t blockCount = std::max<std::int64_t>(seqLen, 0) * slotWidth;
    KVCacheState state;
    if (splitKV) {
        state.vCaches.emplace();
    }
    for (std::int64_t layer = 0; layer < layers; ++layer) {
        const auto& source = snapshot.layers[static_cast<std::size_t>(layer)];
        const auto count = static_cast<std::int64_t>(source.cache.size());
        if (count != blockCount * 2) {
            throw PocketTTSError::processingFailed(
                "voice snapshot layer " + std::to_string(layer) + " has " + std::to_string(count) +
                " floats, expected " + std::to_string(blockCount * 2));
        }
        const auto blockBytes = static_cast<std::size_t>(blockCount) * sizeof(float);
        // In both layouts the copies fill the first seqLen positions. The snapshot packs its two
        // blocks tightly, while the combined array keeps them a full capacity apart, so with
        // length 125 the values move from float 128,000 to float kvCacheMaxLen * 1024.
        if (splitKV) {
            MLMultiArray keys = splitCache();
            MLMultiArray values = splitCache();
            std::memcpy(floats(keys), source.cache.data(), blockBytes);
            std::memcpy(floats(values), source.cache.data() + blockCount, blockBytes);
            state.caches.push_back(keys);
            state.vCaches->push_back(values);
        } else {
            MLMultiArray cache = combinedCache();
            std::memcpy(floats(cache), source.cache.data(), blockBytes);
            std::memcpy(floats(cache) + PocketTtsConstants::kvCacheMaxLen * slotWidth,
                        source.cache.data() + blockCount, blockBytes);
            state.caches.push_back(cache);
        }
        // The position is the layer's own offset, not the snapshot's length, so the two may
        // differ.
        state.positions.push_back(positionArray(static_cast<float>(source.offset)));
    }
    return state;
}

// Keeps the layout as well as the values: the clone has vCaches exactly when the source has them.
KVCacheState cloneKVCacheState(const KVCacheState& state) {
    KVCacheState clone;
    clone.caches = cloneArrays(state.caches);
    if (state.vCaches) {
        clone.vCaches = cloneArrays(*state.vCaches);
    }
    clone.positions = cloneArrays(state.positions);
    return clone;
}

namespace {

// Tells whether copyValues may run on the two lists; it compares everything that the raw copy
// depends on.
bool sameLayout(const std::vector<MLMultiArray>& source, const std::vector<MLMultiArray>& target) {
    if (source.size() != target.size()) {
        return false;
    }
    for (std::size_t index = 0; index < source.size(); ++index) {
        if (source[index].shape() != target[index].shape() ||
            source[index].dataType() != target[index].dataType() ||
            source[index].byteCount() != target[index].byteCount()) {
            return false;
        }
    }
    return true;
}

// Needs lists for which sameLayout is true, as it checks nothing itself. The target list is const,
// yet its contents change, because the write goes through each array's data pointer.
void copyValues(const std::vector<MLMultiArray>& source, const std::vector<MLMultiArray>& target) {
    for (std::size_t index = 0; index < source.size(); ++index) {
        std::memcpy(target[index].dataPointer(), source[index].dataPointer(),
                    source[index].byteCount());
    }
}

} // namespace

// Overwrites the target's existing arrays when they fit, which saves allocating full-size caches
// again. The check is needed because extractCacheOutputs puts model outputs into a state, and
// their shape or type may differ from the source's. In that case the target becomes a new clone.
// The source is left unchanged on both paths.
void restoreKVCacheState(const KVCacheState& source, KVCacheState& target) {
    // The order matters: both sides must agree on having vCaches before the last test dereferences
    // them.
    const bool fits = sameLayout(source.caches, target.caches) &&
                      sameLayout(source.positions, target.positions) &&
                      source.vCaches.has_value() == target.vCaches.has_value() &&
                      (!source.vCaches || sameLayout(*source.vCaches, *target.vCaches));
    if (!fits) {
        target = cloneKVCacheState(source);
        return;
    }
    copyValues(source.caches, target.caches);
    if (source.vCaches) {
        copyValues(*source.vCaches, *target.vCaches);
    }
    copyValues(source.positions, target.positions);
}

// Cuts one row out of a flat buffer as a [1, 1, dim] tensor. With offset 8 and dim 4 the buffer
// must hold at least 12 floats; anything after them is ignored.
MLMultiArray createConditioningToken(std::span<const float> values, std::int64_t offset,
                                     std::int64_t dim) {
    // Negative numbers are refused first, since offset + dim could otherwise look small enough
    // while the copy starts before the buffer.
    if (offset < 0 || dim < 0 || static_cast<std::int64_t>(values.size()) < offset + dim) {
        throw PocketTTSError::processingFailed(
            "conditioning row at " + std::to_string(offset) + " needs " + std::to_string(dim) +
            " floats, but only " + std::to_string(values.size()) + " are given");
    }
    MLMultiArray token({1, 1, dim}, MLMultiArrayDataType::float32);
    std::copy_n(values.begin() + offset, dim, floats(token));
    return token;
}

// The input names are fixed here, while output names come from the layer keys. Layer 0 is bound as
// k_cache0, v_cache0 and position0 when split, or as cache0 and position0 when combined.
void addCacheInputs(ml::MLFeatureDictionary& inputs, const KVCacheState& state,
                    std::int64_t layers) {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(layers, 0));
    // A state with more layers than asked for passes, and its extra layers are not bound. A
    // negative count is treated as zero.
    if (state.caches.size() < count || state.positions.size() < count ||
        (state.vCaches && state.vCaches->size() < count)) {
        throw PocketTTSError::processingFailed("KV cache state holds " +
                                               std::to_string(state.caches.size()) +
                                               " layers, expected " + std::to_string(layers));
    }
    for (std::size_t layer = 0; layer < count; ++layer) {
        const std::string index = std::to_string(layer);
        if (state.vCaches) {
            inputs.insert_or_assign("k_cache" + index, ml::MLFeatureValue(state.caches[layer]));
            inputs.insert_or_assign("v_cache" + index, ml::MLFeatureValue((*state.vCaches)[layer]));
        } else {
            inputs.insert_or_assign("cache" + index, ml::MLFeatureValue(state.caches[layer]));
        }
        inputs.insert_or_assign("position" + index, ml::MLFeatureValue(state.positions[layer]));
    }
}

// Makes the outputs of one call the inputs of the next. The layers are replaced one by one: if
// layer 3 lacks an output, layers 0 to 2 already hold the new step, so after a throw the state no
// longer belongs to a single position.
void extractCacheOutputs(const ml::MLFeatureProvider& outputs, KVCacheState& state,
                         const PocketTtsLayerKeys& layerKeys, const std::string& modelLabel) {
    for (std::size_t layer = 0; layer < layerKeys.cacheKeys.size(); ++layer) {
        const std::string& cacheName = layerKeys.cacheKeys[layer];
        const std::optional<MLMultiArray> cache = multiArrayOutput(outputs, cacheName);
        if (!cache) {
            throw PocketTTSError::processingFailed("Missing " + modelLabel +
                                                   " cache output: " + cacheName);
        }
        // cacheKeys sets the number of layers, so a shorter list of position keys is guarded
        // against reading past its end.
        const std::string positionName =
            layer < layerKeys.positionKeys.size() ? layerKeys.positionKeys[layer] : std::string();
        const std::optional<MLMultiArray> position = multiArrayOutput(outputs, positionName);
        if (!position) {
            throw PocketTTSError::processingFailed("Missing " + modelLabel +
                                                   " position output: " + positionName);
        }
        // Lets a state with fewer layers grow to fit the model. The loop goes upwards, so this
        // adds one entry at a time once the state is in use, with the output itself as the filler
        // that resize needs.
        if (state.caches.size() <= layer) {
            state.caches.resize(layer + 1, *cache);
        }
        if (state.positions.size() <= layer) {
            state.positions.resize(layer + 1, *position);
        }
        state.caches[layer] = *cache;
        state.positions[layer] = *position;
        // When the model lists value caches, each of them must be present, even if the state is
        // combined and does not store them.
        if (layerKeys.vCacheKeys) {
            const std::string valueName = layer < layerKeys.vCacheKeys->size()
                                              ? (*layerKeys.vCacheKeys)[layer]
                                              : std::string();
            const std::optional<MLMultiArray> value = multiArrayOutput(outputs, valueName);
            if (!value) {
                throw PocketTTSError::processingFailed("Missing " + modelLabel +
                                                       " v-cache output: " + valueName);
            }
            if (state.vCaches) {
                if (state.vCaches->size() <= layer) {
                    state.vCaches->resize(layer + 1, *value);
                }
                (*state.vCaches)[layer] = *value;
            }
        }
    }
}

// Feeds the rows in batches of at most condPrefillMaxTokens. With a batch size of B, 2B + 5 tokens
// run as B, B and 5. The input tensor keeps its full size each time, and valid_len tells the model
// how many rows count. A token count below 1 leaves the state unchanged.
void runCondPrefill(std::span<const float> flatConditioning, std::int64_t tokenCount,
                    KVCacheState& state, const ml::MLModel& model,
                    const PocketTtsLayerKeys& layerKeys) {
    if (tokenCount < 1) {
        return;
    }
    const auto layers = static_cast<std::int64_t>(layerKeys.cacheKeys.size());
    const std::int64_t batchRows = PocketTtsConstants::condPrefillMaxTokens;
    const auto available = static_cast<std::int64_t>(flatConditioning.size());
    for (std::int64_t offset = 0; offset < tokenCount;) {
        const std::int64_t rows = std::min(tokenCount - offset, batchRows);
        // Created anew for each batch, so a short last batch does not carry rows over from the one
        // before.
        MLMultiArray conditioning({1, batchRows, rowWidth}, MLMultiArrayDataType::float32);
        const std::int64_t start = offset * rowWidth;
        // Guards the copy against a buffer with fewer than tokenCount rows: just the floats that
        // exist are copied, and nothing is thrown. Both callers here pass complete rows.
        if (available > start) {
            const std::int64_t copied = std::min(available - start, rows * rowWidth);
            std::copy_n(flatConditioning.begin() + start, copied, floats(conditioning));
        }
        ml::MLFeatureDictionary inputs;
        inputs.emplace("conditioning", ml::MLFeatureValue(conditioning));
        inputs.emplace("valid_len", ml::MLFeatureValue(positionArray(static_cast<float>(rows))));
        // Bound inside the loop because each batch has to continue from the caches that the
        // previous batch returned.
        addCacheInputs(inputs, state, layers);
        const ml::MLDictionaryFeatureProvider outputs = predict(model, std::move(inputs));
        extractCacheOutputs(outputs, state, layerKeys, "cond_prefill");
        offset += rows;
    }
}

// Runs one generation step and returns the hidden state with the raw end-of-speech logit. No
// threshold is applied here; the decision to stop is left to the caller.
FlowLMStepResult runFlowLMStep(const MLMultiArray& sequence, const MLMultiArray& bosEmb,
                               KVCacheState& state, const ml::MLModel& model,
                               const PocketTtsLayerKeys& layerKeys) {
    if (!layerKeys.transformerOut || !layerKeys.eosLogit) {
        throw PocketTTSError::processingFailed(
            "flowlm_step layer keys missing transformer/eos outputs");
    }
    ml::MLFeatureDictionary inputs;
    inputs.emplace("sequence", ml::MLFeatureValue(sequence));
    // Models with separate value caches are not given bos_emb, so the argument has no effect for
    // them.
    if (!layerKeys.vCacheKeys) {
        inputs.emplace("bos_emb", ml::MLFeatureValue(bosEmb));
    }
    addCacheInputs(inputs, state, static_cast<std::int64_t>(layerKeys.cacheKeys.size()));
    const ml::MLDictionaryFeatureProvider outputs = predict(model, std::move(inputs));
    const std::optional<MLMultiArray> transformerOut =
        multiArrayOutput(outputs, *layerKeys.transformerOut);
    if (!transformerOut) {
        throw PocketTTSError::processingFailed("Missing flowlm_step transformer output");
    }
    const std::optional<MLMultiArray> eos = multiArrayOutput(outputs, *layerKeys.eosLogit);
    if (!eos || eos->count() < 1) {
        throw PocketTTSError::processingFailed("Missing flowlm_step EOS logit");
    }
    const auto eosLogit = static_cast<float>(eos->value(0));
    // Done last, so that a missing hidden state or logit throws while the caches still stand at
    // the previous step.
    extractCacheOutputs(outputs, state, layerKeys, "flowlm_step");
    return {*transformerOut, eosLogit};
}

// Gives the state a voice leaves behind, before any text. A snapshot is used as it is and needs
// neither a model nor bosBeforeVoice. A voice without prompt rows gives an empty state at position
// 0. Otherwise the bosBeforeVoice row goes in first, followed by the prompt rows.
KVCacheState voiceKVCache(const PocketTtsVoiceData& voiceData,
                          const std::optional<std::vector<float>>& bosBeforeVoice,
                          const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys,
                          const ml::MLModel& prefillModel,
                          const std::optional<PocketTtsLayerKeys>& prefillLayerKeys,
                          bool useFastPrefill) {
    // Layer count and layout come from the single-row model's keys even when the batched model
    // does the work, so both models must take the same cache inputs.
    const auto layers = static_cast<std::int64_t>(layerKeys.cacheKeys.size());
    const bool splitKV = layerKeys.vCacheKeys.has_value();
    if (voiceData.cacheSnapshot) {
        return kvCacheStateFromSnapshot(*voiceData.cacheSnapshot, layers, splitKV);
    }
    // Must come before the prompt span is made below, because the span takes its length from
    // promptLength and not from the buffer.
    checkPrefillInputs(voiceData, {});
    KVCacheState state = emptyKVCacheState(layers, splitKV);
    const std::int64_t promptLength = voiceData.promptLength;
    if (promptLength < 1) {
        return state;
    }
    if (!bosBeforeVoice) {
        throw PocketTTSError::processingFailed(
            "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. "
            "Re-download the language pack to get "
            "constants_bin/bos_before_voice.bin");
    }
    if (static_cast<std::int64_t>(bosBeforeVoice->size()) != rowWidth) {
        throw PocketTTSError::processingFailed("bos_before_voice has " +
                                               std::to_string(bosBeforeVoice->size()) +
                                               " floats, expected " + std::to_string(rowWidth));
    }
    const std::span<const float> prompt(voiceData.audioPrompt.data(),
                                        static_cast<std::size_t>(promptLength * rowWidth));
    // Both branches feed the same rows in the same order: a prompt of 3 rows makes 4 tokens,
    // either batched or as 4 single calls. Without keys for the batched model the single-row path
    // is taken, whatever the flag says.
    if (useFastPrefill && prefillLayerKeys) {
        std::vector<float> rows;
        rows.reserve(static_cast<std::size_t>((promptLength + 1) * rowWidth));
        rows.insert(rows.end(), bosBeforeVoice->begin(), bosBeforeVoice->end());
        rows.insert(rows.end(), prompt.begin(), prompt.end());
        runCondPrefill(rows, promptLength + 1, state, prefillModel, *prefillLayerKeys);
    } else {
        conditionOneRow(*bosBeforeVoice, 0, state, model, layerKeys);
        for (std::int64_t row = 0; row < promptLength; ++row) {
            conditionOneRow(prompt, row * rowWidth, state, model, layerKeys);
        }
    }
    return state;
}

// Adds the text after whatever the state already holds, so the voice has to be in it first. An
// empty list changes nothing.
void conditionOnText(const std::vector<std::vector<float>>& textEmbeddings, KVCacheState& state,
                     const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys,
                     const ml::MLModel& prefillModel,
                     const std::optional<PocketTtsLayerKeys>& prefillLayerKeys,
                     bool useFastPrefill) {
    if (textEmbeddings.empty()) {
        return;
    }
    // All rows are checked before the first one runs, so a bad last embedding cannot leave the
    // state advanced by part of the text.
    checkPrefillInputs({}, textEmbeddings);
    if (useFastPrefill && prefillLayerKeys) {
        std::vector<float> rows;
        rows.reserve(textEmbeddings.size() * static_cast<std::size_t>(rowWidth));
        for (const std::vector<float>& embedding : textEmbeddings) {
            rows.insert(rows.end(), embedding.begin(), embedding.end());
        }
        runCondPrefill(rows, static_cast<std::int64_t>(textEmbeddings.size()), state, prefillModel,
                       *prefillLayerKeys);
    } else {
        for (const std::vector<float>& embedding : textEmbeddings) {
            conditionOneRow(embedding, 0, state, model, layerKeys);
        }
    }
}

// The voice goes in before the text because each row is conditioned on the caches left by the rows
// before it.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voiceData,
                            const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice,
                            const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys,
                            const ml::MLModel& prefillModel,
                            const std::optional<PocketTtsLayerKeys>& prefillLayerKeys,
                            bool useFastPrefill) {
    // Checks voice and text together up front, so a bad text row fails before the voice prefill
    // has run any model. The two calls below check again since they can also be used on their own.
    checkPrefillInputs(voiceData, textEmbeddings);
    KVCacheState state = voiceKVCache(voiceData, bosBeforeVoice, model, layerKeys, prefillModel,
                                      prefillLayerKeys, useFastPrefill);
    conditionOnText(textEmbeddings, state, model, layerKeys, prefillModel, prefillLayerKeys,
                    useFastPrefill);
    logger().info("KV cache prefilled to position " + std::to_string(firstPosition(state)));
    return state;
}

// Reads the first layer alone, so it speaks for the whole state just as long as the layers advance
// together. The fraction is cut off, 125.9 giving 125, and a state without layers counts as
// position 0.
std::int64_t firstPosition(const KVCacheState& state) {
    const double position = state.positions.empty() ? 0.0 : state.positions.front().value(0);
    return static_cast<std::int64_t>(std::trunc(position));
}

} // namespace kestrune::PocketTtsSynthesizer
