/*
 * Runs ParaformerManager on in-process models to check which tensors pass from the preprocessor
 * through encoder, weight predictor and decoder, and what text or error comes back. The encoder,
 * predictor and decoder share one state object with the test, which sets weights, scores or output
 * shapes there before a call and reads the recorded inputs afterwards. They look at that state
 * when they run, so a change also reaches a recognizer built earlier. Frames carry distinct
 * numbers, which makes padding, cutting and order visible in the recorded rows.
 */
#include "ASR/Shared/RecordingPreprocessor.h"
#include "Kestrune/ASR/Paraformer/ParaformerManager.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/AudioFixtures.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Width of one encoder row and of one embedding. The 512 beside it in the decoder's "enc" shape is
// a number of frames, not this width.
constexpr std::int64_t dim = 512;

// The first value of every row of a [1, rows, width] view.
std::vector<float> firstValues(const ml::TensorView& view) {
    // The cast takes the element type for granted, so the view has to hold float32.
    const auto* values = static_cast<const float*>(view.data);
    std::vector<float> result;
    for (std::int64_t row = 0; row < view.shape.at(1); ++row) {
        // Row r starts at r * width: a [1, 128, 512] view is read at 0, 512, 1024 and so on.
        result.push_back(values[row * view.shape.at(2)]);
    }
    return result;
}

std::int32_t scalar(const ml::TensorViewMap& inputs, const char* name) {
    return *static_cast<const std::int32_t*>(inputs.at(name).data);
}

// In-process encoder, CIF predictor and decoder that record what they are
// handed. The encoder copies the first value of every speech frame into
// its 512-wide output row; the predictor gives frame t the weight
// alpha(t); the decoder scores position i with logitsAt(i).
class RecordingParaformer {
public:
    // Held jointly by the test and the model closures. The fields up to `logitsShape` steer the
    // answers; those after it record inputs and keep growing from run to run until a test clears
    // them.
    struct Shared {
        // Weight 1 lets a frame fire a token of its own, so by default there are as many tokens as
        // frames, up to the decoder's 128.
        std::function<float(std::int64_t)> alpha = [](std::int64_t) {
            return 1.0F;
        };
        // Eight equal scores are a tie, which goes to id 0, the blank in the fixture's vocabulary,
        // so the default answers add no text.
        std::function<std::vector<float>(std::int64_t)> logitsAt = [](std::int64_t) {
            return std::vector<float>(8, 0.0F);
        };
        // Encoder output rows beyond this many are left out.
        std::int64_t encOutFrames = 4000;
        // Empty means the shape that fits the input. A shape set here, or in `logitsShape`,
        // replaces it, and the values are cut or filled with zeros to match.
        std::vector<std::int64_t> alphasShape;
        std::vector<std::int64_t> logitsShape;
        // Frame counts of the "speech" tensors with their padding, while `speechLengths` has the
        // counts handed over beside them.
        std::vector<std::int64_t> buckets;
        std::vector<std::int32_t> speechLengths;
        std::vector<std::vector<std::int64_t>> cifInputShapes;
        std::vector<std::vector<float>> cifInputRows;
        // `enc` and `ac` keep one value per row, padding rows included; `elen` and `tn` say how
        // many of those rows count.
        struct DecoderCall {
            std::vector<float> enc;
            std::int32_t elen = 0;
            std::vector<float> ac;
            std::int32_t tn = 0;
        };
        std::vector<DecoderCall> decoderCalls;
    };

    RecordingParaformer() : shared_(std::make_shared<Shared>()) {}

    // Only the pointer is const here, so the test may change the state through this reference.
    Shared& state() const { return *shared_; }

