/*
 * Drives the whole diarizer with a small TorchScript model written to disk, which tells two
 * speakers apart by pitch: 220 Hz tones go to slot 0 and 1320 Hz tones to slot 1. Audio passes
 * through resampling, mel features and chunked model steps into the timeline, so the tests can
 * predict frame counts, FIFO lengths and log texts. With the fast preset a step has 6 core frames
 * and 7 of right context, each 0.08 s long; the 6 become final and the 7 stay tentative until a
 * later step or finalizeSession.
 */
#include "Kestrune/Diarizer/DiarizationDER.h"
#include "Kestrune/Diarizer/Sortformer/SortformerDiarizer.h"
#include "Kestrune/Diarizer/Sortformer/SortformerError.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TestModels/TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace kestrune {
namespace {
namespace sortformerDiarizerTests {

using test::TestFeatureType;

// A combined model with the real feature names for the fast preset. Each
// 8-frame group of the chunk yields two energies, the loudest low band
// (under ~700 Hz) and the loudest high band (~900 Hz to ~3 kHz), written as
// the first two values of the group's pre-encoder embedding. Slot 0 speaks
// when the low energy clearly wins, slot 1 when the high one does; the
// cache and FIFO predictions are recomputed from their embeddings the same
// way. With `failWithFifo` the model fails as soon as the FIFO holds frames.
test::TestModel toneModel(bool failWithFifo) {
    // A slot's probability in the script is the product of two steep gates: its energy must exceed
    // the other band's by more than 4 and lie above -8. With low at 2 and high at -6, the first
    // gate is sigmoid(16), near 1, for slot 0 and sigmoid(-48), near 0, for slot 1. Energies well
    // below -8 close the second gate for both.
    std::string source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    f = int(inputs["fifo_lengths"][0])
)";
    if (failWithFifo) {
        // The first step sees an empty FIFO and passes; it leaves 6 frames there, so the second
        // step trips the assertion. The four leading spaces place the line in the body of forward.
        source += "    assert f == 0, \"model step failed\"\n";
    }
    // The 112 mel frames form 14 groups of 8, and adding 7 before dividing rounds a partial group
    // up: 107 frames give 14 groups, 104 give 13. Groups past that count are zeroed, and two equal
    // energies of 0 make neither slot speak. Predictions follow the order cache, FIFO, chunk
    // without gaps, and the remaining rows up to 188 + 40 + 14 = 242 stay zero.
    source += R"(
    groups = inputs["chunk"][0].reshape(14, 8, 128).mean(1)
    n = torch.div(inputs["chunk_lengths"][0] + 7, 8, rounding_mode="floor")
    valid = (torch.arange(14) < n).float()
    embs = torch.zeros(14, 512)
    embs[:, 0] = groups[:, 0:30].amax(1) * valid
    embs[:, 1] = groups[:, 40:80].amax(1) * valid
    c = int(inputs["spkcache_lengths"][0])
    rows = torch.cat([inputs["spkcache"][0][:c], inputs["fifo"][0][:f], embs])
    low = rows[:, 0]
    high = rows[:, 1]
    p0 = torch.sigmoid(4.0 * (low - high - 4.0)) * torch.sigmoid(4.0 * (low + 8.0))
    p1 = torch.sigmoid(4.0 * (high - low - 4.0)) * torch.sigmoid(4.0 * (high + 8.0))
    zero = torch.zeros_like(p0)
    preds = torch.zeros(242, 4)
    preds[: rows.shape[0]] = torch.stack([p0, p1, zero, zero], 1)
    result: Dict[str, Tensor] = {}
    result["speaker_preds"] = preds.unsqueeze(0)
    result["chunk_pre_encoder_embs"] = embs.unsqueeze(0)
    result["chunk_pre_encoder_lengths"] = n.reshape(1).int()
    return result
)";
    // These names and fixed sizes must match both the script and the fast preset: changing its
    // context, cache or FIFO length means changing the shapes here as well as the 14 and 242 in
    // the script.
    return test::TestModel{
        source,
        {{"chunk", TestFeatureType::float32, {1, 112, 128}},
         {"chunk_lengths", TestFeatureType::int32, {1}},
         {"spkcache", TestFeatureType::float32, {1, 188, 512}},
         {"spkcache_lengths", TestFeatureType::int32, {1}},
         {"fifo", TestFeatureType::float32, {1, 40, 512}},
         {"fifo_lengths", TestFeatureType::int32, {1}}},
        {{"speaker_preds", TestFeatureType::float32, {1, 242, 4}},
         {"chunk_pre_encoder_embs", TestFeatureType::float32, {1, 14, 512}},
         {"chunk_pre_encoder_lengths", TestFeatureType::int32, {1}}},
    };
}

