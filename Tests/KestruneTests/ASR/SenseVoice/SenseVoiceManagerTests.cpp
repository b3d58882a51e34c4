/*
 * Checks the path from waveform to text: samples are scaled, turned into features, padded to a
 * bucket, encoded, and decoded greedily with repeats collapsed and tags removed. A recording
 * preprocessor and encoder stand at the two model boundaries, so the tests see what the manager
 * passes in and script what comes back. Frame count and token ids are set in their shared state
 * and do not depend on the audio. The remaining tests cover empty audio, bad model outputs and
 * file conversion.
 */
#include "ASR/Shared/RecordingPreprocessor.h"
#include "Kestrune/ASR/SenseVoice/SenseVoiceManager.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// An in-process encoder that records what it is handed and answers with
// logits whose arg-max at frame t is ids[t].
class RecordingEncoder {
public:
    // What the encoder received in one run. Keeping just the first value of each frame is enough
    // to tell real frames from padding.
    struct Call {
        std::int64_t bucket = 0;
        // The first value of every frame of "speech".
        std::vector<float> frameValues;
        std::int32_t speechLength = 0;
        std::int32_t language = 0;
        std::int32_t textNorm = 0;
    };
    // `ids` sets both the number of logit frames and the winner of each, whatever the input
    // length. Every id must be below vocabularySize, or its peak would land outside its row. An
    // empty logitsShape stands for the regular {1, frames, vocabularySize}.
    struct Shared {
        std::vector<std::int64_t> ids;
        std::int64_t vocabularySize = 16;
        std::vector<std::int64_t> logitsShape;
        std::vector<Call> calls;
    };

    RecordingEncoder() : shared_(std::make_shared<Shared>()) {}

    // Gives mutable access even through a const encoder. Models already built share this state, so
    // a change made after the recognizer exists still reaches them.
    Shared& state() const { return *shared_; }

    ml::MLModel model(const std::string& outputName = "ctc_logits") const {
        auto shared = shared_;
        ml::MLFeatureDescription speech{"speech", ml::MLMultiArrayDataType::float32, {1, 128, 560}};
        // Allows 1 to 4000 frames, so the length that arrives is the manager's own choice of
        // bucket and not forced by the model description.
        speech.shapeRange = {{1, 1}, {1, 4000}, {560, 560}};
        const auto int32 = ml::MLMultiArrayDataType::int32;
        return scriptedModel(
            "SenseVoiceSmall.mlmodelc",
            {{speech, test::feature("speech_lengths", int32, {1}),
              test::feature("language", int32, {1}), test::feature("textnorm", int32, {1})},
             {test::feature(outputName, ml::MLMultiArrayDataType::float32, {1, 1, 1})},
             {}},
            std::make_shared<test::ScriptedTorchModel>(
                [shared, outputName](const ml::TensorViewMap& inputs) {
                    const ml::TensorView& view = inputs.at("speech");
                    const auto* values = static_cast<const float*>(view.data);
                    Call call;
                    call.bucket = view.shape.at(1);
                    for (std::int64_t t = 0; t < call.bucket; ++t) {
                        // A frame is 560 floats wide and the data is read as contiguous, so t *
                        // 560 is the start of frame t.
                        call.frameValues.push_back(values[t * 560]);
                    }
                    const auto scalar = [&](const char* name) {
                        return *static_cast<const std::int32_t*>(inputs.at(name).data);
                    };
                    call.speechLength = scalar("speech_lengths");
                    call.language = scalar("language");
                    call.textNorm = scalar("textnorm");
                    shared->calls.push_back(std::move(call));
                    const auto frames = static_cast<std::int64_t>(shared->ids.size());
                    const std::int64_t width = shared->vocabularySize;
                    // All scores start at -1 and one per frame is raised to 1, which leaves no
                    // ties for the arg-max.
                    std::vector<float> logits(static_cast<std::size_t>(frames * width), -1.0F);
                    for (std::int64_t t = 0; t < frames; ++t) {
                        logits[static_cast<std::size_t>(t * width + shared->ids[t])] = 1.0F;
                    }
                    // A replacement shape has to describe the same number of values as the logits,
                    // frames * width.
                    std::vector<std::int64_t> shape =
                        shared->logitsShape.empty() ? std::vector<std::int64_t>{1, frames, width}
                                                    : shared->logitsShape;
                    ml::TensorBufferMap result;
                    result.emplace(outputName, test::buffer<float>(shape, logits));
                    return result;
                }));
    }

private:
    std::shared_ptr<Shared> shared_;
};

class SenseVoiceManagerTests : public testing::Test {
protected:
    // Builds a recognizer on the fixture's recorders, so recognizers made in one test add to the
    // same call lists. A different logitsName makes the encoder answer under a name the manager
    // does not look for.
    SenseVoiceManager manager(std::int32_t language = 0, std::int32_t textNorm = 15,
                              const std::string& logitsName = "ctc_logits") const {
        return SenseVoiceManager({preprocessor_.model(), encoder_.model(logitsName), vocabulary_},
                                 language, textNorm);
    }