    ml::MLModel encoder(const std::string& outputName = "enc_out") const {
        // The closure gets its own pointer to the state, which therefore lives as long as the
        // model, even past this object.
        auto shared = shared_;
        ml::MLFeatureDescription speech{"speech", ml::MLMultiArrayDataType::float32, {1, 128, 560}};
        // Bounds per dimension: a batch of one, 1 to 4000 frames, exactly 560 values a frame.
        // Inputs of 128, 256 and 512 frames all fit, although the shape above names 128.
        speech.shapeRange = {{1, 1}, {1, 4000}, {560, 560}};
        return test::scriptedModel(
            "ParaformerEncoder.mlmodelc",
            {{speech, test::feature("speech_lengths", ml::MLMultiArrayDataType::int32, {1})},
             {test::feature(outputName, ml::MLMultiArrayDataType::float32, {1, 1, dim})},
             {}},
            std::make_shared<test::ScriptedTorchModel>(
                [shared, outputName](const ml::TensorViewMap& inputs) {
                    const std::vector<float> frames = firstValues(inputs.at("speech"));
                    shared->buckets.push_back(static_cast<std::int64_t>(frames.size()));
                    shared->speechLengths.push_back(scalar(inputs, "speech_lengths"));
                    // The default limit of 4000 gives a row for every frame of a bucket; a limit
                    // of 5 yields an output of shape [1, 5, 512].
                    const std::int64_t count =
                        std::min(static_cast<std::int64_t>(frames.size()), shared->encOutFrames);
                    std::vector<float> rows;
                    for (std::int64_t t = 0; t < count; ++t) {
                        rows.insert(rows.end(), dim, frames[static_cast<std::size_t>(t)]);
                    }
                    ml::TensorBufferMap result;
                    result.emplace(outputName, test::buffer<float>({1, count, dim}, rows));
                    return result;
                }));
    }

    ml::MLModel cifAlphas(const std::string& outputName = "alphas") const {
        auto shared = shared_;
        ml::MLFeatureDescription encOut{"enc_out", ml::MLMultiArrayDataType::float32, {1, 1, dim}};
        encOut.shapeRange = {{1, 1}, {1, 4000}, {dim, dim}};
        return test::scriptedModel(
            "ParaformerCifAlphas.mlmodelc",
            {{encOut}, {test::feature(outputName, ml::MLMultiArrayDataType::float32, {1, 1})}, {}},
            std::make_shared<test::ScriptedTorchModel>(
                [shared, outputName](const ml::TensorViewMap& inputs) {
                    const ml::TensorView& view = inputs.at("enc_out");
                    shared->cifInputShapes.push_back(view.shape);
                    shared->cifInputRows.push_back(firstValues(view));
                    const std::int64_t frames = view.shape.at(1);
                    std::vector<float> alphas;
                    // Padding frames get a weight too: 100 frames in a bucket of 128 come back
                    // with 128 weights, and the recognizer has to leave the last 28 out of the
                    // firing.
                    for (std::int64_t t = 0; t < frames; ++t) {
                        alphas.push_back(shared->alpha(t));
                    }
                    const std::vector<std::int64_t> shape =
                        shared->alphasShape.empty() ? std::vector<std::int64_t>{1, frames}
                                                    : shared->alphasShape;
                    // Keeps the number of values in step with the shape: [1, 9] takes the first 9
                    // weights, and a larger shape would add zeros.
                    alphas.resize(static_cast<std::size_t>(ml::elementCount(shape)));
                    ml::TensorBufferMap result;
                    result.emplace(outputName, test::buffer<float>(shape, alphas));
                    return result;
                }));
    }