std::vector<float> ramp(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(i) * 1e-5F;
    }
    return samples;
}

std::vector<float> tone(double frequency, double seconds, int rate = 16000) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5F * static_cast<float>(
                                std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    }
    return samples;
}

bool logged(const test::RecordingLogSink& sink, const std::string& text) {
    for (const test::RecordedLogEntry& entry : sink.entries()) {
        if (entry.message == text) {
            return true;
        }
    }
    return false;
}

class SortformerDiarizerTests : public testing::Test {
protected:
    ~SortformerDiarizerTests() override { std::filesystem::remove_all(folder_); }

    SortformerModels models(bool failWithFifo = false) {
        const std::filesystem::path path = folder_ / (failWithFifo ? "failing" : "tones");
        // A model is written once per variant within a test, and later calls load the stored one
        // again. The two variants need separate paths because an existing one is not rewritten.
        if (!std::filesystem::exists(path)) {
            test::writeTorchTestModel(path, toneModel(failWithFifo));
        }
        return SortformerModels(SortformerConfig::fastV2_1(), ml::MLModel::load(path), 0.0);
    }

    std::unique_ptr<SortformerDiarizer> ready(bool failWithFifo = false) {
        auto diarizer = std::make_unique<SortformerDiarizer>(SortformerConfig::fastV2_1());
        diarizer->initialize(models(failWithFifo));
        return diarizer;
    }

    // Low tone 0–3 s, high tone 4–7 s, low tone 8–10 s, silence between,
    // written by sox at `rate`.
    std::filesystem::path conversation(int rate) {
        std::filesystem::create_directories(folder_);
        const std::string r = std::to_string(rate);
        const std::string dir = folder_.string() + "/";
        const std::string synth = "sox -n -r " + r + " -c 1 -b 16 ";
        const std::string out = dir + "conversation" + r + ".wav";
        // Joined with &&, so the first failing sox command stops the chain and gives the nonzero
        // status checked below. The pieces last 3 + 1 + 3 + 1 + 2 = 10 seconds, with the one gap
        // file used twice.
        const std::string command = synth + dir + "low3.wav synth 3 sine 220 vol 0.5 && " + synth +
                                    dir + "high3.wav synth 3 sine 1320 vol 0.5 && " + synth + dir +
                                    "low2.wav synth 2 sine 220 vol 0.5 && " + synth + dir +
                                    "gap.wav trim 0 1 && sox " + dir + "low3.wav " + dir +
                                    "gap.wav " + dir + "high3.wav " + dir + "gap.wav " + dir +
                                    "low2.wav " + out;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }

