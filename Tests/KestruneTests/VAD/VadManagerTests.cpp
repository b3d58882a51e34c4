/*
 * Checks VadManager from single chunks up to whole recordings, with two kinds of model. The
 * fixture tests load a small TorchScript model from disk whose probability follows loudness and
 * whose output state shows what it was given, so state and context can be followed as plain
 * numbers. The other detector tests use scripted models that fix the probability, rename outputs
 * or fail on purpose. Audio runs in chunks of 4096 samples; each result carries the state that the
 * next chunk of the same signal needs, and segmentation turns the list of results into speech
 * regions.
 */
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/VAD/VadError.h"
#include "Kestrune/VAD/VadManager.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"
#include "VadTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>
#include <vector>

namespace kestrune {
namespace {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::FloatEq;
using testing::Ge;
using testing::Le;

// A detector running the Silero-shaped TorchScript model, written once.
class VadManagerTests : public testing::Test {
protected:
    // Runs before the first fixture object exists, and manager_ depends on that: its initializer
    // loads the model from this folder. The model sits one level down, so teardown removes the
    // parent to take the whole temporary folder with it.
    static void SetUpTestSuite() {
        modelFolder_ = test::makeTemporaryFolder("silero-shaped") / "model";
        test::writeTorchTestModel(modelFolder_, test::sileroShapedModel);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(modelFolder_.parent_path()); }

    // Flips the sign of one amplitude from sample to sample, so the RMS equals the amplitude
    // whatever the length: tone(4096, 0.5f) has an RMS of 0.5.
    static std::vector<float> tone(std::size_t count, float amplitude) {
        std::vector<float> samples(count);
        for (std::size_t index = 0; index < count; ++index) {
            samples[index] = index % 2 == 0 ? amplitude : -amplitude;
        }
        return samples;
    }

