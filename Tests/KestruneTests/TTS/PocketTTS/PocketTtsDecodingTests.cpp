/*
 * Exercises the two decoding steps after the language model, flow decoding to a latent and Mimi
 * decoding to samples, plus loading the initial Mimi state from disk. Model doubles record their
 * calls in a shared trace, so a test can tell whether a failure came before or after a prediction.
 * Random draws are checked by running a second generator with the same seed alongside the one
 * under test. Mimi state is passed by reference and changes from call to call.
 */
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsDecoding.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "PocketSynthesisTestModels.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrune::PocketTtsSynthesizer {
namespace {

namespace models = test::PocketSynthesisTestModels;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Marks the first and last of the 1024 elements, so a reshape that loses or shifts data shows up
// at either end.
MLMultiArray hiddenState(float first) {
    MLMultiArray array({1, 1, 1024}, MLMultiArrayDataType::float32);
    array.setValue(0, first);
    array.setValue(1023, 3.0);
    return array;
}

TEST(PocketTtsDecodingTests, FlowDecodeFeedsTheFramesNoiseAndReturnsTheLatent) {
    auto trace = std::make_shared<models::Trace>();
    // The latent must be found whether the model's output is called "latent_final" or something
    // else.
    for (const std::string name : {"latent_final", "other_name"}) {
        SCOPED_TRACE(name);
        const ml::MLModel model = models::flowDecoderModel(trace, name);
        SeededRNG generator(11);
        // Same seed as the generator under test, so frameNoise on it reproduces the noise
        // flowDecode should have drawn.
        SeededRNG reference(11);
        const std::vector<float> latent = flowDecode(hiddenState(1.0f), 0.7f, model, generator);
        const FrameNoise expected = frameNoise(0.7f, reference);
        EXPECT_EQ(latent, std::vector<float>(expected.begin(), expected.end()));
        // Equal next values show that flowDecode consumed exactly one frame of noise; one draw
        // more or less would shift every later frame.
        EXPECT_EQ(generator.next(), reference.next());
    }
}

TEST(PocketTtsDecodingTests, AHiddenStateTooSmallIsRejectedAfterTheNoiseIsDrawn) {
    auto trace = std::make_shared<models::Trace>();
    const ml::MLModel model = models::flowDecoderModel(trace);
    SeededRNG generator(3);
    SeededRNG reference(3);
    const MLMultiArray small({1, 1, 512}, MLMultiArrayDataType::float32);
    EXPECT_THROW(flowDecode(small, 0.7f, model, generator), PocketTTSError);
    // Advancing the reference by one frame makes the generators agree again, which proves the
    // noise was drawn before the size check threw.
    frameNoise(0.7f, reference);
    EXPECT_EQ(generator.next(), reference.next());
    EXPECT_EQ(trace->flowDecoderCalls, 0);

    const MLMultiArray flat = reshapeToFlat(hiddenState(2.0f), 1024);
    EXPECT_EQ(flat.shape(), (std::vector<std::int64_t>{1, 1024}));
    EXPECT_EQ(flat.value(0), 2.0);
    EXPECT_EQ(flat.value(1023), 3.0);
}

TEST(PocketTtsDecodingTests, MimiStateIsCarriedFromCallToCallByReference) {
    for (const auto audioType : {ml::TensorElementType::float32, ml::TensorElementType::float16}) {
        auto trace = std::make_shared<models::Trace>();
        const ml::MLModel model = models::mimiModel(trace, audioType);
        MimiState state;
        state.tensors.emplace("count", MLMultiArray({1}, MLMultiArrayDataType::float32));
        // This tensor is not updated by the decoder; its data pointer is kept to show that the
        // entry is left alone and not reallocated.
        state.tensors.emplace("unpaired", MLMultiArray({1}, MLMultiArrayDataType::float32));
        const std::byte* unpaired = state.tensors.at("unpaired").dataPointer();
        std::vector<float> latent(32, 0.5f);
        for (int call = 0; call < 3; ++call) {
            const std::vector<float> samples =
                runMimiDecoder(latent, state, model, models::mimiKeys());
            ASSERT_EQ(samples.size(), 1920u);
            // The first sample reports the count held before the call, so it reads 0, 1, 2 and the
            // state ends at 3. A decoder that lost the state would return 0 each time.
            EXPECT_EQ(samples[0], static_cast<float>(call));
            EXPECT_EQ(samples[1], 0.5f);
            EXPECT_EQ(samples[1919], 0.25f);
        }
        EXPECT_EQ(state.tensors.at("count").value(0), 3.0);
        EXPECT_EQ(state.tensors.at("unpaired").dataPointer(), unpaired);
    }
}

TEST(PocketTtsDecodingTests, AMissingMimiStateTensorFailsBeforeThePrediction) {
    auto trace = std::make_shared<models::Trace>();
    const ml::MLModel model = models::mimiModel(trace);
    MimiState state;
    state.tensors.emplace("other", MLMultiArray({1}, MLMultiArrayDataType::float32));
    try {
        runMimiDecoder(std::vector<float>(32), state, model, models::mimiKeys());
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.text(), "Mimi state missing tensor 'count'");
    }
    EXPECT_EQ(trace->mimiCallCount(), 0);
    // The failed call must not add the missing tensor to the state as a side effect.
    EXPECT_EQ(state.tensors.size(), 1u);
    EXPECT_THROW(runMimiDecoder(std::vector<float>(31), state, model, models::mimiKeys()),
                 PocketTTSError);
}

// Writes raw floats in native byte order; dropBytes cuts the tail so that a file can end in the
// middle of a float.
void writeFloats(const std::filesystem::path& file, const std::vector<float>& values,
                 std::size_t dropBytes = 0) {
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(values.data()),
                 static_cast<std::streamsize>(values.size() * sizeof(float) - dropBytes));
}

TEST(PocketTtsDecodingTests, InitialMimiStateComesFromFilesOfTheRightSize) {
    const std::filesystem::path root = test::temporaryTestFolder("pack");
    // Leftovers from an interrupted run could otherwise supply the file that is meant to be
    // missing.
    std::filesystem::remove_all(root);
    const std::filesystem::path folder = root / "constants_bin" / "mimi_init_state";
    std::filesystem::create_directories(folder);
    writeFloats(folder / "good.bin", {1, 2, 3, 4, 5, 6});
    // Four floats less one byte are 15 bytes where the shape {4} needs 16, so the loader must fall
    // back to zeros.
    writeFloats(folder / "short.bin", {1, 2, 3, 4}, 1);
    // A folder where a file is expected cannot be read.
    std::filesystem::create_directories(folder / "empty.bin");

    PocketTtsMimiKeys keys;
    // The shape's product sets the expected size: {2, 3} needs 6 floats, and {0, 8} needs none, so
    // the folder at empty.bin does no harm here.
    keys.stateShapes = {{"good", {2, 3}}, {"short", {4}}, {"missing", {1, 2}}, {"empty", {0, 8}}};
    const MimiState state = loadMimiInitialState(root, keys);
    EXPECT_EQ(state.tensors.at("good").value(5), 6.0);
    EXPECT_EQ(state.tensors.at("good").shape(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(state.tensors.at("short").value(0), 0.0);
    EXPECT_EQ(state.tensors.at("missing").value(1), 0.0);
    EXPECT_EQ(state.tensors.at("empty").count(), 0);

    // With one element expected the same folder has to be read, and that failure is thrown, unlike
    // a missing or short file, which gives zeros.
    keys.stateShapes = {{"empty", {1}}};
    EXPECT_THROW(loadMimiInitialState(root, keys), std::filesystem::filesystem_error);
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