    // Scores finalized and tentative segments alike against the known times, with frames converted
    // at 0.08 s each. The reference calls its speakers low and high while the hypothesis uses slot
    // numbers, so a low score depends on compute pairing them up and not on equal labels.
    static double der(DiarizerTimeline& timeline) {
        const std::vector<DERSpeakerSegment> reference = {
            {"low", 0, 3}, {"high", 4, 7}, {"low", 8, 10}};
        std::vector<DERSpeakerSegment> hypothesis;
        for (const auto& [slot, speaker] : timeline.speakers()) {
            for (const auto& list : {speaker->finalizedSegments(), speaker->tentativeSegments()}) {
                for (const DiarizerSegment& segment : list) {
                    hypothesis.push_back(
                        {std::to_string(slot), segment.startFrame * 0.08, segment.endFrame * 0.08});
                }
            }
        }
        return DiarizationDER::compute(reference, hypothesis, 0.01, 0.25).der;
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("sortformer-diarizer");
};

TEST_F(SortformerDiarizerTests, FeaturesWaitForTheFirstChunkAndKeepTheUnconsumedTail) {
    SortformerDiarizer diarizer(SortformerConfig::fastV2_1());
    EXPECT_EQ(diarizer.targetSampleRate(), 16000);
    EXPECT_EQ(diarizer.numSpeakers(), 4);
    // The rate is the inverse of the float 0.08f, which lies slightly under 0.08, hence not
    // exactly 12.5.
    EXPECT_DOUBLE_EQ(*diarizer.modelFrameHz(), 12.50000027939678);
    EXPECT_FALSE(diarizer.isAvailable());

    const std::vector<float> samples = ramp(17000);
    // A first chunk has no left context and needs (6 + 7) * 8 = 104 mel frames. One second gives
    // only about 100, so all 16000 samples wait unprocessed.
    diarizer.addAudio(std::span(samples).first(16000));
    EXPECT_EQ(diarizer.bufferedFeatureFrameCount(), 0u);
    EXPECT_EQ(diarizer.bufferedSampleCount(), 16000u);

    diarizer.addAudio(std::span(samples).subspan(16000));
    // Now the 104 frames are reached. Of the 17000 samples 16848 are consumed, which leaves 152
    // buffered and makes index 16847 the last one taken.
    EXPECT_EQ(diarizer.bufferedFeatureFrameCount(), 107u);
    EXPECT_EQ(diarizer.bufferedSampleCount(), 152u);
    EXPECT_EQ(diarizer.lastAudioSample(), samples[16847]);

    // EXPECT_THROW checks only the type, so the inner handler checks the error case and rethrows.
    EXPECT_THROW(
        {
            try {
                diarizer.process();
            } catch (const SortformerError& error) {
                EXPECT_EQ(error.errorCase(), SortformerError::Case::notInitialized);
                throw;
            }
        },
        SortformerError);
    EXPECT_THROW(diarizer.finalizeSession(), SortformerError);
}

TEST_F(SortformerDiarizerTests, FirstChunkStartsAtFrameZeroWithoutLeftContext) {
    const auto diarizer = ready();
    EXPECT_FALSE(diarizer->process().has_value());
    EXPECT_EQ(diarizer->timeline().numFrames(), 0);

    const std::vector<float> samples = tone(220, 17000.0 / 16000);
    const auto update = diarizer->process(samples, 16000.0);
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(diarizer->numFramesProcessed(), 6);
    EXPECT_EQ(diarizer->timeline().numFinalizedFrames(), 6);
    EXPECT_EQ(diarizer->timeline().numTentativeFrames(), 7);
    // The 6 confirmed frames enter the FIFO. The next core starts at mel frame 48 with 8 frames of
    // left context before it, so 40 of the 107 buffered frames go and 67 remain.
    EXPECT_EQ(diarizer->state().fifoLength, 6);
    // The chunk's core was cut off and only its left context stays.
    EXPECT_EQ(diarizer->bufferedFeatureFrameCount(), 67u);

    // Ten seconds at once: every complete chunk in one call.
    diarizer->reset();
    const std::vector<float> long_ = tone(220, 10);
    diarizer->addAudio(long_);
    ASSERT_TRUE(diarizer->process().has_value());
    const std::int64_t finalized = diarizer->numFramesProcessed();
    // Confirmed frames come in whole cores of 6. Ten seconds is about 1000 mel frames; a step uses
    // up 48 and needs 56 more as right context, so at least 15 steps fit.
    EXPECT_EQ(finalized % 6, 0);
    EXPECT_GE(finalized, 6 * 15);
    EXPECT_EQ(diarizer->timeline().numTentativeFrames(), 7);

    // Finalizing turns exactly the pending tentative frames into final ones.
    const auto closing = diarizer->finalizeSession();
    ASSERT_TRUE(closing.has_value());
    EXPECT_EQ(diarizer->numFramesProcessed(), finalized + 7);
    EXPECT_EQ(diarizer->timeline().numFinalizedFrames(), finalized + 7);
    EXPECT_FALSE(diarizer->finalizeSession().has_value());
}

TEST_F(SortformerDiarizerTests, ModelFailureMidCallReachesNeitherTimelineNorCounter) {
    const auto diarizer = ready(true);
    diarizer->addAudio(tone(220, 10));
    // The failing second step also costs the first step's predictions: results reach the timeline
    // only when the whole call succeeds.
    EXPECT_ANY_THROW(diarizer->process());
    EXPECT_EQ(diarizer->numFramesProcessed(), 0);
    EXPECT_EQ(diarizer->timeline().numFrames(), 0);
    // The first chunk ran and keeps its effect on the streaming state.
    EXPECT_EQ(diarizer->state().fifoLength, 6);
}

TEST_F(SortformerDiarizerTests, WholeRecordingReportsProgressPerChunk) {
    const auto diarizer = ready();
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> progress;
    const std::vector<float> samples = tone(220, 2);
    DiarizerTimeline& timeline =
        diarizer->processComplete(samples, std::nullopt, std::nullopt, true,
                                  [&](std::int64_t done, std::int64_t total, std::int64_t chunks) {
                                      progress.emplace_back(done, total, chunks);
                                  });
    EXPECT_EQ(&timeline, &diarizer->timeline());
    using P = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    // A step advances 48 mel frames of 160 samples, which is 7680. After the third, 32000 - 23040
    // = 8960 samples remain, exactly the 56 mel frames of right context, so no fourth step is
    // reported.
    EXPECT_EQ(progress,
              (std::vector<P>{P{7680, 32000, 1}, P{15360, 32000, 2}, P{23040, 32000, 3}}));
    EXPECT_EQ(diarizer->numFramesProcessed(), timeline.numFrames());
}

TEST_F(SortformerDiarizerTests, TwoToneSpeakersScoreLowErrorStreamedAndWhole) {
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        const std::filesystem::path file = conversation(rate);
        // The converter targets the file's own rate, so the samples stay at that rate and the
        // diarizer itself has to resample the 48000 Hz pieces.
        const AudioConverter reader{static_cast<double>(rate)};
        const std::vector<float> samples = reader.resampleAudioFile(file);
        ASSERT_GT(samples.size(), static_cast<std::size_t>(rate * 9));

        const auto diarizer = ready();
        // Pieces of 20 ms, 320 or 960 samples, are far shorter than a chunk, so many calls only
        // buffer. The std::min below keeps the last piece within the samples.
        const std::size_t piece = static_cast<std::size_t>(rate / 50);
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            const std::size_t count = std::min(piece, samples.size() - at);
            diarizer->process(std::span(samples).subspan(at, count), static_cast<double>(rate));
        }
        diarizer->finalizeSession();
        EXPECT_LE(der(diarizer->timeline()), 0.05);

