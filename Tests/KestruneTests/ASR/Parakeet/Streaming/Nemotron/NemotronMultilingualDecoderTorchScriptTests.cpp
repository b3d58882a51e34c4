/*
 * Decodes one five-frame encoder output twice, once with a fused decoder-joint model and once with
 * a separate decoder and joint, and expects the same result from both. The fixture builds a
 * decoding state without models; each test adds its models, the prediction options made from them
 * and a partial callback, then decodes. The decoder writes its results back into that state, so
 * the shared check reads the state and the collected partials afterwards.
 */
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualDecoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualModelSetup.h"
#include "MultilingualTestModels.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using ml::MLModel;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Decoding with the written TorchScript models, through the stored options
// the recognizer makes for them.
class NemotronMultilingualDecoderTorchScriptTests : public testing::Test {
protected:
    static MLModel load(const char* name) {
        return MLModel::load(test::MultilingualTestModels::folder() / name);
    }

    // The models are left for the test to fill in. Both recurrent states have three values and
    // start at zero, which lets the final values be read as plain sums of the tokens fed.
    NemotronMultilingualDecodingState state() const {
        NemotronMultilingualDecodingState state;
        state.blankIdx = 9;
        state.langTagTokenIds = {7, 8};
        const std::filesystem::path folder = test::temporaryTestFolder("vocabulary");
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tokenizer opens it.
        std::ofstream(folder / "tokenizer.json", std::ios::binary | std::ios::trunc)
            << test::multilingualVocabulary;
        state.tokenizer = std::make_shared<NemotronMultilingualTokenizer>(
            folder / "tokenizer.json", std::set<std::int64_t>{7, 8});
        state.hState = MLMultiArray({1, 1, 3}, MLMultiArrayDataType::float32);
        state.cState = MLMultiArray({1, 1, 3}, MLMultiArrayDataType::float32);
        // Decoding starts from the blank, so 9 is the first token fed to the decoder and counts in
        // the expected state sum.
        state.lastToken = 9;
        state.stepBuffers.encoderStepBuf = MLMultiArray({1, 2, 1}, MLMultiArrayDataType::float32);
        state.stepBuffers.tokenInputBuf = MLMultiArray({1, 1}, MLMultiArrayDataType::int32);
        state.stepBuffers.tokenLenBuf = MLMultiArray({1}, MLMultiArrayDataType::int32);
        // One token is fed at a time, so the length is set once here.
        state.stepBuffers.tokenLenBuf->setValue(0, 1);
        return state;
    }

    // Frames naming the tokens 7, 0, 0 (again: blank), 9 (the blank) and 1.
    static MLMultiArray encoded() {
        const std::vector<double> named{7, 0, 0, 9, 1};
        MLMultiArray array({1, 2, 5}, MLMultiArrayDataType::float32);
        // A flat index below 5 lies in the first of the two channels, so element t is channel 0 of
        // frame t. The second channel is not written.
        for (std::size_t t = 0; t < named.size(); ++t) {
            array.setValue(static_cast<std::int64_t>(t), named[t]);
        }
        return array;
    }

    static void expectTranscript(const NemotronMultilingualDecodingState& state,
                                 const std::vector<std::string>& partials) {
        // The repeated 0 in frame 2 and the 9 in frame 3 add nothing, so five frames leave three
        // tokens.
        EXPECT_EQ(state.accumulatedTokenIds, (std::vector<std::int64_t>{7, 0, 1}));
        EXPECT_EQ(state.lastToken, 1);
        // The state took in the tokens fed before each emission: 9, 7 and 0.
        EXPECT_EQ(state.hState->value(0), 16);
        EXPECT_EQ(state.cState->value(2), -16);
        EXPECT_EQ(state.firstDetectedLanguage, "de");
        // The language tag 7 is kept among the ids but gets no timing, so two timings stand beside
        // three ids. A failed assertion leaves this helper before the indexing below.
        ASSERT_EQ(state.accumulatedTokenTimings.size(), 2U);
        EXPECT_EQ(state.accumulatedTokenTimings[0].token, "▁Hallo");
        // Token 1 comes from frame 4 and a frame lasts 0.08 seconds, giving 0.32.
        EXPECT_DOUBLE_EQ(state.accumulatedTokenTimings[1].startTime, 4 * 0.08);
        EXPECT_EQ(partials, (std::vector<std::string>{"Hallo Welt"}));
    }
};

TEST_F(NemotronMultilingualDecoderTorchScriptTests, TheFusedModelDecodesAChunk) {
    NemotronMultilingualDecodingState decoding = state();
    decoding.models.decoderJoint = load("decoder_joint");
    decoding.predictionOptions.decoderJoint =
        NemotronMultilingualModelSetup::makePredictionOptions(&*decoding.models.decoderJoint);
    // The fused model must have at least one output that can be backed, or this decode would run
    // without stored options.
    ASSERT_TRUE(decoding.predictionOptions.decoderJoint);
    std::vector<std::string> partials;
    // The callback holds a reference to the local vector, and it has to be set before the chunk is
    // decoded.
    decoding.partialCallback = [&](const std::string& text) {
        partials.push_back(text);
    };

    NemotronMultilingualDecoder(decoding).decodeChunk(encoded(), std::nullopt,
                                                      std::chrono::steady_clock::now());

    expectTranscript(decoding, partials);
}

TEST_F(NemotronMultilingualDecoderTorchScriptTests, TheBarePairDecodesTheSameChunk) {
    NemotronMultilingualDecodingState decoding = state();
    decoding.models.decoder = load("decoder");
    decoding.models.joint = load("joint");
    // Each model gets options of its own. Neither result is asserted, since a model with only
    // loop-back outputs yields none.
    decoding.predictionOptions.decoder =
        NemotronMultilingualModelSetup::makePredictionOptions(&*decoding.models.decoder);
    decoding.predictionOptions.joint =
        NemotronMultilingualModelSetup::makePredictionOptions(&*decoding.models.joint);
    std::vector<std::string> partials;
    decoding.partialCallback = [&](const std::string& text) {
        partials.push_back(text);
    };

    NemotronMultilingualDecoder(decoding).decodeChunk(encoded(), std::nullopt,
                                                      std::chrono::steady_clock::now());

    expectTranscript(decoding, partials);
}

} // namespace
} // namespace kestrune
