/*
 * Drives a PocketTtsStateEngine against small test models and checks how it moves data into and
 * out of its attention caches. The helpers write a model folder once per name, load its functions
 * one by one and hand them to the engine. Tests that need to see inside the caches make the
 * MLState themselves and pass it in, so that test and engine work on the same tensors. Snapshots
 * are flat float16 buffers with 1024 channels per position, and most expected numbers follow from
 * the ramp that conditioningRows writes or from the integer pattern of patternedSnapshot.
 */
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsStateEngine.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "PocketStateTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using testing::Each;
using testing::ElementsAre;
using Options = test::PocketStateTestModels::Options;
using Shape = std::vector<std::int64_t>;

// Elements in one cache tensor: 512 positions of 16 x 64 values, so 524288.
constexpr std::int64_t cacheSize = PocketTtsStateEngine::stateElementCount;

// Compiling a module takes a LibTorch start-up, so each variant is written
// once per test process.
const std::filesystem::path& modelFolder(const std::string& name, const Options& options) {
    // The name alone is the key, so a name must stand for one set of options; a second set under
    // the same name would get the first model back. The lock is held while the model is written,
    // so a second caller waits for the finished folder. The returned reference stays valid because
    // std::map does not move its nodes when it grows.
    static std::mutex mutex;
    static std::map<std::string, std::filesystem::path> written;
    const std::lock_guard lock(mutex);
    if (const auto found = written.find(name); found != written.end()) {
        return found->second;
    }
    const std::filesystem::path folder = test::temporaryTestFolder(name) / "pocket_state.mlmodelc";
    // Clears what an earlier run may have left; remove_all accepts a folder that does not exist.
    std::filesystem::remove_all(folder);
    test::writeTorchTestModel(folder, test::PocketStateTestModels::model(options));
    // The entry is added after the write has succeeded, so a write that throws leaves no path to a
    // half-written model behind.
    return written.emplace(name, folder).first->second;
}

// Loads a single function of the model, chosen by its name, so one folder serves "prefill",
// "generate" and "generate_without_eos".
ml::MLModel function(const std::filesystem::path& folder, const std::string& name) {
    ml::MLModelConfiguration configuration;
    configuration.functionName = name;
    return ml::MLModel::load(folder, configuration);
}

// The order matters: prefill first, then the function that makes frames. The second name can be
// replaced to test a model with other outputs.
PocketTtsStateModels stateModels(const std::filesystem::path& folder,
                                 const std::string& generate = "generate") {
    return {function(folder, "prefill"), function(folder, generate)};
}

const std::filesystem::path& plainModel() {
    return modelFolder("plain", {});
}

// Row r of the conditioning holds r + c / 1024 in channel c, exact in half
// precision for small r.
std::vector<float> conditioningRows(std::int64_t rows) {
    // Index 1536, for example, is row 1, channel 512 and holds 1.5. Half precision has 11
    // significant bits, so steps of 1/1024 are exact below 2, while between 256 and 512 the
    // spacing is 0.25. Channel 512 adds one half and therefore stays exact at row 299 too.
    std::vector<float> values(static_cast<std::size_t>(rows * 1024));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(i / 1024) + static_cast<float>(i % 1024) / 1024.0f;
    }
    return values;
}

// Turns a position and a channel into a flat index, with the 16 x 64 values of a position counted
// as channels 0 to 1023: position 2, channel 512 is element 2560. Neither argument is range
// checked.
float halfAt(const std::vector<std::uint16_t>& buffer, std::int64_t position,
             std::int64_t channel = 0) {
    return ml::float16Value(buffer[static_cast<std::size_t>(position * 1024 + channel)]);
}

// Reads the counters the test model keeps in its own state tensor. The expectations below use them
// as the number of prefill calls, the sum of the row counts, and a measure of the padding rows
// that is 0 when they are all zero.
std::vector<double> trace(const ml::MLState& state) {
    const MLMultiArray& array = state.multiArray("trace");
    return {array.value(0), array.value(1), array.value(2)};
}