        DiarizerTimeline& whole = diarizer->processComplete(file, std::nullopt, true, {});
        EXPECT_LE(der(whole), 0.05);
    }
}

TEST_F(SortformerDiarizerTests, NaNAndResampledInputDoNotBreakTheStream) {
    const auto diarizer = ready();
    std::vector<float> samples = tone(220, 2, 44100);
    samples[1000] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NO_THROW(diarizer->process(samples, 44100.0));
    const std::vector<float> low = tone(220, 2, 8000);
    EXPECT_NO_THROW(diarizer->process(low, 8000.0));
    EXPECT_GT(diarizer->numFramesProcessed(), 0);
}

TEST_F(SortformerDiarizerTests, WholeRecordingKeepsSpeakersOnlyWhenNothingWasStreamed) {
    const auto diarizer = ready();
    diarizer->process(tone(220, 3), std::nullopt);
    ASSERT_FALSE(diarizer->timeline().speakers().empty());
    // The speech above was streamed, not enrolled, so this run discards it: two silent seconds
    // make three steps of 6 frames, hence a FIFO of exactly 18.
    diarizer->processComplete(std::vector<float>(32000, 0.0F), std::nullopt, std::nullopt, true,
                              {});
    EXPECT_TRUE(diarizer->timeline().speakers().empty());
    EXPECT_EQ(diarizer->state().fifoLength, 18);

    const auto ana = diarizer->enrollSpeaker(tone(220, 3), std::nullopt, "Ana", false);
    ASSERT_NE(ana, nullptr);
    const int fifoAfterEnrolment = diarizer->state().fifoLength;
    // This time only an enrolment came before. Ana's slot and her frames in the streaming state
    // must survive, which is why FIFO and cache together no longer hold just the 18 frames of the
    // silence.
    diarizer->processComplete(std::vector<float>(32000, 0.0F), std::nullopt, std::nullopt, true,
                              {});
    ASSERT_EQ(diarizer->timeline().speakers().count(ana->index()), 1u);
    EXPECT_EQ(diarizer->timeline().speakers().at(ana->index())->name(), "Ana");
    EXPECT_NE(diarizer->state().fifoLength + diarizer->state().spkcacheLength, 18);
    EXPECT_GT(fifoAfterEnrolment, 0);
}