    ml::MLModel decoder(const std::string& outputName = "logits") const {
        auto shared = shared_;
        const auto float32 = ml::MLMultiArrayDataType::float32;
        const auto int32 = ml::MLMultiArrayDataType::int32;
        return test::scriptedModel(
            "ParaformerDecoder.mlmodelc",
            {{test::feature("enc", float32, {1, 512, dim}), test::feature("elen", int32, {1}),
              test::feature("ac", float32, {1, 128, dim}), test::feature("tn", int32, {1})},
             {test::feature(outputName, float32, {1, 128, 8})},
             {}},
            std::make_shared<test::ScriptedTorchModel>(
                [shared, outputName](const ml::TensorViewMap& inputs) {
                    shared->decoderCalls.push_back(
                        {firstValues(inputs.at("enc")), scalar(inputs, "elen"),
                         firstValues(inputs.at("ac")), scalar(inputs, "tn")});
                    std::vector<float> logits;
                    std::int64_t width = 0;
                    // All 128 positions are answered whatever "tn" says, so the recognizer itself
                    // must stop reading at its token count.
                    for (std::int64_t position = 0; position < 128; ++position) {
                        const std::vector<float> row = shared->logitsAt(position);
                        // The width comes from the last row, so `logitsAt` must return rows of one
                        // length. Five scores per position give [1, 128, 5], even though the
                        // description lists 8.
                        width = static_cast<std::int64_t>(row.size());
                        logits.insert(logits.end(), row.begin(), row.end());
                    }
                    const std::vector<std::int64_t> shape =
                        shared->logitsShape.empty() ? std::vector<std::int64_t>{1, 128, width}
                                                    : shared->logitsShape;
                    // For [128, 8] all 1024 values stay and only the rank differs.
                    logits.resize(static_cast<std::size_t>(ml::elementCount(shape)));
                    ml::TensorBufferMap result;
                    result.emplace(outputName, test::buffer<float>(shape, logits));
                    return result;
                }));
    }

private:
    std::shared_ptr<Shared> shared_;
};

// Scores with one winner per position.
std::function<std::vector<float>(std::int64_t)> winners(std::vector<std::int64_t> ids) {
    // Past the end of `ids` the row stays all zeros, a tie that picks id 0. The ids index the row
    // unchecked, so they must lie in 0 to 7.
    return [ids = std::move(ids)](std::int64_t position) {
        std::vector<float> row(8, 0.0F);
        if (position < static_cast<std::int64_t>(ids.size())) {
            row[static_cast<std::size_t>(ids[static_cast<std::size_t>(position)])] = 5.0F;
        }
        return row;
    };
}

class ParaformerManagerTests : public testing::Test {
protected:
    // Builds new models over the fixture's state on each call, so what any recognizer made here is
    // handed can be read from `preprocessor_` and `models_`.
    ParaformerManager manager() const {
        return ParaformerManager({preprocessor_.model(), models_.encoder(), models_.cifAlphas(),
                                  models_.decoder(), vocabulary_});
    }

    static std::string transcribe(ParaformerManager& recognizer) {
        // The audio must not be empty, or no model would run. Its length does not set the number
        // of frames, which comes from the preprocessor's state: the same 160 samples serve for 2
        // and for 600 frames.
        const std::vector<float> audio(160, 0.1F);
        return recognizer.transcribe(std::span<const float>(audio));
    }

    std::vector<std::string> warnings(const test::RecordingLogSink& sink) const {
        std::vector<std::string> result;
        for (const test::RecordedLogEntry& record : sink.entries()) {
            // Filtering by category and level keeps log lines from elsewhere out of the exact
            // comparison.
            if (record.category == "ParaformerManager" && record.level == LogLevel::warning) {
                result.push_back(record.message);
            }
        }
        return result;
    }

    test::RecordingPreprocessor preprocessor_;
    RecordingParaformer models_;
    // Ids 0 to 2 are special tokens that must not reach the text, and U+2581 marks a word start.
    // Ids 6 and 7 have no entry, so a row of eight scores can also pick an unknown id.
    ParakeetVocabulary vocabulary_{{0, "<blank>"},      {1, "<s>"},    {2, "</s>"},
                                   {3, "\u2581\u4f60"}, {4, "\u597d"}, {5, "\u2581"}};
};