    // Shared by the whole suite, while manager_ below is built again for each test, because
    // GoogleTest makes a new fixture object per test. No detector state can pass from one test to
    // the next.
    static inline std::filesystem::path modelFolder_;
    VadManager manager_{VadConfig{}, ml::MLModel::load(modelFolder_)};
};

TEST_F(VadManagerTests, AModelGivenAtCreationIsAvailableAtOnce) {
    // The sink has to be in place before the detector is built, since the expected message is
    // logged during construction.
    const auto logs = test::RecordingLogSink::install();
    const VadManager manager(VadConfig{0.5f, true, ml::MLComputeUnits::cpuOnly},
                             ml::MLModel::load(modelFolder_));
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.currentConfig(), (VadConfig{0.5f, true, ml::MLComputeUnits::cpuOnly}));
    EXPECT_THAT(logs.sink().messages("VadManager"),
                Contains("VAD initialized with provided model"));
}

TEST_F(VadManagerTests, SpeechAndSilenceChunksAreTold) {
    const VadResult loud = manager_.processChunk(tone(4096, 0.5f));
    const VadResult quiet = manager_.processChunk(std::vector<float>(4096, 0.0f));

    EXPECT_GT(loud.probability, 0.99f);
    EXPECT_TRUE(loud.isVoiceActive);
    EXPECT_LT(quiet.probability, 0.01f);
    EXPECT_FALSE(quiet.isVoiceActive);
    EXPECT_GE(loud.processingTime, 0.0);
    // The state sizes do not depend on the verdict: 128 hidden values, 128 cell values and the 64
    // samples handed on as the next context.
    for (const VadResult& result : {loud, quiet}) {
        EXPECT_EQ(result.outputState.hiddenState.size(), 128u);
        EXPECT_EQ(result.outputState.cellState.size(), 128u);
        EXPECT_EQ(result.outputState.context.size(), 64u);
    }
}

TEST_F(VadManagerTests, NoStateMeansTheInitialState) {
    const std::vector<float> chunk = tone(4096, 0.03f);
    // Exact equality is meant here. It holds only if the detector keeps nothing from one
    // processChunk call to the next, since the same chunk runs four times on one manager.
    EXPECT_EQ(manager_.processChunk(chunk).probability,
              manager_.processChunk(chunk, VadState::initial()).probability);
    EXPECT_EQ(manager_.processChunk(chunk).outputState,
              manager_.processChunk(chunk, VadState::initial()).outputState);
}

TEST_F(VadManagerTests, TheStateAndContextGivenReachTheModel) {
    VadState state = VadState::initial();
    // Values that the initial state would not give: 41 must come back as 42 after one step, and 64
    // context samples of 0.25 must average to 0.25 in the cell state.
    state.hiddenState.assign(128, 41.0f);
    state.context.assign(64, 0.25f);

    const VadResult result = manager_.processChunk(tone(4096, 0.5f), state);

    // The model counts steps in the hidden state and averages the context
    // into the cell state.
    EXPECT_THAT(result.outputState.hiddenState, Each(FloatEq(42.0f)));
    EXPECT_THAT(result.outputState.cellState, Each(FloatEq(0.25f)));
}

TEST_F(VadManagerTests, ChunksAreBroughtToExactlyFourThousandNinetySixSamples) {
    // 5000 samples: only the first 4096 count, and the next context is
    // samples 4032-4095. Loud samples after 4096 would raise the RMS.
    std::vector<float> longChunk(5000, 0.0f);
    // A ramp gives each of the first 4096 samples its own value, so the context checks below prove
    // the position and not just the level. Divided by 1e6 it peaks at 0.004095, quiet enough to
    // stay silence.
    std::iota(longChunk.begin(), longChunk.begin() + 4096, 0.0f);
    for (float& sample : longChunk) {
        sample /= 1e6f;
    }
    // Must follow the division, or the 904 surplus samples would be scaled down too and could no
    // longer show that they had leaked into the chunk.
    std::fill(longChunk.begin() + 4096, longChunk.end(), 1.0f);
    const VadResult cut = manager_.processChunk(longChunk);
    EXPECT_LT(cut.probability, 0.01f);
    ASSERT_EQ(cut.outputState.context.size(), 64u);
    EXPECT_EQ(cut.outputState.context.front(), longChunk[4032]);
    EXPECT_EQ(cut.outputState.context.back(), longChunk[4095]);

    // An empty chunk is 4096 zeros.
    const VadResult empty = manager_.processChunk({});
    EXPECT_EQ(empty.probability, manager_.processChunk(std::vector<float>(4096, 0.0f)).probability);
    EXPECT_THAT(empty.outputState.context, Each(0.0f));

    // A short chunk is padded with copies of its last sample.
    const VadResult shortChunk = manager_.processChunk(std::vector<float>{0.0f, 0.3f});
    EXPECT_GT(shortChunk.probability, 0.99f);
    EXPECT_THAT(shortChunk.outputState.context, Each(0.3f));
}

TEST_F(VadManagerTests, AWholeSignalCarriesTheStateFromChunkToChunk) {
    // An empty signal gives no results at all, unlike an empty chunk, which is padded and run.
    EXPECT_TRUE(manager_.processAudioSamples({}).empty());

    // 4097 samples are one full chunk and a single sample more, the smallest signal that needs a
    // second, padded chunk.
    std::vector<float> samples(4097, 0.0f);
    // Fills indices 4033 to 4095, that is 63 samples, and leaves index 4032 at zero. The context
    // starts at 4032, so its mean is 7.875 / 64 = 0.123; a window shifted by one sample would give
    // another mean.
    std::fill(samples.end() - 64, samples.end() - 1, 0.125f);
    samples.back() = 0.5f;
    const std::vector<VadResult> results = manager_.processAudioSamples(samples);

    ASSERT_EQ(results.size(), 2u);
    // The model adds one to the hidden state per step, so 1 and then 2 show that the second chunk
    // received the first one's state and not the initial one.
    EXPECT_THAT(results[0].outputState.hiddenState, Each(FloatEq(1.0f)));
    EXPECT_THAT(results[1].outputState.hiddenState, Each(FloatEq(2.0f)));
    // The second chunk saw the first one's last 64 samples as its context.
    const float contextMean = (0.0f + 63 * 0.125f) / 64.0f;
    EXPECT_THAT(results[1].outputState.cellState, Each(FloatEq(contextMean)));
    // ...and was 4096 copies of the last sample.
    EXPECT_GT(results[1].probability, 0.99f);
    EXPECT_THAT(results[1].outputState.context, Each(0.5f));
    // The span overload must give the same results on the same manager, which also shows that a
    // new signal starts from the initial state: a state left over from the first run would make
    // the hidden values 3 and 4.
    const std::vector<VadResult> again = manager_.process(std::span<const float>(samples));
    ASSERT_EQ(again.size(), results.size());
    for (std::size_t index = 0; index < results.size(); ++index) {
        EXPECT_EQ(again[index].probability, results[index].probability);
        EXPECT_EQ(again[index].outputState, results[index].outputState);
    }
}

TEST_F(VadManagerTests, SamplesThatAreNoNumbersReachTheModelAsTheyAre) {
    // One chunk each of not-a-number, infinity and zeros. The zeros at the end show that the
    // detector reports silence again after such input.
    std::vector<float> samples(3 * 4096, 0.0f);
    std::fill(samples.begin(), samples.begin() + 4096, std::nanf(""));
    std::fill(samples.begin() + 4096, samples.begin() + 8192,
              std::numeric_limits<float>::infinity());

    const std::vector<VadResult> results = manager_.processAudioSamples(samples);

    ASSERT_EQ(results.size(), 3u);
    // A comparison with a value that is not a number is false, so the first chunk counts as no
    // voice although its probability is not low.
    EXPECT_TRUE(std::isnan(results[0].probability));
    EXPECT_FALSE(results[0].isVoiceActive);
    EXPECT_TRUE(results[1].isVoiceActive);
    EXPECT_FALSE(results[2].isVoiceActive);
    // The chunk that is no number neither starts nor ends speech.
    EXPECT_THAT(manager_.segmentSpeech(results, 3 * 4096, VadSegmentationConfig{}),
                ElementsAre(VadSegment{2496 / 16000.0, 3 * 4096 / 16000.0}));
}

TEST_F(VadManagerTests, FilesAndBuffersAreConvertedFirst) {
    const test::AudioFixtures& fixtures = test::AudioFixtures::shared();
    // 32000 samples are seven full chunks (28672) and 3328 samples more. The short eighth chunk is
    // padded with its last sample and must still count as voice.
    const std::vector<VadResult> fromFile = manager_.process(fixtures.stereo44k);
    // Two seconds at 16 kHz: eight chunks, the last one short.
    EXPECT_EQ(fromFile.size(), 8u);
    EXPECT_THAT(fromFile, Each(testing::Field(&VadResult::isVoiceActive, true)));

    const std::vector<float> samples = tone(10000, 0.5f);
    // The buffer already has the detector's 16 kHz and one channel, so conversion should leave the
    // samples alone and the probabilities can be compared exactly with those of the raw samples.
    const std::optional<AudioPCMBuffer> buffer = AudioPCMBuffer::fromChannels(16000, {samples});
    ASSERT_TRUE(buffer);
    const std::vector<VadResult> fromBuffer = manager_.process(*buffer);
    const std::vector<VadResult> fromSamples = manager_.process(std::span<const float>(samples));
    ASSERT_EQ(fromBuffer.size(), fromSamples.size());
    for (std::size_t index = 0; index < fromBuffer.size(); ++index) {
        EXPECT_EQ(fromBuffer[index].probability, fromSamples[index].probability);
    }
}

TEST_F(VadManagerTests, BrokenFilesGiveTheConvertersAnswer) {
    const test::AudioFixtures& fixtures = test::AudioFixtures::shared();
    // Only PlatformError is caught: the converter's error must arrive unwrapped. A VadError here
    // would leave the test as an uncaught exception and fail it.
    try {
        manager_.process(fixtures.textAsWav);
        ADD_FAILURE() << "a text file must fail";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), "FFmpeg");
    }
    // A valid file without samples is no error and gives an empty list.
    EXPECT_TRUE(manager_.process(fixtures.emptyWav).empty());
    // What a file cut short still holds (under one chunk) is processed.
    EXPECT_EQ(manager_.process(fixtures.truncatedWav).size(), 1u);
}

