#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "PocketTtsKVCacheState.h"
#include "PocketTtsLayerKeys.h"
#include "PocketTtsVoiceCacheSnapshot.h"
#include "PocketTtsVoiceData.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Creating, restoring, copying and advancing the key-value caches of the
// PocketTTS flow language model. Failures are PocketTTSError
// (processingFailed) unless said otherwise; errors of array creation and of
// the models pass through unchanged.
namespace kestrune::PocketTtsSynthesizer {

// Zeroed caches and positions for `layers` layers, split into key and value
// caches when `splitKV`.
KVCacheState emptyKVCacheState(std::int64_t layers, bool splitKV);

// A voice's stored caches in the model's layout; slots beyond the snapshot
// stay zero and each position is the layer's offset.
KVCacheState kvCacheStateFromSnapshot(const PocketTtsVoiceCacheSnapshot& snapshot,
                                      std::int64_t layers, bool splitKV);

// A copy that shares no array with `state`.
KVCacheState cloneKVCacheState(const KVCacheState& state);

// Makes `target` hold `source`'s values, writing them into target's own
// arrays when the layouts match (no allocation), else replacing it with a
// clone. Nothing may be reading target's arrays meanwhile.
void restoreKVCacheState(const KVCacheState& source, KVCacheState& target);

// A [1, 1, dim] float32 array of values[offset ..< offset + dim]; throws
// when the values end before that.
ml::MLMultiArray createConditioningToken(std::span<const float> values, std::int64_t offset,
                                         std::int64_t dim);

// Adds "cache<i>" and "position<i>" (combined layout) or "k_cache<i>",
// "v_cache<i>" and "position<i>" (split layout) for every layer.
void addCacheInputs(ml::MLFeatureDictionary& inputs, const KVCacheState& state,
                    std::int64_t layers);

// Takes the advanced caches and positions from a prediction's outputs by
// the keys; `modelLabel` names the model in errors.
void extractCacheOutputs(const ml::MLFeatureProvider& outputs, KVCacheState& state,
                         const PocketTtsLayerKeys& layerKeys, const std::string& modelLabel);

// Feeds `tokenCount` rows of 1,024 values through the batched conditioning
// model, at most 256 rows per call; rows the values do not reach are zeros.
void runCondPrefill(std::span<const float> flatConditioning, std::int64_t tokenCount,
                    KVCacheState& state, const ml::MLModel& model,
                    const PocketTtsLayerKeys& layerKeys);

struct FlowLMStepResult {
    // The model's hidden-state array, uncopied.
    ml::MLMultiArray transformerOut;
    float eosLogit = 0;
};

// One flow-LM step on `sequence`; "bos_emb" is sent only in the combined
// layout.
FlowLMStepResult runFlowLMStep(const ml::MLMultiArray& sequence, const ml::MLMultiArray& bosEmb,
                               KVCacheState& state, const ml::MLModel& model,
                               const PocketTtsLayerKeys& layerKeys);

// The cache after the voice alone: a shipped voice's snapshot restored
// without any model call, or a cloned voice's BOS-before-voice row and
// prompt rows conditioned into an empty cache (batched when `useFastPrefill`
// and the prefill keys are known).
KVCacheState voiceKVCache(const PocketTtsVoiceData& voiceData,
                          const std::optional<std::vector<float>>& bosBeforeVoice,
                          const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys,
                          const ml::MLModel& prefillModel,
                          const std::optional<PocketTtsLayerKeys>& prefillLayerKeys,
                          bool useFastPrefill);

// Conditions `state` on the text embeddings, in order; nothing for none.
void conditionOnText(const std::vector<std::vector<float>>& textEmbeddings, KVCacheState& state,
                     const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys,
                     const ml::MLModel& prefillModel,
                     const std::optional<PocketTtsLayerKeys>& prefillLayerKeys,
                     bool useFastPrefill);

// Layer 0's position truncated toward zero; 0 without layers.
std::int64_t firstPosition(const KVCacheState& state);

// A fresh cache conditioned on the voice, then on the text embeddings.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voiceData,
                            const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice,
                            const ml::MLModel& model, const PocketTtsLayerKeys& layerKeys,
                            const ml::MLModel& prefillModel,
                            const std::optional<PocketTtsLayerKeys>& prefillLayerKeys,
                            bool useFastPrefill);

} // namespace kestrune::PocketTtsSynthesizer