    std::string transcribe(SenseVoiceManager& recognizer) const {
        // The content does not matter, since the preprocessor reports the frame count set in its
        // state. It only must not be empty, because empty audio runs no model.
        const std::vector<float> audio(160, 0.1F);
        return recognizer.transcribe(std::span<const float>(audio));
    }

    test::RecordingPreprocessor preprocessor_;
    RecordingEncoder encoder_;
    // Id 0 is the blank and has no piece. Ids 1 to 4 are tags that must not reach the text, and 8
    // and 9 start with the word marker that becomes a space.
    ParakeetVocabulary vocabulary_{{1, "<|zh|>"},      {2, "<|NEUTRAL|>"}, {3, "<|Speech|>"},
                                   {4, "<|withitn|>"}, {5, "x"},           {7, "y"},
                                   {8, "\u2581hello"}, {9, "\u2581world"}};
};

// Equality with tolerance is not needed: every value below is exact in
// 32-bit floats.
TEST_F(SenseVoiceManagerTests, TheWaveformIsScaledAndTheFramesPaddedToTheirBucket) {
    preprocessor_.state().frames = 129;
    SenseVoiceManager recognizer = manager(3, 14);
    const std::vector<float> audio{0.5F, -0.25F, 1.0F / 32768.0F, 0.0F};

    recognizer.transcribe(std::span<const float>(audio));

    ASSERT_EQ(preprocessor_.waveforms().size(), 1u);
    // The factor is 32768, which maps floats to the 16-bit range: 0.5 becomes 16384 and 1 / 32768
    // becomes 1.
    EXPECT_THAT(preprocessor_.waveforms()[0], ElementsAre(16384.0F, -8192.0F, 1.0F, 0.0F));
    ASSERT_EQ(encoder_.state().calls.size(), 1u);
    const RecordingEncoder::Call& call = encoder_.state().calls[0];
    // The 129 frames are padded to 256, while speechLength keeps the real count so that the
    // padding can be told apart.
    EXPECT_EQ(call.bucket, 256);
    EXPECT_EQ(call.speechLength, 129);
    EXPECT_EQ(call.language, 3);
    EXPECT_EQ(call.textNorm, 14);
    for (std::int64_t t = 0; t < 256; ++t) {
        // Real frames start with t + 1, which is never 0, so a zero can only be padding.
        EXPECT_EQ(call.frameValues[t], t < 129 ? static_cast<float>(t + 1) : 0.0F) << t;
    }
}

TEST_F(SenseVoiceManagerTests, AudioBeyond1800FramesIsCutWithAWarning) {
    struct Case {
        std::int64_t frames;
        std::int32_t used;
        std::vector<std::string> warnings;
    };
    for (const Case& entry : {
             // 1800 is the last length that fits, so it must pass without a warning.
             Case{1800, 1800, {}},
             Case{1801, 1800, {"Audio exceeds max length; truncating 1801 \u2192 1800 frames"}},
         }) {
        preprocessor_.state().frames = entry.frames;
        // Both rounds share the fixture's encoder; without this the second round would find two
        // calls.
        encoder_.state().calls.clear();
        SenseVoiceManager recognizer = manager();
        const auto logs = test::RecordingLogSink::install();

        transcribe(recognizer);

        ASSERT_EQ(encoder_.state().calls.size(), 1u);
        const RecordingEncoder::Call& call = encoder_.state().calls[0];
        EXPECT_EQ(call.bucket, 1800) << entry.frames;
        EXPECT_EQ(call.speechLength, entry.used) << entry.frames;
        // The last value is 1800 in both rounds: with 1801 frames it is the end that is cut, not
        // the beginning.
        EXPECT_EQ(call.frameValues.back(), 1800.0F) << entry.frames;
        std::vector<std::string> warnings;
        for (const test::RecordedLogEntry& record : logs.sink().entries()) {
            // Filtering by category and level keeps unrelated log lines from failing the
            // comparison.
            if (record.category == "SenseVoiceManager" && record.level == LogLevel::warning) {
                warnings.push_back(record.message);
            }
        }
        EXPECT_EQ(warnings, entry.warnings) << entry.frames;
    }
}