// A snapshot whose every value is distinct per layer, cache and position.
PocketTtsFp16Snapshot patternedSnapshot(int layers, float position) {
    PocketTtsFp16Snapshot snapshot;
    for (int layer = 0; layer < layers; ++layer) {
        std::vector<std::uint16_t> keys(cacheSize);
        std::vector<std::uint16_t> values(cacheSize);
        for (std::int64_t i = 0; i < cacheSize; ++i) {
            // These are raw bit patterns, not numbers converted to half precision. The cast keeps
            // the low 16 bits, so the pattern repeats after 65536 elements, but a shift by one
            // position still changes a key, by 1024 * 7 = 7168. Element 5 of the layer 0 keys is
            // 35, which a later test reads back.
            keys[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 7 + layer);
            values[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 13 + layer + 1);
        }
        snapshot.kBuffers.push_back(std::move(keys));
        snapshot.vBuffers.push_back(std::move(values));
    }
    snapshot.position = position;
    return snapshot;
}

// Runs the action and returns a copy of the error, so a test can look at its fields after the
// throw. An error of another type passes through and fails the test, as does an action that throws
// nothing.
template <typename Error>
Error caught(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error;
    }
    throw std::runtime_error("no error of the expected type");
}

// A four-dimensional float16 cache whose channel rows of 64 are padded to
// 72, the padding holding `marker`.
MLMultiArray paddedCache(std::uint16_t marker) {
    // One position takes 16 * 72 = 1152 slots instead of 1024, and the whole cache 589824 instead
    // of 524288.
    const Shape strides{512 * 16 * 72, 16 * 72, 72, 1};
    const std::size_t elements = 512 * 16 * 72;
    // Memory from new[] must be released with delete[], which a shared_ptr to a single std::byte
    // would not do without this deleter.
    std::shared_ptr<std::byte> memory(new std::byte[elements * 2],
                                      std::default_delete<std::byte[]>());
    auto* halves = reinterpret_cast<std::uint16_t*>(memory.get());
    // The data slots get the marker as well, so a test has to write the cache before it reads
    // values from it.
    std::fill(halves, halves + elements, marker);
    return MLMultiArray(memory, elements * 2, {1, 512, 16, 64}, MLMultiArrayDataType::float16,
                        strides);
}

// How many padding slots still hold the marker.
std::size_t markersLeft(const MLMultiArray& cache, std::uint16_t marker) {
    // Looks at raw memory: slots 64 to 71 of each of the 8192 rows, 65536 slots in all. A copy
    // that took the cache for contiguous would overwrite some of them.
    const auto* halves = reinterpret_cast<const std::uint16_t*>(cache.dataPointer());
    std::size_t count = 0;
    for (std::size_t row = 0; row < 512 * 16; ++row) {
        for (std::size_t slot = 64; slot < 72; ++slot) {
            count += halves[row * 72 + slot] == marker ? 1 : 0;
        }
    }
    return count;
}

// The index counts slots in memory, not elements in logical order; the two agree only where the
// array has no padding.
std::uint16_t rawAt(const MLMultiArray& cache, std::size_t index) {
    return reinterpret_cast<const std::uint16_t*>(cache.dataPointer())[index];
}