// Four chunks of silence, four of a 440 Hz tone and four of silence again,
// made with sox at 16 kHz.
TEST_F(VadManagerTests, ARecordingWithSpeechFromTheFifthChunk) {
    const std::filesystem::path folder = test::makeTemporaryFolder("vad-recording");
    const std::string silence = (folder / "silence.wav").string();
    const std::string tone = (folder / "tone.wav").string();
    const std::filesystem::path recording = folder / "recording.wav";
    // The suffix s makes sox count samples instead of seconds. 16384 samples are exactly four
    // chunks, so silence and tone meet on a chunk boundary and no chunk mixes the two.
    test::runTool(
        {"sox", "-r", "16000", "-c", "1", "-n", "-b", "16", silence, "trim", "0", "16384s"});
    test::runTool({"sox", "-r", "16000", "-c", "1", "-n", "-b", "16", tone, "synth", "16384s",
                   "sine", "440", "vol", "0.5"});
    // sox joins its inputs in order, and the silence file is used twice: 3 x 16384 = 49152
    // samples, or twelve chunks.
    test::runTool({"sox", silence, tone, silence, recording.string()});

    const std::vector<VadResult> results = manager_.process(recording);
    ASSERT_EQ(results.size(), 12u);
    for (std::size_t index = 0; index < results.size(); ++index) {
        EXPECT_EQ(results[index].isVoiceActive, index >= 4 && index < 8) << index;
    }

    const std::vector<float> samples = AudioConverter().resampleAudioFile(recording);
    // Must be an ASSERT: the loop below takes subspans of 4096 samples, which is undefined
    // behavior when fewer are left.
    ASSERT_EQ(samples.size(), 12u * 4096);
    VadStreamState state = VadManager::makeStreamState();
    std::vector<VadStreamEvent> events;
    for (std::size_t start = 0; start < samples.size(); start += 4096) {
        // The last two arguments ask for event times in seconds with two decimals; the sample
        // positions in the events stay exact.
        const VadStreamResult step = manager_.processStreamingChunk(
            std::span<const float>(samples).subspan(start, 4096), state, {}, true, 2);
        if (step.event) {
            events.push_back(*step.event);
        }
        // Without this the next chunk would start again from the old stream state, and neither the
        // model state nor the running sample position would move on.
        state = step.state;
    }
    // Speech starts at chunk four, 16384 - 1600 = 14784, or 0.924 s, rounded to 0.92. It ends
    // where the silence began plus the padding, 32768 + 1600 = 34368, or 2.148 s, rounded to 2.15.
    EXPECT_THAT(events, ElementsAre(VadStreamEvent{VadStreamEvent::Kind::speechStart, 14784, 0.92},
                                    VadStreamEvent{VadStreamEvent::Kind::speechEnd, 34368, 2.15}));

    // Whole-signal segmentation must give the same two positions as the streaming events above,
    // and segmentSpeechAudio must cut exactly that range, end excluded.
    const std::vector<VadSegment> segments =
        manager_.segmentSpeech(std::span<const float>(samples), VadSegmentationConfig{});
    EXPECT_THAT(segments, ElementsAre(VadSegment{14784 / 16000.0, 34368 / 16000.0}));
    const std::vector<std::vector<float>> pieces =
        manager_.segmentSpeechAudio(samples, VadSegmentationConfig{});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces.front(), std::vector<float>(samples.begin() + 14784, samples.begin() + 34368));
    std::filesystem::remove_all(folder);
}