TEST_F(ParaformerManagerTests, TheModelsGetTheScaledWaveformPaddedFramesAndEmbeddings) {
    preprocessor_.state().frames = 100;
    ParaformerManager recognizer = manager();
    // These samples are exact in binary, so the scaled values can be compared exactly: 0.5 * 32768
    // = 16384, -0.25 * 32768 = -8192, and 1/32768 becomes 1.
    const std::vector<float> audio{0.5F, -0.25F, 1.0F / 32768.0F};

    recognizer.transcribe(std::span<const float>(audio));

    ASSERT_EQ(preprocessor_.waveforms().size(), 1u);
    EXPECT_THAT(preprocessor_.waveforms()[0], ElementsAre(16384.0F, -8192.0F, 1.0F));
    const RecordingParaformer::Shared& state = models_.state();
    // 100 frames are padded to a bucket of 128, while the length passed along stays 100.
    EXPECT_THAT(state.buckets, ElementsAre(128));
    EXPECT_THAT(state.speechLengths, ElementsAre(100));
    // The predictor sees the whole bucket, padding included.
    ASSERT_EQ(state.cifInputShapes.size(), 1u);
    EXPECT_EQ(state.cifInputShapes[0], (std::vector<std::int64_t>{1, 128, dim}));
    // Frame t carries t + 1, so index 99 is the last real frame and index 100 the first row of
    // padding.
    EXPECT_EQ(state.cifInputRows[0][99], 100.0F);
    EXPECT_EQ(state.cifInputRows[0][100], 0.0F);
    // Weight 1 per frame fires every frame as its own embedding.
    ASSERT_EQ(state.decoderCalls.size(), 1u);
    const RecordingParaformer::Shared::DecoderCall& call = state.decoderCalls[0];
    EXPECT_EQ(call.elen, 100);
    EXPECT_EQ(call.tn, 100);
    // The decoder takes a fixed 512 rows, more than the 128 the encoder returned, so the rest must
    // be filled with zeros.
    for (std::int64_t t = 0; t < 512; ++t) {
        EXPECT_EQ(call.enc[t], t < 100 ? static_cast<float>(t + 1) : 0.0F) << t;
    }
    for (std::int64_t i = 0; i < 128; ++i) {
        EXPECT_EQ(call.ac[i], i < 100 ? static_cast<float>(i + 1) : 0.0F) << i;
    }
}

TEST_F(ParaformerManagerTests, LongAudioIsCutTo512FramesAnd128Tokens) {
    struct Case {
        std::int64_t frames;
        std::int64_t bucket;
        std::int32_t used;
        std::vector<std::string> warnings;
    };
    // 129 is the first length too long for the 128 bucket and goes to 256; 512 fills the largest
    // bucket and must not warn; 600 is cut and warns.
    for (const Case& entry : {
             Case{129, 256, 129, {}},
             Case{512, 512, 512, {}},
             Case{600, 512, 512, {"audio too long (600 frames); truncating to 512"}},
         }) {
        preprocessor_.state().frames = entry.frames;
        // The state outlives one pass of the loop, so the previous case's records are dropped;
        // otherwise the checks for a single entry would fail.
        models_.state().buckets.clear();
        models_.state().decoderCalls.clear();
        ParaformerManager recognizer = manager();
        const auto logs = test::RecordingLogSink::install();

        transcribe(recognizer);

        EXPECT_THAT(models_.state().buckets, ElementsAre(entry.bucket)) << entry.frames;
        ASSERT_EQ(models_.state().decoderCalls.size(), 1u);
        const RecordingParaformer::Shared::DecoderCall& call = models_.state().decoderCalls[0];
        EXPECT_EQ(call.elen, entry.used) << entry.frames;
        // Weight 1 per frame fires at least 129 tokens in these cases. The count is capped at 128,
        // and the 129 and 512 cases show that this cut logs no warning.
        EXPECT_EQ(call.tn, 128) << entry.frames;
        // The last embedding is that of the 128th frame, so the first tokens are kept and the
        // later ones dropped.
        EXPECT_EQ(call.ac[127], 128.0F) << entry.frames;
        // With 512 frames the last row is a real one; with 129 it is padding.
        EXPECT_EQ(call.enc[511], entry.used == 512 ? 512.0F : 0.0F) << entry.frames;
        EXPECT_EQ(warnings(logs.sink()), entry.warnings) << entry.frames;
    }
}