TEST(PocketTtsStateEngine, PrefillFeedsBatchesOf256AndAdvancesThePosition) {
    const ml::MLModel generate = function(plainModel(), "generate");
    const ml::MLState state = generate.makeState();
    // The engine works on the state given here, which lets the test read the model's counters
    // between calls.
    PocketTtsStateEngine engine(stateModels(plainModel()), 2, state);

    // An empty input and a negative row count both do nothing, even when rows are supplied: no
    // model call is counted and the position stays.
    engine.prefill({}, 0);
    engine.prefill(conditioningRows(2), -3);
    EXPECT_EQ(engine.position(), 0);
    EXPECT_THAT(trace(state), ElementsAre(0, 0, 0));

    const std::vector<float> rows = conditioningRows(300);
    engine.prefill(rows, 300);
    EXPECT_EQ(engine.position(), 300);
    // Two calls, 256 then 44 rows, and the 212 rows after the 44 all zero.
    EXPECT_THAT(trace(state), ElementsAre(2, 300, 0));

    const PocketTtsFp16Snapshot snapshot = engine.captureSnapshot();
    ASSERT_EQ(snapshot.kBuffers.size(), 2u);
    // Positions 255 and 256 lie on either side of the batch boundary, and 299 is the last row. The
    // test model stores the row plus the layer number as keys and the negated row as values, so a
    // mix-up of layers or of the two caches would show.
    for (const std::int64_t position : {0, 255, 256, 299}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(halfAt(snapshot.kBuffers[0], position, 512), position + 0.5f);
        EXPECT_EQ(halfAt(snapshot.kBuffers[1], position, 512), position + 1.5f);
        EXPECT_EQ(halfAt(snapshot.vBuffers[1], position, 512), -(position + 0.5f));
    }
    EXPECT_EQ(halfAt(snapshot.kBuffers[0], 300, 512), 0);
    EXPECT_EQ(snapshot.position, 300);

    // Rows past the end of the values are sent as zeros.
    engine.prefill(conditioningRows(1), 3);
    // The position moves by the requested count, 300 + 3, although values for just one row were
    // given.
    EXPECT_EQ(engine.position(), 303);
    const PocketTtsFp16Snapshot later = engine.captureSnapshot();
    EXPECT_EQ(halfAt(later.kBuffers[0], 300, 512), 0.5f);
    EXPECT_EQ(halfAt(later.kBuffers[0], 301, 512), 0);
    EXPECT_EQ(halfAt(later.vBuffers[0], 302, 1), 0);
}

TEST(PocketTtsStateEngine, AReportedNewPositionReplacesTheRowCount) {
    const std::filesystem::path folder =
        modelFolder("reporting", {.layers = 1, .reportsNewPosition = true});
    // The model reports a position one half higher than the rows account for after each batch, so
    // an engine that counted rows itself would end at 300.
    PocketTtsStateEngine engine(stateModels(folder), 1);
    engine.prefill(conditioningRows(300), 300);
    // 0 + 256 + 0.5, then 256.5 + 44 + 0.5.
    EXPECT_EQ(engine.position(), 301);
}