TEST(VadManagerThreshold, AProbabilityEqualToTheThresholdIsVoice) {
    // The scripted model returns the same 0.85f literal as the threshold, so the two floats are
    // identical and the result depends on equality counting as voice.
    VadManager manager(VadConfig{0.85f, false, ml::MLComputeUnits::cpuOnly},
                       test::scriptedVadModel([](const ml::TensorViewMap&) { return 0.85f; }));
    EXPECT_TRUE(manager.processChunk({}).isVoiceActive);
    VadManager stricter(VadConfig{0.86f, false, ml::MLComputeUnits::cpuOnly},
                        test::scriptedVadModel([](const ml::TensorViewMap&) { return 0.85f; }));
    EXPECT_FALSE(stricter.processChunk({}).isVoiceActive);
}

TEST(VadManagerOutputs, OutputsAreFoundByExactNameThenByContainedName) {
    // None of the three names is an exact match. Each contains the wanted name in another letter
    // case, such as VAD_Output_Prob for vad_output, so the search must ignore case.
    VadManager manager(VadConfig{},
                       test::scriptedVadModel(
                           [](const ml::TensorViewMap&) { return 0.9f; },
                           {"VAD_Output_Prob", "model_New_Hidden_State_out", "NEW_CELL_STATE"}));
    const VadResult result = manager.processChunk({});
    EXPECT_FLOAT_EQ(result.probability, 0.9f);
    EXPECT_EQ(result.outputState.hiddenState.size(), 128u);
    EXPECT_EQ(result.outputState.cellState.size(), 128u);
}

TEST(VadManagerOutputs, AContainedNameThatIsNoArrayEndsTheCandidate) {
    const ml::MLMultiArray array({1, 1}, ml::MLMultiArrayDataType::float32);
    const ml::MLDictionaryFeatureProvider output(
        {{"a_vad_output_label", ml::MLFeatureValue(std::string("speech"))},
         {"b_vad_output", ml::MLFeatureValue(array)},
         {"new_hidden", ml::MLFeatureValue(array)}});

    // No value is found although b_vad_output holds an array: the text under a_vad_output_label
    // matches first and the search for this candidate stops there.
    EXPECT_FALSE(VadManager::featureValue(output, {"vad_output"}).has_value());
    // The next candidate is still tried.
    EXPECT_TRUE(VadManager::featureValue(output, {"vad_output", "NEW_HIDDEN"}).has_value());
    // An exact name wins over an earlier containing one.
    const ml::MLDictionaryFeatureProvider exact(
        {{"a_vad_output_label", ml::MLFeatureValue(std::string("speech"))},
         {"vad_output", ml::MLFeatureValue(array)}});
    EXPECT_TRUE(VadManager::featureValue(exact, {"vad_output"}).has_value());
}