TEST_F(SortformerDiarizerTests, EnrolledSpeakerNamesLaterSegments) {
    const auto diarizer = ready();
    diarizer->process(tone(1320, 2), std::nullopt);
    const auto logs = test::RecordingLogSink::install();
    const auto ana = diarizer->enrollSpeaker(tone(220, 3), std::nullopt, "Ana", false);
    ASSERT_NE(ana, nullptr);
    EXPECT_TRUE(logged(logs.sink(), "Trying to enroll a speaker while timeline has segments; "
                                    "timeline will be reset"));
    EXPECT_EQ(ana->name(), "Ana");
    EXPECT_FALSE(diarizer->timeline().hasSegments());
    EXPECT_EQ(diarizer->bufferedSampleCount(), 0u);
    EXPECT_EQ(diarizer->bufferedFeatureFrameCount(), 0u);
    // Enrolment empties the buffers and the timeline, yet the streaming state keeps frames as
    // context for the audio that follows.
    EXPECT_GT(diarizer->state().fifoLength + diarizer->state().spkcacheLength, 0);

    std::vector<float> later = tone(1320, 2);
    const std::vector<float> low = tone(220, 3);
    later.insert(later.end(), low.begin(), low.end());
    diarizer->process(later, std::nullopt);
    diarizer->finalizeSession();
    bool lowSegmentNamed = false;
    for (const auto& [slot, speaker] : diarizer->timeline().speakers()) {
        for (const DiarizerSegment& segment : speaker->finalizedSegments()) {
            // The timeline starts over after enrolment, so the low tone begins at 2 s, frame 25;
            // the bound shuts out segments that start during the high tone before it.
            if (segment.startFrame * 0.08 >= 2.0 && speaker->name() == "Ana") {
                lowSegmentNamed = true;
            }
        }
    }
    EXPECT_TRUE(lowSegmentNamed);
}

TEST_F(SortformerDiarizerTests, EnrollmentFailuresLeaveCleanBuffers) {
    const auto diarizer = ready();
    const auto logs = test::RecordingLogSink::install();
    EXPECT_EQ(diarizer->enrollSpeaker({}, std::nullopt, std::nullopt, false), nullptr);
    EXPECT_TRUE(
        logged(logs.sink(), "Failed to enroll speaker (no name) because no speech detected"));

    // One second is less than a first chunk, (6 + 7) * 0.08 = 1.04 seconds, which is the minimum
    // quoted in the message.
    EXPECT_EQ(diarizer->enrollSpeaker(tone(220, 1), std::nullopt, "Ana", false), nullptr);
    EXPECT_TRUE(logged(logs.sink(), "Failed to enroll speaker named 'Ana': not enough audio was "
                                    "provided. Please provide at least 1.04 seconds of speech."));
    EXPECT_EQ(diarizer->bufferedSampleCount(), 0u);
    EXPECT_EQ(diarizer->bufferedFeatureFrameCount(), 0u);
    EXPECT_EQ(diarizer->numFramesProcessed(), 0);

    const auto ana = diarizer->enrollSpeaker(tone(220, 3), std::nullopt, "Ana", false);
    ASSERT_NE(ana, nullptr);
    const std::string slot = std::to_string(ana->index());
    // The same voice again as another name: refused, and only Ana's slot stays.
    EXPECT_EQ(diarizer->enrollSpeaker(tone(220, 3), std::nullopt, "Bo", false), nullptr);
    EXPECT_TRUE(logged(logs.sink(), "Failed to enroll speaker named 'Bo': diarizer matched "
                                    "existing speaker 'Ana' at index " +
                                        slot + " and overwritingAssignedSpeakerName=false"));
    EXPECT_EQ(diarizer->timeline().speakers().size(), 1u);

    // With overwriting allowed, the same voice keeps its slot and the name there changes, so Bo
    // replaces Ana instead of joining her.
    const auto bo = diarizer->enrollSpeaker(tone(220, 3), std::nullopt, "Bo", true);
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(bo->name(), "Bo");
    EXPECT_TRUE(logged(logs.sink(), "Newly-enrolled speaker named 'Bo' will overwrite the old "
                                    "one named Ana at index " +
                                        slot));
}

} // namespace sortformerDiarizerTests
} // namespace
} // namespace kestrune
