/*
 * Covers the key/value cache through its whole life: creation, filling from a voice snapshot,
 * cloning, restoring, passing to a model as named inputs and replacing from its outputs. Two
 * layouts run through the tests: a combined one with keys and values in one array per layer, and a
 * split one whose values sit in vCaches. Prefill puts the voice into the cache first and the text
 * after it, and the position arrays count the slots used. Model doubles write into a trace, which
 * shows the rows sent, their order and whether a check failed before the first prediction.
 */
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsKVCache.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesisInputs.h"
#include "PocketSynthesisTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace kestrune::PocketTtsSynthesizer {
namespace {

namespace models = test::PocketSynthesisTestModels;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// A raw view without a type check, so it is only meaningful for float32 arrays; it stays valid no
// longer than the array's storage.
const float* floats(const MLMultiArray& array) {
    return reinterpret_cast<const float*>(array.dataPointer());
}

// Requires both the error case and the exact text. An exception of another type is not caught here
// and fails the test by itself.
void expectProcessingFailed(const std::function<void()>& operation, const std::string& text) {
    try {
        operation();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::Case::processingFailed);
        EXPECT_EQ(error.text(), text);
    }
}

// Builds a snapshot whose floats tell where they came from: element i of layer n is n * 100000 +
// i. Each slot takes 2048 floats, 1024 for keys and 1024 for values, with the keys of all slots
// stored first.
PocketTtsVoiceCacheSnapshot snapshot(int layers, std::int64_t seqLen) {
    PocketTtsVoiceCacheSnapshot result;
    result.cacheSeqLen = seqLen;
    for (int layer = 0; layer < layers; ++layer) {
        PocketTtsVoiceCacheSnapshot::LayerCache cache;
        for (std::int64_t index = 0; index < seqLen * 2048; ++index) {
            cache.cache.push_back(static_cast<float>(layer * 100000 + index));
        }
        // Offsets differ by layer so that a test can tell a per-layer offset from the common
        // cacheSeqLen.
        cache.offset = seqLen + layer;
        result.layers.push_back(std::move(cache));
    }
    return result;
}