TEST(VadManagerOutputs, AMissingOutputFailsTheChunkWithItsText) {
    struct Case {
        test::VadOutputNames names;
        std::string logged;
        std::string description;
    };
    // The expected descriptions hold the prefix twice. modelProcessingFailed puts it before its
    // argument, so a message that already has it and is wrapped once more shows both.
    const Case cases[] = {
        {{"", "new_hidden_state", "new_cell_state"},
         "No vad output found",
         "Model processing failed: Model processing failed: No VAD output"},
        {{"vad_output", "", "new_cell_state"},
         "No new hidden state output found",
         "Model processing failed: Model processing failed: No new hidden state output"},
        {{"vad_output", "new_hidden_state", ""},
         "No new cell state output found",
         "Model processing failed: Model processing failed: No new cell state output"},
    };
    for (const Case& entry : cases) {
        VadManager manager(
            VadConfig{},
            test::scriptedVadModel([](const ml::TensorViewMap&) { return 0.9f; }, entry.names));
        const auto logs = test::RecordingLogSink::install();
        const VadState state = VadState::initial();
        try {
            manager.processChunk({}, state);
            ADD_FAILURE() << entry.logged;
        } catch (const VadError& error) {
            EXPECT_EQ(error.errorCase(), VadError::Case::modelProcessingFailed);
            EXPECT_STREQ(error.what(), entry.description.c_str());
        }
        EXPECT_THAT(logs.sink().messages("VadManager"), Contains(entry.logged));
        // The caller's state is unchanged after the throw, so the same chunk can be tried again
        // with it.
        EXPECT_EQ(state, VadState::initial());
    }
}

TEST(VadManagerOutputs, AFailingModelFailsTheChunkAndLeavesTheDetectorUsable) {
    VadManager manager(VadConfig{}, test::failingVadModel("module exploded"));
    try {
        manager.processChunk({});
        FAIL() << "a failing model must fail the chunk";
    } catch (const VadError& error) {
        EXPECT_EQ(error.errorCase(), VadError::Case::modelProcessingFailed);
        EXPECT_THAT(error.what(), testing::StartsWith("Model processing failed: "));
        EXPECT_THAT(error.what(), testing::HasSubstr("module exploded"));
    }
    // 10000 samples would need three chunks, but the error leaves the call and no partial results
    // are returned. The second call also shows that the first failure did not block the detector.
    EXPECT_THROW(manager.processAudioSamples(std::vector<float>(10000, 0.1f)), VadError);
}

TEST(VadManagerOutputs, PooledInputsAreClearedBeforeEachChunk) {
    // Declared before the manager because the model's callback holds a reference to it, so it must
    // outlive the manager.
    std::vector<float> audioTails;
    VadManager manager(VadConfig{}, test::scriptedVadModel([&](const ml::TensorViewMap& inputs) {
                           const auto* audio =
                               static_cast<const float*>(inputs.at("audio_input").data);
                           // The audio input is 64 context samples followed by 4096 chunk samples,
                           // so 4159 is its last index. A value left there by the first chunk
                           // would appear as 0.7 again in the second.
                           audioTails.push_back(audio[4159]);
                           return 0.0f;
                       }));
    manager.processChunk(std::vector<float>(4096, 0.7f));
    manager.processChunk({});
    EXPECT_THAT(audioTails, ElementsAre(0.7f, 0.0f));
}

TEST(VadErrors, DescriptionsAreTheDetectorsTexts) {
    // These texts are compared in full because callers see them through what(); a changed word
    // fails here.
    EXPECT_STREQ(VadError(VadError::Case::notInitialized).what(), "VAD system not initialized");
    EXPECT_STREQ(VadError(VadError::Case::modelLoadingFailed).what(), "Failed to load VAD model");
    EXPECT_STREQ(VadError::modelProcessingFailed("x").what(), "Model processing failed: x");
}

} // namespace
} // namespace kestrune