TEST_F(ParaformerManagerTests, NoFiredTokenGivesNoTextAndNoDecoderRun) {
    preprocessor_.state().frames = 2;
    // The weights add up to 0.5, and the closing step's 0.45 brings them to 0.95, just short of
    // the 1 a token needs.
    models_.state().alpha = [](std::int64_t t) {
        return t == 0 ? 0.3F : 0.2F;
    };
    ParaformerManager recognizer = manager();

    EXPECT_EQ(transcribe(recognizer), "");

    EXPECT_THAT(models_.state().decoderCalls, IsEmpty());
}

TEST_F(ParaformerManagerTests, TheBestTokenOfEachPositionMakesTheText) {
    const float negativeInfinity = -std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        std::function<std::vector<float>(std::int64_t)> logitsAt;
        std::string text;
    };
    // In the first case ids 1, 0 and 2 are special and 7 is unknown, which leaves 3, 4 and 5.
    // Their pieces join to a text with a space at both ends, and the expected result has these
    // trimmed.
    const std::vector<Case> cases{
        {"special and unknown ids are skipped, word marks become spaces",
         winners({1, 3, 0, 4, 2, 7, 5}), "\u4f60\u597d"},
        {"the lowest id wins a tie",
         [](std::int64_t position) {
             // Id 5 ties with 4 at even positions and with 3 at odd ones. The lower id wins, so
             // the seven positions read 4, 3, 4, 3, 4, 3, 4.
             std::vector<float> row(8, 0.0F);
             row[position % 2 == 0 ? 4 : 3] = 2.0F;
             row[5] = 2.0F;
             return row;
         },
         "\u597d \u4f60\u597d \u4f60\u597d \u4f60\u597d"},
        {"positions without a number give the blank",
         [&](std::int64_t position) {
             // Position 0 offers only NaN and negative infinity, so it falls back to the blank and
             // adds nothing; the other six pick id 4, hence six characters.
             return position == 0 ? std::vector<float>{negativeInfinity, nan, negativeInfinity, nan,
                                                       negativeInfinity}
                                  : std::vector<float>{0.0F, 0.0F, 0.0F, 0.0F, 9.0F};
         },
         "\u597d\u597d\u597d\u597d\u597d\u597d"},
    };
    for (const Case& entry : cases) {
        // Seven frames fire seven tokens, so exactly positions 0 to 6 are read.
        preprocessor_.state().frames = 7;
        models_.state().logitsAt = entry.logitsAt;
        ParaformerManager recognizer = manager();
        EXPECT_EQ(transcribe(recognizer), entry.text) << entry.name;
    }
}

TEST_F(ParaformerManagerTests, EmptyAudioRunsNoModel) {
    ParaformerManager recognizer = manager();

    EXPECT_EQ(recognizer.transcribe(std::span<const float>()), "");

    // The check for empty audio has to come before the first model, so not even the preprocessor
    // may have seen a waveform.
    EXPECT_THAT(preprocessor_.waveforms(), IsEmpty());
    EXPECT_THAT(models_.state().buckets, IsEmpty());
}