TEST(PocketTtsStateEngine, GenerateFrameReturns32LatentValuesAndAdvancesByOne) {
    struct Case {
        const char* name;
        test::TestFeatureType latentType;
    };
    // The case name is also the name of the model folder, which keeps the two latent types from
    // sharing one model. The engine must return floats for both.
    for (const Case& c : {Case{"half", test::TestFeatureType::float16},
                          Case{"single", test::TestFeatureType::float32}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder =
            modelFolder(c.name, {.layers = 1, .latentType = c.latentType});
        PocketTtsStateEngine engine(stateModels(folder), 1);
        engine.prefill(conditioningRows(2), 2);
        std::vector<float> sequence(32);
        std::vector<float> noise(32);
        for (std::size_t i = 0; i < 32; ++i) {
            sequence[i] = static_cast<float>(i);
            noise[i] = 0.25f;
        }

        const PocketTtsStateEngine::Frame first = engine.generateFrame(sequence, noise);
        ASSERT_EQ(first.latent.size(), 32u);
        // Latent i is sequence i plus noise i plus the position before the step: 0 + 0.25 + 2, and
        // 31 + 0.25 + 2.
        EXPECT_EQ(first.latent[0], 2.25f);
        EXPECT_EQ(first.latent[31], 33.25f);
        // Channel 0 of positions 0 to 2: 0, 1 and the noise just written.
        EXPECT_EQ(first.eosLogit, 1.25f);
        EXPECT_EQ(engine.position(), 3);

        // Short inputs leave the remaining values zero.
        const PocketTtsStateEngine::Frame second =
            engine.generateFrame(std::vector<float>{1.0f}, std::vector<float>{});
        // The position is 3 by now, so the one given value yields 1 + 0 + 3 and a missing one 0 +
        // 0 + 3.
        EXPECT_EQ(second.latent[0], 4.0f);
        EXPECT_EQ(second.latent[1], 3.0f);
        EXPECT_EQ(engine.position(), 4);
    }
}

TEST(PocketTtsStateEngine, AMissingEndOfSpeechOutputKeepsThePosition) {
    // This variant of the function lacks the end-of-speech output, so the step fails after the
    // model was chosen and loaded without complaint.
    PocketTtsStateEngine engine(stateModels(plainModel(), "generate_without_eos"), 2);
    const auto error = caught<PocketTtsStateError>(
        [&] { engine.generateFrame(std::vector<float>(32), std::vector<float>(32)); });
    EXPECT_EQ(error.errorCase(), PocketTtsStateError::Case::missingOutput);
    EXPECT_EQ(error.name(), "is_eos");
    EXPECT_EQ(engine.position(), 0);
}

TEST(PocketTtsStateEngine, SnapshotsRestoreCachesAndPositionBitForBit) {
    PocketTtsStateEngine engine(stateModels(plainModel()), 2);

    // Fills the caches first; otherwise the zeros below could simply be those of a state that was
    // never written.
    engine.prefill(conditioningRows(4), 4);
    engine.resetToZero();
    const PocketTtsFp16Snapshot zero = engine.captureSnapshot();
    EXPECT_EQ(zero.kBuffers.size(), 2u);
    EXPECT_EQ(zero.vBuffers.size(), 2u);
    EXPECT_THAT(zero.kBuffers[1], Each(0));
    EXPECT_THAT(zero.vBuffers[0], Each(0));
    EXPECT_EQ(zero.kBuffers[0].size(), static_cast<std::size_t>(cacheSize));
    EXPECT_EQ(zero.position, 0);

    const PocketTtsFp16Snapshot voice = patternedSnapshot(2, 125);
    engine.reset(voice);
    EXPECT_EQ(engine.position(), 125);
    // The buffers are compared as 16-bit integers, so patterns that would be NaN as floats compare
    // equal too.
    EXPECT_EQ(engine.captureSnapshot(), voice);

    // Every chunk starts again from the same state.
    engine.prefill(conditioningRows(3), 3);
    engine.generateFrame(std::vector<float>(32), std::vector<float>(32, 1.0f));
    // Shows that the prefill and the frame did change the state, without which the last comparison
    // would prove nothing.
    EXPECT_NE(engine.captureSnapshot(), voice);
    engine.reset(voice);
    EXPECT_EQ(engine.captureSnapshot(), voice);
}

TEST(PocketTtsStateEngine, StridedCachesAreWalkedInRowMajorOrder) {
    const ml::MLModel generate = function(plainModel(), "generate");
    const std::uint16_t marker = ml::float16Bits(-7.0f);
    // Starts from the model's own tensors, so others such as "trace" remain, and swaps in the four
    // caches. The names exist already, and a plain insert would leave the old arrays in place.
    ml::MLState::Arrays arrays = generate.makeState().arrays();
    for (const char* name : {"k_cache0", "v_cache0", "k_cache1", "v_cache1"}) {
        arrays.insert_or_assign(name, paddedCache(marker));
    }
    const ml::MLState state(arrays);
    // Eight padding slots in each of the 512 * 16 rows, 65536 per cache.
    const std::size_t padding = 512 * 16 * 8;
    PocketTtsStateEngine engine(stateModels(plainModel()), 2, state);

    const PocketTtsFp16Snapshot voice = patternedSnapshot(2, 9);
    engine.reset(voice);
    EXPECT_EQ(engine.captureSnapshot(), voice);
    // A copy that ignored the strides in both directions would still give back the same snapshot,
    // so the padding has to be counted as well.
    EXPECT_EQ(markersLeft(state.multiArray("k_cache1"), marker), padding);

    // The model and the engine agree on where position p lies.
    engine.resetToZero();
    engine.prefill(conditioningRows(5), 5);
    const PocketTtsFp16Snapshot filled = engine.captureSnapshot();
    // Channel 1008 is row 15, slot 48 of its position, and channel 64 is row 1, slot 0, so padding
    // lies before both. The fraction 1008/1024 equals 252/256, which half precision still holds
    // exactly at 4.
    EXPECT_EQ(halfAt(filled.kBuffers[0], 4, 1008), 4 + 1008.0f / 1024.0f);
    EXPECT_EQ(halfAt(filled.vBuffers[1], 3, 64), -(3 + 64.0f / 1024.0f));
    EXPECT_EQ(halfAt(filled.kBuffers[0], 5, 0), 0);
    EXPECT_EQ(markersLeft(state.multiArray("v_cache0"), marker), padding);
}

TEST(PocketTtsStateEngine, CachesTheEngineCannotMoveAreRefusedByName) {
    const ml::MLModel generate = function(plainModel(), "generate");
    const ml::MLState made = generate.makeState();

    struct Case {
        const char* name;
        MLMultiArray cache;
        PocketTtsStateError::Case expected;
    };
    // Strided in three dimensions: rows of 64 padded to 72.
    std::shared_ptr<std::byte> memory(new std::byte[512 * 16 * 72 * 2](),
                                      std::default_delete<std::byte[]>());
    // It has the full 524288 elements of the right type, so the layout alone is the reason for the
    // refusal. The same padding in four dimensions is accepted in the test above.
    const MLMultiArray threeDimensional(memory, 512 * 16 * 72 * 2, {512, 16, 64},
                                        MLMultiArrayDataType::float16, {16 * 72, 72, 1});
    // A wrong type or an unusable layout is reported differently from a wrong number of elements.
    const Case cases[] = {
        {"single precision", MLMultiArray({1, 512, 16, 64}, MLMultiArrayDataType::float32),
         PocketTtsStateError::Case::unsupportedStateLayout},
        {"half the positions", MLMultiArray({1, 256, 16, 64}, MLMultiArrayDataType::float16),
         PocketTtsStateError::Case::stateBufferMismatch},
        {"strided in three dimensions", threeDimensional,
         PocketTtsStateError::Case::unsupportedStateLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ml::MLState::Arrays arrays = made.arrays();
        arrays.insert_or_assign("k_cache1", c.cache);
        PocketTtsStateEngine engine(stateModels(plainModel()), 2, ml::MLState(arrays));
        // Copies of an array share its memory, so the 3 lands in the tensor the engine sees. A
        // reset that wrote it would leave the first layer 1 key there, bit pattern 1.
        MLMultiArray refused = c.cache;
        refused.setValue(0, 3);

        const auto error =
            caught<PocketTtsStateError>([&] { engine.reset(patternedSnapshot(2, 4)); });
        EXPECT_EQ(error.errorCase(), c.expected);
        EXPECT_EQ(error.name(), "k_cache1");
        // Layer 0 was written before the failure; the refused tensor and
        // the position were not.
        EXPECT_EQ(rawAt(arrays.at("k_cache0"), 5), 35);
        EXPECT_EQ(refused.value(0), 3);
        EXPECT_EQ(engine.position(), 0);
        EXPECT_EQ(caught<PocketTtsStateError>([&] { engine.resetToZero(); }).errorCase(),
                  c.expected);
        // Reading is checked for the layout cases; for the cache with too few elements the test
        // makes no claim about captureSnapshot.
        if (c.expected == PocketTtsStateError::Case::unsupportedStateLayout) {
            EXPECT_THROW(engine.captureSnapshot(), PocketTtsStateError);
        }
    }
    // A size mismatch also carries both counts: 512 * 1024 = 524288 expected and 256 * 1024 =
    // 262144 found.
    const auto mismatch = caught<PocketTtsStateError>([&] {
        ml::MLState::Arrays arrays = made.arrays();
        arrays.insert_or_assign("k_cache0",
                                MLMultiArray({1, 256, 16, 64}, MLMultiArrayDataType::float16));
        PocketTtsStateEngine(stateModels(plainModel()), 2, ml::MLState(arrays)).resetToZero();
    });
    EXPECT_EQ(mismatch.expected(), cacheSize);
    EXPECT_EQ(mismatch.actual(), cacheSize / 2);
}

TEST(PocketTtsStateEngine, AModelWithSinglePrecisionCachesFailsTheFirstWrite) {
    const std::filesystem::path folder =
        modelFolder("single-caches", {.layers = 1, .cacheType = test::TestFeatureType::float32});
    // The engine is built outside caught, so the test also needs the constructor to accept this
    // model; the refusal comes with the first cache written, the keys of layer 0.
    PocketTtsStateEngine engine(stateModels(folder), 1);
    const auto error = caught<PocketTtsStateError>([&] { engine.resetToZero(); });
    EXPECT_EQ(error.errorCase(), PocketTtsStateError::Case::unsupportedStateLayout);
    EXPECT_EQ(error.name(), "k_cache0");
}

TEST(PocketTtsStateEngine, ASnapshotWithFewerLayersIsRefusedBeforeAnyWrite) {
    PocketTtsStateEngine engine(stateModels(plainModel()), 2);
    engine.reset(patternedSnapshot(2, 6));
    const auto error = caught<PocketTTSError>([&] { engine.reset(patternedSnapshot(1, 1)); });
    EXPECT_STREQ(error.what(),
                 "Processing failed: voice snapshot layer count 1 != model layer count 2");
    EXPECT_EQ(engine.captureSnapshot(), patternedSnapshot(2, 6));
}

// Builds a voice whose layers each hold seqLen * 2048 floats, all keys first and then all values.
// For layer 1, position 2, channel 512 the key is 1 + 2.5 and the value -2.5.
PocketTtsVoiceCacheSnapshot storedVoice(int layers, std::int64_t seqLen, std::int64_t offset) {
    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = seqLen;
    for (int layer = 0; layer < layers; ++layer) {
        std::vector<float> cache(static_cast<std::size_t>(seqLen * 2048));
        // With seqLen 0 the cache is empty and the loop body does not run, so the modulo by zero
        // is not reached.
        for (std::size_t i = 0; i < cache.size(); ++i) {
            // Keys count up from the layer, values down.
            const float index = static_cast<float>(i % static_cast<std::size_t>(seqLen * 1024));
            cache[i] = i < cache.size() / 2 ? layer + index / 1024.0f : -(index / 1024.0f);
        }
        // Every layer gets a different offset, which lets a test tell which one the conversion
        // uses.
        snapshot.layers.push_back({std::move(cache), offset + layer});
    }
    return snapshot;
}

TEST(PocketTtsStateEngine, StoredVoiceCachesConvertIntoTheStateLayout) {
    const PocketTtsFp16Snapshot converted =
        PocketTtsStateEngine::fp16Snapshot(storedVoice(2, 3, 125), 2);
    ASSERT_EQ(converted.kBuffers.size(), 2u);
    // This is the offset of layer 0; layer 1 stores 126.
    EXPECT_EQ(converted.position, 125);
    EXPECT_EQ(converted.kBuffers[1].size(), static_cast<std::size_t>(cacheSize));
    EXPECT_EQ(halfAt(converted.kBuffers[1], 2, 512), 1 + 2.5f);
    EXPECT_EQ(halfAt(converted.vBuffers[0], 1, 256), -1.25f);
    // The voice has positions 0 to 2. Position 3 is the first one filled with zeros, and position
    // 511, channel 1023 is the last element of the buffer.
    EXPECT_EQ(halfAt(converted.kBuffers[0], 3, 0), 0);
    EXPECT_EQ(halfAt(converted.vBuffers[1], 511, 1023), 0);

    // A voice of 512 positions fills the cache exactly and is still accepted. 511.75 is a multiple
    // of 0.25 and so exact in half precision.
    const PocketTtsFp16Snapshot full =
        PocketTtsStateEngine::fp16Snapshot(storedVoice(1, 512, 0), 1);
    EXPECT_EQ(halfAt(full.kBuffers[0], 511, 768), 511.75f);

    // A voice without stored positions still sets its offset: the position is not derived from the
    // sequence length.
    const PocketTtsFp16Snapshot empty = PocketTtsStateEngine::fp16Snapshot(storedVoice(2, 0, 7), 2);
    EXPECT_THAT(empty.kBuffers[0], Each(0));
    EXPECT_THAT(empty.vBuffers[1], Each(0));
    EXPECT_EQ(empty.position, 7);

    // The converted voice restores into a running engine.
    PocketTtsStateEngine engine(stateModels(plainModel()), 2);
    engine.reset(converted);
    EXPECT_EQ(engine.captureSnapshot(), converted);
}

TEST(PocketTtsStateEngine, StoredVoiceCachesOfAnotherSizeAreRefused) {
    // Four positions take 4 * 2048 = 8192 floats, and one is removed from layer 1, so the message
    // must name that layer and not the first.
    PocketTtsVoiceCacheSnapshot shortLayer = storedVoice(2, 4, 0);
    shortLayer.layers[1].cache.pop_back();
    struct Case {
        const char* name;
        PocketTtsVoiceCacheSnapshot snapshot;
        int layers;
        const char* message;
    };
    const Case cases[] = {
        {"a 6-layer voice for a 24-layer pack", storedVoice(6, 1, 0), 24,
         "voice snapshot layer count 6 != model layer count 24"},
        {"more positions than the caches hold", storedVoice(1, 513, 0), 1,
         "voice snapshot seqLen 513 exceeds capacity 512"},
        {"a layer one value short", shortLayer, 2,
         "voice snapshot layer 1 has 8191 floats, expected 8192"},
        {"no layers for one", storedVoice(0, 1, 0), 1,
         "voice snapshot layer count 0 != model layer count 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = caught<PocketTTSError>(
            [&] { PocketTtsStateEngine::fp16Snapshot(c.snapshot, c.layers); });
        EXPECT_EQ(error.text(), c.message);
    }
    // No layers on either side is a match, not an error, and gives a snapshot without buffers.
    EXPECT_EQ(PocketTtsStateEngine::fp16Snapshot({}, 0).kBuffers.size(), 0u);
}

TEST(PocketTtsStateEngine, ContiguityFollowsTheRowMajorStrides) {
    const Shape shape{1, 512, 16, 64};
    // Row-major strides grow from the last dimension: 1, then 64, then 16 * 64 = 1024, then 512 *
    // 1024 = 524288. The refused ones have a gap between elements, rows padded to 72, positions
    // padded to 16 * 72 = 1152, and one stride too few.
    EXPECT_TRUE(PocketTtsStateEngine::isContiguous(shape, {524288, 1024, 64, 1}));
    EXPECT_FALSE(PocketTtsStateEngine::isContiguous(shape, {524288, 1024, 64, 2}));
    EXPECT_FALSE(PocketTtsStateEngine::isContiguous(shape, {524288, 1024, 72, 1}));
    EXPECT_FALSE(PocketTtsStateEngine::isContiguous(shape, {524288, 1152, 64, 1}));
    EXPECT_FALSE(PocketTtsStateEngine::isContiguous(shape, {1024, 64, 1}));
    EXPECT_TRUE(PocketTtsStateEngine::isContiguous({}, {}));
}

} // namespace
} // namespace kestrune