TEST(PocketTtsKVCacheTests, EmptyStatesHaveTheLayoutsShapes) {
    const KVCacheState combined = emptyKVCacheState(3, false);
    ASSERT_EQ(combined.caches.size(), 3u);
    EXPECT_FALSE(combined.vCaches.has_value());
    // The leading 2 separates keys from values; behind it come 512 slots of 16 * 64 = 1024 floats.
    EXPECT_EQ(combined.caches[2].shape(), (std::vector<std::int64_t>{2, 1, 512, 16, 64}));
    EXPECT_EQ(combined.positions[2].shape(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(combined.positions[2].value(0), 0.0);

    const KVCacheState split = emptyKVCacheState(2, true);
    ASSERT_TRUE(split.vCaches.has_value());
    EXPECT_EQ(split.vCaches->size(), 2u);
    EXPECT_EQ(split.caches[0].shape(), (std::vector<std::int64_t>{1, 512, 16, 64}));
    EXPECT_EQ((*split.vCaches)[1].shape(), (std::vector<std::int64_t>{1, 512, 16, 64}));

    // Even with no layers vCaches is present but empty, because its presence is what marks the
    // split layout.
    const KVCacheState none = emptyKVCacheState(0, true);
    EXPECT_TRUE(none.caches.empty());
    EXPECT_TRUE(none.vCaches.has_value());
}

TEST(PocketTtsKVCacheTests, SnapshotsFillKeysAndValuesAtTheirPlaces) {
    const PocketTtsVoiceCacheSnapshot voice = snapshot(2, 3);
    const KVCacheState combined = kvCacheStateFromSnapshot(voice, 2, false);
    // Keys and values each own 512 * 1024 = 524288 floats. With three slots filled, keys occupy 0
    // to 3071, and the rest of that half stays zero.
    const float* layer1 = floats(combined.caches[1]);
    EXPECT_EQ(layer1[0], 100000.0f);
    EXPECT_EQ(layer1[3 * 1024 - 1], 100000.0f + 3 * 1024 - 1);
    EXPECT_EQ(layer1[3 * 1024], 0.0f);
    // Values start at the second half.
    EXPECT_EQ(layer1[524288], 100000.0f + 3 * 1024);
    EXPECT_EQ(layer1[524288 + 3 * 1024], 0.0f);
    EXPECT_EQ(combined.positions[0].value(0), 3.0);
    // Layer 1 has offset 3 + 1 = 4, so the position comes from the layer's own offset and not from
    // cacheSeqLen.
    EXPECT_EQ(combined.positions[1].value(0), 4.0);

    const KVCacheState split = kvCacheStateFromSnapshot(voice, 2, true);
    EXPECT_EQ(floats(split.caches[0])[5], 5.0f);
    // In the split layout the values start at index 0 of their own array, yet still come from
    // behind the 3 * 1024 key floats of the snapshot.
    EXPECT_EQ(floats((*split.vCaches)[0])[5], 3.0f * 1024 + 5);
    EXPECT_EQ(floats((*split.vCaches)[0])[3 * 1024], 0.0f);
}

TEST(PocketTtsKVCacheTests, SnapshotsThatDoNotFitAreRejected) {
    expectProcessingFailed([] { kvCacheStateFromSnapshot(snapshot(2, 1), 3, false); },
                           "voice snapshot layer count 2 != model layer count 3");
    PocketTtsVoiceCacheSnapshot tooLong;
    tooLong.cacheSeqLen = 513;
    // The layer is left without floats, so getting the capacity message shows that the length is
    // checked before the layer contents.
    tooLong.layers.resize(1);
    expectProcessingFailed([&] { kvCacheStateFromSnapshot(tooLong, 1, false); },
                           "voice snapshot seqLen 513 exceeds model capacity 512");
    PocketTtsVoiceCacheSnapshot shortLayer = snapshot(2, 2);
    // Two slots need 2 * 2048 = 4096 floats; dropping one must be reported with the index of the
    // layer concerned.
    shortLayer.layers[1].cache.pop_back();
    expectProcessingFailed([&] { kvCacheStateFromSnapshot(shortLayer, 2, true); },
                           "voice snapshot layer 1 has 4095 floats, expected 4096");

    // Exactly 512 slots is still allowed. Both halves are then full with no gap, so the last key
    // is float 524287 and the last value is float 1048575.
    const KVCacheState full = kvCacheStateFromSnapshot(snapshot(1, 512), 1, false);
    EXPECT_EQ(floats(full.caches[0])[524288 - 1], 524287.0f);
    EXPECT_EQ(floats(full.caches[0])[2 * 524288 - 1], 2.0f * 524288 - 1);
}

TEST(PocketTtsKVCacheTests, ClonesShareNothingAndKeepTheElementType) {
    KVCacheState state;
    // A float16 array with a shape unlike a real cache shows that cloning follows the source array
    // and not the standard layout. The halves used as values are exact in float16.
    MLMultiArray half({1, 4}, MLMultiArrayDataType::float16);
    for (int index = 0; index < 4; ++index) {
        half.setValue(index, index + 0.5);
    }
    state.caches.push_back(half);
    state.vCaches = std::vector<MLMultiArray>{MLMultiArray({3}, MLMultiArrayDataType::float32)};
    (*state.vCaches)[0].setValue(2, 7.0);
    state.positions.push_back(MLMultiArray({1}, MLMultiArrayDataType::float32));
    state.positions[0].setValue(0, 9.0);

    const KVCacheState clone = cloneKVCacheState(state);
    ASSERT_EQ(clone.caches[0].dataType(), MLMultiArrayDataType::float16);
    EXPECT_NE(clone.caches[0].dataPointer(), half.dataPointer());
    EXPECT_EQ(clone.caches[0].value(3), 3.5);
    EXPECT_EQ((*clone.vCaches)[0].value(2), 7.0);
    EXPECT_EQ(clone.positions[0].value(0), 9.0);

    // Writing to the originals after cloning would reach the clone if any buffer were still
    // shared.
    state.positions[0].setValue(0, 1.0);
    half.setValue(3, 0.0);
    EXPECT_EQ(clone.positions[0].value(0), 9.0);
    EXPECT_EQ(clone.caches[0].value(3), 3.5);

    const KVCacheState combined = cloneKVCacheState(emptyKVCacheState(1, false));
    EXPECT_FALSE(combined.vCaches.has_value());
}

TEST(PocketTtsKVCacheTests, RestoringWritesIntoTheTargetsOwnArrays) {
    KVCacheState source = emptyKVCacheState(2, true);
    (*source.vCaches)[1].setValue(5, 4.0);
    source.positions[0].setValue(0, 3.0);
    KVCacheState target = cloneKVCacheState(emptyKVCacheState(2, true));
    // A stale value that the source does not have: restoring must overwrite it with zero, not just
    // copy the entries that are set.
    target.caches[0].setValue(7, 8.0);
    const std::byte* keys = target.caches[0].dataPointer();

    restoreKVCacheState(source, target);
    // An unchanged pointer proves the data was written in place, so the target's buffers are
    // reused when the layouts match.
    EXPECT_EQ(target.caches[0].dataPointer(), keys);
    EXPECT_EQ(target.caches[0].value(7), 0.0);
    EXPECT_EQ((*target.vCaches)[1].value(5), 4.0);
    EXPECT_EQ(target.positions[0].value(0), 3.0);
    EXPECT_NE(target.positions[0].dataPointer(), source.positions[0].dataPointer());

    // Another layout is replaced by a copy.
    KVCacheState combined = emptyKVCacheState(1, false);
    // The target has one combined layer and the source two split ones, so writing in place is
    // impossible and the target takes on the source's layout and layer count.
    restoreKVCacheState(source, combined);
    ASSERT_TRUE(combined.vCaches.has_value());
    EXPECT_EQ(combined.caches.size(), 2u);
    EXPECT_NE(combined.caches[0].dataPointer(), source.caches[0].dataPointer());
    EXPECT_EQ((*combined.vCaches)[1].value(5), 4.0);
}

TEST(PocketTtsKVCacheTests, CacheInputsAreNamedByLayout) {
    ml::MLFeatureDictionary combined;
    addCacheInputs(combined, emptyKVCacheState(2, false), 2);
    // Combined layers give two inputs each, a cache and a position. Split layers give three, which
    // makes 6 for two layers.
    EXPECT_EQ(combined.size(), 4u);
    EXPECT_TRUE(combined.contains("cache1"));
    EXPECT_TRUE(combined.contains("position1"));

    ml::MLFeatureDictionary split;
    addCacheInputs(split, emptyKVCacheState(2, true), 2);
    EXPECT_EQ(split.size(), 6u);
    EXPECT_TRUE(split.contains("k_cache0"));
    EXPECT_TRUE(split.contains("v_cache1"));

    // Asking for more layers than the state holds must throw; indexing past the caches would be
    // undefined behaviour.
    ml::MLFeatureDictionary tooFew;
    EXPECT_THROW(addCacheInputs(tooFew, emptyKVCacheState(1, false), 2), PocketTTSError);
}

TEST(PocketTtsKVCacheTests, MissingOutputsAreNamedAndEarlierLayersAreKept) {
    const PocketTtsLayerKeys keys = models::layerKeys(2, true, false);
    const MLMultiArray marker({1}, MLMultiArrayDataType::float32);
    // A single array serves as every output, so comparing data pointers tells which entries of the
    // state were replaced.
    ml::MLFeatureDictionary outputs{
        {"new_k_cache0", ml::MLFeatureValue(marker)},
        {"new_position0", ml::MLFeatureValue(marker)},
        {"new_v_cache0", ml::MLFeatureValue(marker)},
        {"new_k_cache1", ml::MLFeatureValue(marker)},
        {"new_position1", ml::MLFeatureValue(marker)},
    };
    KVCacheState state = emptyKVCacheState(2, true);
    expectProcessingFailed(
        [&] {
            extractCacheOutputs(ml::MLDictionaryFeatureProvider(outputs), state, keys, "cond_step");
        },
        "Missing cond_step v-cache output: new_v_cache1");
    // Outputs are stored as they are found, so a failure leaves the state partly updated: layer 1
    // already has its new cache and position but still its old value cache.
    EXPECT_EQ(state.caches[1].dataPointer(), marker.dataPointer());
    EXPECT_EQ(state.positions[1].dataPointer(), marker.dataPointer());
    EXPECT_NE((*state.vCaches)[1].dataPointer(), marker.dataPointer());

    // Now both the position and the value cache of layer 1 are absent. The position is reported,
    // so it is looked up first.
    outputs.erase("new_position1");
    expectProcessingFailed(
        [&] {
            extractCacheOutputs(ml::MLDictionaryFeatureProvider(outputs), state, keys,
                                "flowlm_step");
        },
        "Missing flowlm_step position output: new_position1");
    outputs.erase("new_k_cache0");
    // An output of the wrong type counts as missing. Layer 0 is reported although layer 1 lacks
    // outputs too, since layers are handled in order.
    outputs.emplace("new_k_cache0", ml::MLFeatureValue(std::string("not an array")));
    expectProcessingFailed(
        [&] {
            extractCacheOutputs(ml::MLDictionaryFeatureProvider(outputs), state, keys,
                                "cond_prefill");
        },
        "Missing cond_prefill cache output: new_k_cache0");

    // Value caches are required but not kept by a state without them.
    KVCacheState combined = emptyKVCacheState(1, false);
    const ml::MLFeatureDictionary complete{
        {"new_k_cache0", ml::MLFeatureValue(marker)},
        {"new_v_cache0", ml::MLFeatureValue(marker)},
        {"new_position0", ml::MLFeatureValue(marker)},
    };
    extractCacheOutputs(ml::MLDictionaryFeatureProvider(complete), combined,
                        models::layerKeys(1, true, false), "cond_step");
    EXPECT_FALSE(combined.vCaches.has_value());
    EXPECT_EQ(combined.caches[0].dataPointer(), marker.dataPointer());
}

// Each row carries its number in its first float, base + row, and 0.5 elsewhere, so recorded calls
// can be checked for order and gaps by that one value.
std::vector<float> rows(std::int64_t count, float base) {
    std::vector<float> values(static_cast<std::size_t>(count * 1024), 0.5f);
    for (std::int64_t row = 0; row < count; ++row) {
        values[static_cast<std::size_t>(row * 1024)] = base + static_cast<float>(row);
    }
    return values;
}

TEST(PocketTtsKVCacheTests, BatchedConditioningSendsAtMost256RowsPerCall) {
    auto trace = std::make_shared<models::Trace>();
    const ml::MLModel model = models::conditioningModel(trace, 2, false, true);
    const PocketTtsLayerKeys keys = models::layerKeys(2, false, false);
    KVCacheState state = emptyKVCacheState(2, false);

    // Zero rows must not cause a prediction, even though values are supplied.
    runCondPrefill(rows(300, 1000.0f), 0, state, model, keys);
    EXPECT_TRUE(trace->conditioningCalls().empty());

    runCondPrefill(rows(300, 1000.0f), 300, state, model, keys);
    const std::vector<models::ConditioningCall> calls = trace->conditioningCalls();
    ASSERT_EQ(calls.size(), 2u);
    // 300 rows split into 256 and 44. The second call starts at row 256, whose first float is 1000
    // + 256 = 1256.
    EXPECT_EQ(calls[0].rows, 256);
    EXPECT_EQ(calls[1].rows, 44);
    EXPECT_EQ(calls[1].firstValues.front(), 1256.0f);
    EXPECT_EQ(calls[1].firstValues.back(), 1299.0f);
    EXPECT_EQ(calls[1].padding, 0.0);
    // Positions advance by the rows really sent, 256 + 44, so the padding of the second call takes
    // up no slots.
    EXPECT_EQ(state.positions[1].value(0), 300.0);
    // The second layer's cache got the rows at their slots.
    EXPECT_EQ(floats(state.caches[1])[299 * 1024], 1299.0f + 1.0f);

    // Rows the values do not reach are zeros and still counted.
    runCondPrefill(rows(2, 5.0f), 4, state, model, keys);
    const models::ConditioningCall shortCall = trace->conditioningCalls().back();
    EXPECT_EQ(shortCall.rows, 4);
    EXPECT_EQ(shortCall.firstValues, (std::vector<float>{5.0f, 6.0f, 0.0f, 0.0f}));
    // The state carries over from the earlier 300 rows, and all four requested rows count although
    // only two had values.
    EXPECT_EQ(state.positions[0].value(0), 304.0);
}

TEST(PocketTtsKVCacheTests, FlowLMStepSendsTheBosEmbeddingOnlyInTheCombinedLayout) {
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        auto trace = std::make_shared<models::Trace>();
        // This double derives its EOS logit from the position it receives, which makes the
        // position visible in the result.
        const ml::MLModel model =
            models::flowLMModel(trace, 2, split, [](float position) { return position; });
        KVCacheState state = emptyKVCacheState(2, split);
        state.positions[0].setValue(0, 7.0);
        std::vector<float> bos(32, 2.5f);
        const FlowLMStepResult result =
            runFlowLMStep(createNaNSequence(), createBosEmbedding(bos), state, model,
                          models::layerKeys(2, split, true));
        // The model sees position 7, the value before the step, and the state moves on to 8
        // afterwards.
        EXPECT_EQ(result.eosLogit, 7.0f);
        EXPECT_EQ(result.transformerOut.value(0), 7.0);
        // The NaN start sequence must reach the model as it is; replacing NaN with zero on the way
        // would go unnoticed without this check.
        EXPECT_TRUE(std::isnan(result.transformerOut.value(1)));
        EXPECT_EQ(result.transformerOut.value(2), split ? 0.0 : 2.5);
        EXPECT_EQ(trace->stepCalls().at(0).hadBosEmb, !split);
        EXPECT_EQ(state.positions[0].value(0), 8.0);
    }
}

TEST(PocketTtsKVCacheTests, FlowLMKeysWithoutOutputsFailBeforeAnyPrediction) {
    auto trace = std::make_shared<models::Trace>();
    const ml::MLModel model = models::flowLMModel(trace, 1, true, [](float) { return 0.0f; });
    PocketTtsLayerKeys keys = models::layerKeys(1, true, true);
    // Layer keys without an EOS name cannot yield a result, so the step has to refuse them before
    // it spends a prediction or touches the cache.
    keys.eosLogit.reset();
    KVCacheState state = emptyKVCacheState(1, true);
    expectProcessingFailed(
        [&] {
            runFlowLMStep(createNaNSequence(), createBosEmbedding(std::vector<float>(32)), state,
                          model, keys);
        },
        "flowlm_step layer keys missing transformer/eos outputs");
    EXPECT_TRUE(trace->stepCalls().empty());
}

// GoogleTest builds a new fixture for each test, so both traces start empty. They are declared
// before the models because members are initialised in declaration order and the models are built
// from them.
struct PocketTtsPrefillTests : ::testing::Test {
    std::shared_ptr<models::Trace> stepTrace = std::make_shared<models::Trace>();
    std::shared_ptr<models::Trace> batchTrace = std::make_shared<models::Trace>();
    ml::MLModel stepModel = models::conditioningModel(stepTrace, 2, false, false);
    ml::MLModel batchModel = models::conditioningModel(batchTrace, 2, false, true);
    PocketTtsLayerKeys keys = models::layerKeys(2, false, false);

    // A voice with prompt audio and no snapshot, which forces prefill to condition on the prompt.
    // Frame n starts with 100 + n.
    static PocketTtsVoiceData clonedVoice(std::int64_t frames) {
        PocketTtsVoiceData voice;
        voice.promptLength = frames;
        voice.audioPrompt = rows(frames, 100.0f);
        return voice;
    }

    // Text rows start at 500, well apart from the prompt's 100 and the BOS row's -1, so the origin
    // of a recorded row is plain. With fast set the batched model is used, otherwise the one-row
    // model.
    KVCacheState prefill(const PocketTtsVoiceData& voice, std::int64_t textRows,
                         std::optional<std::vector<float>> bos, bool fast) {
        std::vector<std::vector<float>> text;
        for (std::int64_t row = 0; row < textRows; ++row) {
            std::vector<float> embedding(1024, 0.5f);
            embedding[0] = 500.0f + static_cast<float>(row);
            text.push_back(embedding);
        }
        return prefillKVCache(voice, text, bos, stepModel, keys, batchModel, keys, fast);
    }
};

// Joins the calls into one list, so the row order can be compared regardless of how the rows were
// split into calls.
std::vector<float> firstValues(const std::vector<models::ConditioningCall>& calls) {
    std::vector<float> values;
    for (const auto& call : calls) {
        values.insert(values.end(), call.firstValues.begin(), call.firstValues.end());
    }
    return values;
}

TEST_F(PocketTtsPrefillTests, ClonedVoicesAreConditionedBosFirstThenPromptThenText) {
    std::vector<float> bos(1024, 0.5f);
    bos[0] = -1.0f;
    const std::vector<float> expected{-1.0f, 100.0f, 101.0f, 102.0f, 500.0f, 501.0f};

    const KVCacheState rowByRow = prefill(clonedVoice(3), 2, bos, false);
    EXPECT_EQ(firstValues(stepTrace->conditioningCalls()), expected);
    // One call per row: 1 BOS row, 3 prompt rows and 2 text rows.
    EXPECT_EQ(stepTrace->conditioningCalls().size(), 6u);
    EXPECT_EQ(rowByRow.positions[0].value(0), 6.0);

    const KVCacheState batched = prefill(clonedVoice(3), 2, bos, true);
    const auto calls = batchTrace->conditioningCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Voice and text stay in separate batches: 1 + 3 rows go in the first call, and the 2 text
    // rows are not merged into it.
    EXPECT_EQ(calls[0].rows, 4);
    EXPECT_EQ(calls[1].rows, 2);
    EXPECT_EQ(firstValues(calls), expected);
    EXPECT_EQ(batched.positions[1].value(0), 6.0);
    EXPECT_EQ(floats(batched.caches[0])[0], -1.0f);
    // Slot 5 holds the last of the six rows, so batching leaves the same cache order as going row
    // by row.
    EXPECT_EQ(floats(batched.caches[0])[5 * 1024], 501.0f);
}

TEST_F(PocketTtsPrefillTests, SnapshotVoicesSkipVoiceConditioning) {
    PocketTtsVoiceData voice;
    voice.cacheSnapshot = snapshot(2, 4);
    // No BOS row is passed, which is fine here because a snapshot already contains the conditioned
    // voice.
    const KVCacheState state = prefill(voice, 2, std::nullopt, false);
    EXPECT_EQ(firstValues(stepTrace->conditioningCalls()), (std::vector<float>{500.0f, 501.0f}));
    // Layer 0 starts at the snapshot's offset 4 and gains two text rows.
    EXPECT_EQ(state.positions[0].value(0), 6.0);
    // Text went to the slots after the snapshot's.
    EXPECT_EQ(floats(state.caches[0])[4 * 1024], 500.0f);
}

TEST_F(PocketTtsPrefillTests, AVoiceCacheHoldsTheVoiceAlone) {
    std::vector<float> bos(1024, 0.5f);
    bos[0] = -1.0f;
    // A full prompt goes through one batched call, the BOS-before-voice row
    // first.
    const KVCacheState full =
        voiceKVCache(clonedVoice(125), bos, stepModel, keys, batchModel, keys, true);
    const auto calls = batchTrace->conditioningCalls();
    ASSERT_EQ(calls.size(), 1u);
    // 125 prompt frames plus the BOS row are 126, below the limit of 256 rows per call.
    EXPECT_EQ(calls[0].rows, 126);
    EXPECT_EQ(calls[0].firstValues.front(), -1.0f);
    EXPECT_EQ(calls[0].firstValues.back(), 100.0f + 124.0f);
    EXPECT_EQ(firstPosition(full), 126);

    // A shipped voice needs no prediction; text is conditioned separately.
    PocketTtsVoiceData shipped;
    shipped.cacheSnapshot = snapshot(2, 4);
    KVCacheState state = voiceKVCache(shipped, bos, stepModel, keys, batchModel, keys, false);
    // The snapshot gives layer 0 offset 4 and layer 1 offset 5, so the 4 comes from the first
    // layer.
    EXPECT_EQ(firstPosition(state), 4);
    EXPECT_TRUE(stepTrace->conditioningCalls().empty());
    conditionOnText({std::vector<float>(1024, 2.0f)}, state, stepModel, keys, batchModel, keys,
                    false);
    // One text row moves the position from 4 to 5, continuing right after the voice.
    EXPECT_EQ(firstPosition(state), 5);
    EXPECT_EQ(stepTrace->conditioningCalls().size(), 1u);
}

TEST_F(PocketTtsPrefillTests, ClonedVoiceErrorsComeBeforeAnyPrediction) {
    expectProcessingFailed(
        [&] { prefill(clonedVoice(2), 1, std::nullopt, false); },
        "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the "
        "language pack to get constants_bin/bos_before_voice.bin");
    // The BOS row has to be exactly 1024 floats wide; one float less is an error and is not
    // padded.
    expectProcessingFailed([&] { prefill(clonedVoice(2), 1, std::vector<float>(1023), true); },
                           "bos_before_voice has 1023 floats, expected 1024");

    PocketTtsVoiceData shortPrompt = clonedVoice(3);
    // Three frames are declared, but the data ends 10 floats into the third. Prefill rejects this
    // on both paths, although runCondPrefill alone would fill the rest with zeros.
    shortPrompt.audioPrompt.resize(2 * 1024 + 10);
    EXPECT_THROW(prefill(shortPrompt, 1, std::vector<float>(1024), false), PocketTTSError);
    EXPECT_THROW(prefill(shortPrompt, 1, std::vector<float>(1024), true), PocketTTSError);

    // Only the second text row is too narrow. The valid first row must not be sent either, so the
    // widths are checked before conditioning starts.
    std::vector<std::vector<float>> narrow{std::vector<float>(1024), std::vector<float>(1000)};
    EXPECT_THROW(prefillKVCache(clonedVoice(1), narrow, std::vector<float>(1024), stepModel, keys,
                                batchModel, keys, false),
                 PocketTTSError);
    // Empty traces prove that none of the failures above cost a prediction or left a half-filled
    // cache behind.
    EXPECT_TRUE(stepTrace->conditioningCalls().empty());
    EXPECT_TRUE(batchTrace->conditioningCalls().empty());

    // No prompt frames: no BOS-before-voice row is needed.
    const KVCacheState empty = prefill(clonedVoice(0), 0, std::nullopt, true);
    // With neither prompt nor text the cache stays at position 0, and the missing BOS constant is
    // no error.
    EXPECT_EQ(empty.positions[0].value(0), 0.0);
    EXPECT_TRUE(batchTrace->conditioningCalls().empty());
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