TEST_F(ParaformerManagerTests, MissingOrShortOutputsAreProcessingFailures) {
    // Output names the scripted models answer with. Changing one hides that output from the
    // recognizer, which looks it up by its usual name.
    struct Names {
        std::string features = "features";
        std::string encOut = "enc_out";
        std::string alphas = "alphas";
        std::string logits = "logits";
    };
    struct Case {
        std::string name;
        Names names;
        std::function<void(test::RecordingPreprocessor::Shared&, RecordingParaformer::Shared&)>
            change;
        std::string message;
    };
    const auto none = [](auto&, auto&) {
    };
    // The cases change one thing each, so the message must name the stage concerned. No case sets
    // a frame count; the 10 in the messages is the preprocessor's default, and at weight 1 it is
    // the token count as well.
    const std::vector<Case> cases{
        {"no features",
         {.features = "mel"},
         none,
         "Paraformer preprocessor produced no `features`"},
        {"no encoder output",
         {.encOut = "hidden"},
         none,
         "Paraformer encoder produced no `enc_out`"},
        {"no weights", {.alphas = "weights"}, none, "Paraformer CifAlphas produced no `alphas`"},
        {"no logits", {.logits = "scores"}, none, "Paraformer decoder produced no `logits`"},
        {"features of another width",
         {},
         [](auto& preprocessor, auto&) { preprocessor.width = 80; },
         "Paraformer preprocessor produced `features` of shape [1, 10, 80], expected [1, T, "
         "560]"},
        {"fewer encoder rows than frames",
         {},
         [](auto&, auto& models) { models.encOutFrames = 5; },
         "Paraformer encoder produced `enc_out` of shape [1, 5, 512], fewer than 10 frames of "
         "512"},
        {"fewer weights than frames",
         {},
         [](auto&, auto& models) {
             models.alphasShape = {1, 9};
         },
         "Paraformer CifAlphas produced `alphas` of shape [1, 9], fewer than 10 weights"},
        {"logits of rank 2",
         {},
         [](auto&, auto& models) {
             models.logitsShape = {128, 8};
         },
         "Paraformer decoder produced `logits` of shape [128, 8], expected [1, 10, V]"},
    };
    for (const Case& entry : cases) {
        // Local models with a state of their own, instead of the fixture's, keep one case's change
        // from leaking into the next.
        test::RecordingPreprocessor preprocessor;
        RecordingParaformer models;
        preprocessor.state().outputName = entry.names.features;
        entry.change(preprocessor.state(), models.state());
        // The vocabulary can stay empty because these cases throw before any token is turned into
        // text.
        ParaformerManager recognizer({preprocessor.model(),
                                      models.encoder(entry.names.encOut),
                                      models.cifAlphas(entry.names.alphas),
                                      models.decoder(entry.names.logits),
                                      {}});
        try {
            transcribe(recognizer);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << entry.name << ": no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed) << entry.name;
            EXPECT_EQ(error.message(), entry.message) << entry.name;
        }
    }
}

TEST_F(ParaformerManagerTests, FilesAreConvertedTo16kHzMono) {
    // One frame means one token, so only position 0 is read, where id 4 wins.
    preprocessor_.state().frames = 1;
    models_.state().logitsAt = winners({4});
    ParaformerManager recognizer = manager();

    // Two seconds of 44.1 kHz stereo, made by sox.
    EXPECT_EQ(recognizer.transcribe(test::AudioFixtures::shared().stereo44k), "\u597d");

    ASSERT_EQ(preprocessor_.waveforms().size(), 1u);
    // 2 s * 16000 = 32000 samples. The tolerance of 16 samples, or 1 ms, allows for a resampler
    // that ends slightly early or late.
    EXPECT_NEAR(static_cast<double>(preprocessor_.waveforms()[0].size()), 32000.0, 16.0);
}

TEST_F(ParaformerManagerTests, AnUnreadableFileGivesTheConvertersError) {
    ParaformerManager recognizer = manager();

    // A failed conversion comes out as PlatformError, not as the ASRError used for bad model
    // outputs, and it happens before the preprocessor runs.
    EXPECT_THROW(recognizer.transcribe(test::AudioFixtures::shared().textAsWav), PlatformError);
    EXPECT_THAT(preprocessor_.waveforms(), IsEmpty());
}

} // namespace
} // namespace kestrune