TEST_F(SenseVoiceManagerTests, GreedyCtcCollapsesRepeatsOverTheValidFrames) {
    struct Case {
        std::string name;
        std::int64_t frames;
        std::vector<std::int64_t> ids;
        std::string text;
    };
    // T is the frame count given to the encoder, and decoding reads at most T + 4 logit frames. In
    // the second case T = 2, so six frames are read: the 5 at index 4 counts and the two 7s do
    // not. In the first case 5, 5 collapses to one x, the blank allows another, and 7, 7 gives one
    // y.
    const std::vector<Case> cases{
        {"a blank separates equal ids", 10, {0, 5, 5, 0, 5, 7, 7}, "xxy"},
        {"frames beyond T + 4 are not read", 2, {0, 0, 0, 0, 5, 0, 7, 7}, "x"},
        {"fewer frames than T + 4 are all read", 100, {7, 5}, "yx"},
        {"leading tags go without a space", 10, {1, 2, 3, 4, 8, 9}, "hello world"},
        {"tags inside the text go too", 10, {8, 1, 9, 2}, "hello world"},
        {"only blanks", 10, {0, 0, 0}, ""},
    };
    for (const Case& entry : cases) {
        preprocessor_.state().frames = entry.frames;
        encoder_.state().ids = entry.ids;
        SenseVoiceManager recognizer = manager();
        EXPECT_EQ(transcribe(recognizer), entry.text) << entry.name;
    }
}

TEST_F(SenseVoiceManagerTests, EmptyAudioRunsNoModel) {
    SenseVoiceManager recognizer = manager();

    EXPECT_EQ(recognizer.transcribe(std::span<const float>()), "");

    // The empty result has to come from an early return, not from models run on nothing.
    EXPECT_THAT(preprocessor_.waveforms(), IsEmpty());
    EXPECT_THAT(encoder_.state().calls, IsEmpty());
}

TEST_F(SenseVoiceManagerTests, MissingOrMisshapenOutputsAreProcessingFailures) {
    struct Case {
        std::string name;
        // Receives both states, so a case can alter the preprocessor, the encoder or neither.
        std::function<void(test::RecordingPreprocessor::Shared&, RecordingEncoder::Shared&)> change;
        std::string logitsName;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no features", [](auto& preprocessor, auto&) { preprocessor.outputName = "mel"; },
         "ctc_logits", "SenseVoice preprocessor produced no `features`"},
        {"features of another width", [](auto& preprocessor, auto&) { preprocessor.width = 80; },
         "ctc_logits",
         "SenseVoice preprocessor produced `features` of shape [1, 10, 80], expected [1, T, "
         "560]"},
        {"no logits", [](auto&, auto&) {}, "logits", "SenseVoice encoder produced no `ctc_logits`"},
        {"logits of rank 2",
         [](auto&, auto& encoder) {
             // Two ids of 16 scores make 32 values, which fit the shape {2, 16}. The missing batch
             // dimension is then the only thing wrong.
             encoder.ids = {5, 7};
             encoder.logitsShape = {2, 16};
         },
         "ctc_logits",
         "SenseVoice encoder produced `ctc_logits` of shape [2, 16], expected [1, F, V]"},
    };
    for (const Case& entry : cases) {
        // New recorders for each case, so that a renamed output or changed width does not carry
        // over to the next.
        test::RecordingPreprocessor preprocessor;
        RecordingEncoder encoder;
        entry.change(preprocessor.state(), encoder.state());
        // The vocabulary can be empty because these runs fail before any id is turned into text.
        SenseVoiceManager recognizer({preprocessor.model(), encoder.model(entry.logitsName), {}}, 0,
                                     15);
        // Caught by hand because both the error case and the message are compared. The shape in
        // the message must be the one received, which lets a reader see what the model returned.
        try {
            transcribe(recognizer);
            ADD_FAILURE() << entry.name << ": no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed) << entry.name;
            EXPECT_EQ(error.message(), entry.message) << entry.name;
        }
    }
}

TEST_F(SenseVoiceManagerTests, FilesAreConvertedTo16kHzMono) {
    // A single non-blank frame is enough to show that the file went through the whole path.
    encoder_.state().ids = {5};
    SenseVoiceManager recognizer = manager();

    // Two seconds of 44.1 kHz stereo, made by sox.
    EXPECT_EQ(recognizer.transcribe(test::AudioFixtures::shared().stereo44k), "x");

    ASSERT_EQ(preprocessor_.waveforms().size(), 1u);
    // Two seconds at 16 kHz are 32000 samples, and one channel is left of the two. The tolerance
    // of 16 samples, 1 ms, leaves room for the resampler's edges.
    EXPECT_NEAR(static_cast<double>(preprocessor_.waveforms()[0].size()), 32000.0, 16.0);
}

TEST_F(SenseVoiceManagerTests, AnUnreadableFileGivesTheConvertersError) {
    SenseVoiceManager recognizer = manager();

    // The converter's error arrives unchanged and is not wrapped in an ASRError. Conversion comes
    // first, so no model has run by then.
    EXPECT_THROW(recognizer.transcribe(test::AudioFixtures::shared().textAsWav), PlatformError);
    EXPECT_THAT(preprocessor_.waveforms(), IsEmpty());
}

} // namespace
} // namespace kestrune
