/*
 * Tests LSEENDDiarizer with a small test model and synthetic recordings in which a low and a high
 * tone stand for two speakers. Audio goes in by streaming or as a complete run, and the timeline's
 * finalized segments are compared with the known turns or with a second run. The numbers rest on
 * the test model's timing: a step covers 16000 samples and yields 10 frames, and the first 3
 * frames of a session are dropped as delay. Enrolment tests build on the same fixture and check
 * that names stick to slots and that a refused enrolment changes nothing.
 */
#include "Kestrune/Diarizer/DiarizationDER.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDDiarizer.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDError.h"
#include "LSEENDTestSupport.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace kestrune {
namespace {
namespace lSEENDDiarizerTests {

using test::LSEENDTestModels::highTone;
using test::LSEENDTestModels::lowTone;

// Slot 0 hears the low tone, slot 1 the high one.
std::vector<test::ToneTurn> turns() {
    return {{0.5, 0}, {2.0, lowTone}, {0.5, 0},        {2.0, highTone},
            {0.5, 0}, {1.5, lowTone}, {1.5, highTone}, {0.5, 0}};
}

std::vector<DERSpeakerSegment> reference() {
    // These are the running sums of the durations in turns(), so both must change together. For
    // example, the second low turn starts at 0.5 + 2.0 + 0.5 + 2.0 + 0.5 = 5.5 and ends at 7.0,
    // where the high tone follows without a pause.
    return {{"low", 0.5, 2.5}, {"high", 3.0, 5.0}, {"low", 5.5, 7.0}, {"high", 7.0, 8.5}};
}

// Every finalized segment of every speaker as (slot, start, end) frames.
std::vector<std::tuple<int, std::int64_t, std::int64_t>> segmentsOf(DiarizerTimeline& timeline) {
    std::vector<std::tuple<int, std::int64_t, std::int64_t>> segments;
    for (const auto& [slot, speaker] : timeline.speakers()) {
        for (const DiarizerSegment& segment : speaker->finalizedSegments()) {
            segments.emplace_back(slot, segment.startFrame, segment.endFrame);
        }
    }
    // Sorting makes two results comparable with == whatever order the speakers were visited in.
    std::sort(segments.begin(), segments.end());
    return segments;
}

std::vector<DERSpeakerSegment> hypothesisOf(DiarizerTimeline& timeline) {
    std::vector<DERSpeakerSegment> hypothesis;
    for (const auto& [slot, speaker] : timeline.speakers()) {
        for (const DiarizerSegment& segment : speaker->finalizedSegments()) {
            // The slot number becomes the speaker label, which is why the score's mapping is
            // looked up with "0" and "1".
            hypothesis.push_back({std::to_string(slot), segment.startTime(), segment.endTime()});
        }
    }
    return hypothesis;
}

class LSEENDDiarizerTests : public testing::Test {
protected:
    static const std::vector<float>& recording(int rate) {
        // Both recordings are built once and live until the program ends, so tests can hold
        // references and spans into them. Any rate other than 16000 gets the 48 kHz one.
        static const std::vector<float> at16k = test::toneRecording(turns(), 16000);
        static const std::vector<float> at48k = test::toneRecording(turns(), 48000);
        return rate == 16000 ? at16k : at48k;
    }

    LSEENDDiarizer diarizer_{test::loadLSEENDTestModel(), std::nullopt};
};

TEST_F(LSEENDDiarizerTests, InstallationTakesSlotsAndRatesFromTheModel) {
    EXPECT_TRUE(diarizer_.isAvailable());
    EXPECT_EQ(diarizer_.targetSampleRate(), 16000);
    // 0.1f widened to double is slightly more than 0.1, so the rate is just under 10. Comparing
    // with 10.0 would fail, as EXPECT_DOUBLE_EQ allows only 4 units in the last place.
    EXPECT_DOUBLE_EQ(*diarizer_.modelFrameHz(), 1.0 / static_cast<double>(0.1f));
    EXPECT_EQ(diarizer_.numSpeakers(), 4);
    EXPECT_EQ(diarizer_.timeline().config().numSpeakers, 4);
    EXPECT_FLOAT_EQ(diarizer_.timeline().config().frameDurationSeconds, 0.1f);
}

TEST_F(LSEENDDiarizerTests, WholeRecordingsAtEitherRateScoreWell) {
    for (const int rate : {16000, 48000}) {
        // The second pass reuses the diarizer with the first pass's segments still on its
        // timeline, so it also shows that a complete run starts afresh.
        DiarizerTimeline& timeline = diarizer_.processComplete(
            recording(rate), static_cast<double>(rate), std::nullopt, true, {});
        const DERResult result =
            DiarizationDER::compute(reference(), hypothesisOf(timeline), 0.01, 0.25);
        EXPECT_LE(result.der, 0.05) << rate << " Hz: miss " << result.miss << ", false alarm "
                                    << result.falseAlarm << ", confusion " << result.confusion;
        EXPECT_EQ(result.mapping.at("0"), "low");
        EXPECT_EQ(result.mapping.at("1"), "high");
    }
}

TEST_F(LSEENDDiarizerTests, StreamingInSmallPiecesMatchesTheWholeRun) {
    const std::vector<float>& samples = recording(16000);
    const auto whole =
        segmentsOf(diarizer_.processComplete(samples, std::nullopt, std::nullopt, true, {}));
    ASSERT_FALSE(whole.empty());

    diarizer_.reset();
    // 16000 is not a multiple of 592, so pieces straddle step borders and the diarizer has to
    // carry the remainder from call to call.
    const std::size_t piece = 592; // 37 ms
    for (std::size_t start = 0; start < samples.size(); start += piece) {
        const std::size_t count = std::min(piece, samples.size() - start);
        (void)diarizer_.process(std::span(samples).subspan(start, count), std::nullopt);
    }
    // The first call flushes the frames still held back by the delay, without which the end would
    // differ from the complete run. A second call has nothing left to add.
    EXPECT_TRUE(diarizer_.finalizeSession());
    EXPECT_EQ(segmentsOf(diarizer_.timeline()), whole);
    EXPECT_FALSE(diarizer_.finalizeSession());
}

TEST_F(LSEENDDiarizerTests, TheFirstStepsDropTheDelayFrames) {
    const std::vector<float> silence(16096, 0.0f);
    EXPECT_FALSE(diarizer_.process(std::span(silence).first(100), std::nullopt));
    EXPECT_EQ(diarizer_.timeline().numFinalizedFrames(), 0);
    EXPECT_TRUE(diarizer_.process(std::span(silence).subspan(100), std::nullopt));
    // One step gives 10 frames, less the 3 of the delay. The next step loses none, so the total
    // becomes 7 + 10 = 17.
    EXPECT_EQ(diarizer_.numFramesProcessed(), 7);
    EXPECT_TRUE(diarizer_.process(std::vector<float>(16000, 0.0f), std::nullopt));
    EXPECT_EQ(diarizer_.numFramesProcessed(), 17);
    // After a reset the delay is dropped again.
    diarizer_.reset();
    EXPECT_TRUE(diarizer_.process(silence, std::nullopt));
    EXPECT_EQ(diarizer_.numFramesProcessed(), 7);
}

TEST_F(LSEENDDiarizerTests, ALongDelaySpansSteps) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kestrune-lseend-delay-" + std::to_string(::getpid())) /
                                         "m.mlmodelc";
    // The delay of 12 goes to both the config and the model, which have to agree.
    test::writeTorchTestModel(folder, test::LSEENDTestModels::model(
                                          {{"config", test::LSEENDTestModels::config(12)}}, 12));
    LSEENDDiarizer diarizer(
        std::make_shared<const LSEENDModel>(folder, ml::MLComputeUnits::cpuOnly), std::nullopt);
    EXPECT_FALSE(diarizer.process(std::vector<float>(16096, 0.0f), std::nullopt));
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_TRUE(diarizer.process(std::vector<float>(16000, 0.0f), std::nullopt));
    // The first step's 10 frames all fall within the delay, so it yields no update. The 2 still to
    // drop come off the second step: 20 − 12 = 8.
    EXPECT_EQ(diarizer.numFramesProcessed(), 8);
    std::filesystem::remove_all(folder.parent_path());
}

TEST_F(LSEENDDiarizerTests, WholeRunsKeepSpeakersOnlyWhenNothingWasFoundYet) {
    const std::filesystem::path file = test::temporaryTestFolder("wav") / "recording.wav";
    std::filesystem::create_directories(file.parent_path());
    test::runTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", file.string(), "synth", "2",
                   "sine", "300", "vol", "0.5", "pad", "0.5", "0"});
    (void)diarizer_.timeline().upsertSpeaker(std::optional<std::string>("Eve"), 3);
    // No segments exist yet, so the unset keep option preserves Eve in slot 3, while the 300 Hz
    // tone brings up slot 0.
    diarizer_.processComplete(file, std::nullopt, true, {});
    ASSERT_TRUE(diarizer_.timeline().speakers().contains(3));
    ASSERT_TRUE(diarizer_.timeline().speakers().contains(0));
    EXPECT_TRUE(diarizer_.timeline().hasSegments());
    // With segments on the timeline a run starts without any speaker.
    diarizer_.processComplete(std::vector<float>(20000, 0.0f), std::nullopt, std::nullopt, true,
                              {});
    EXPECT_TRUE(diarizer_.timeline().speakers().empty());
    std::filesystem::remove_all(file.parent_path());
}

// Counts the calls that add predictions.
class CountingTimeline final : public DiarizerTimeline {
public:
    using DiarizerTimeline::DiarizerTimeline;
    DiarizerTimelineUpdate addPredictions(std::vector<float> finalized,
                                          std::vector<float> tentative) override {
        ++calls;
        EXPECT_TRUE(tentative.empty());
        return DiarizerTimeline::addPredictions(std::move(finalized), std::move(tentative));
    }
    int calls = 0;
};

TEST_F(LSEENDDiarizerTests, AllStepsOfACallReachTheTimelineAtOnce) {
    auto owned = std::make_unique<CountingTimeline>(diarizer_.timeline().config());
    // Taken before ownership moves to the diarizer. Moving the unique_ptr leaves the object where
    // it is, so the reference stays valid as long as the diarizer keeps this timeline.
    CountingTimeline& timeline = *owned;
    diarizer_.setTimeline(std::move(owned));
    (void)diarizer_.process(std::vector<float>(3 * 16000 + 96, 0.0f), std::nullopt);
    EXPECT_EQ(timeline.calls, 1);
    // Three steps make 3 × 10 − 3 = 27 frames, delivered in a single call. Finalizing adds one
    // more call for the tail, and the empty process() after it adds none.
    EXPECT_EQ(diarizer_.numFramesProcessed(), 27);
    EXPECT_TRUE(diarizer_.finalizeSession());
    EXPECT_EQ(timeline.calls, 2);
    EXPECT_FALSE(diarizer_.process());
    EXPECT_EQ(timeline.calls, 2);
}

TEST_F(LSEENDDiarizerTests, ProgressCountsWholeSteps) {
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> reports;
    diarizer_.processComplete(std::vector<float>(4 * 16000 + 96, 0.0f), std::nullopt, std::nullopt,
                              false,
                              [&](std::int64_t done, std::int64_t total, std::int64_t steps) {
                                  reports.emplace_back(done, total, steps);
                              });
    const std::int64_t s = 16000;
    // The total is 4 × 16000 and leaves out the 96 extra samples, so the last report reaches it
    // exactly.
    EXPECT_EQ(reports,
              (std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{
                  {s, 4 * s, 1}, {2 * s, 4 * s, 2}, {3 * s, 4 * s, 3}, {4 * s, 4 * s, 4}}));
    // 4 × 10 − 3 = 37: with the fourth argument false, the frames held back by the delay are not
    // flushed.
    EXPECT_EQ(diarizer_.numFramesProcessed(), 37);
}

TEST_F(LSEENDDiarizerTests, WithoutAModelOnlyEmptyAudioIsAccepted) {
    LSEENDDiarizer unloaded;
    EXPECT_FALSE(unloaded.isAvailable());
    EXPECT_FALSE(unloaded.numSpeakers());
    const std::vector<float> samples(100, 0.1f);
    const auto expectNotInitialized = [](const auto& call) {
        try {
            call();
            // Reached only if the call returned normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const LSEENDError& error) {
            EXPECT_EQ(error.errorCase(), LSEENDError::Case::notInitialized);
        }
    };
    for (Diarizer* diarizer :
         {static_cast<Diarizer*>(&unloaded), static_cast<Diarizer*>(&diarizer_)}) {
        // One diarizer never had a model and the other loses its model here; from then on both
        // must behave alike. cleanup() must also be harmless when nothing was loaded.
        diarizer->cleanup();
        EXPECT_FALSE(diarizer->isAvailable());
        EXPECT_FALSE(diarizer->targetSampleRate());
        diarizer->addAudio({}, std::nullopt);
        expectNotInitialized([&] { diarizer->addAudio(samples, std::nullopt); });
        expectNotInitialized([&] { (void)diarizer->process(); });
        expectNotInitialized([&] { (void)diarizer->finalizeSession(); });
        expectNotInitialized([&] {
            (void)diarizer->processComplete(samples, std::nullopt, std::nullopt, true, {});
        });
        expectNotInitialized(
            [&] { (void)diarizer->enrollSpeaker(samples, std::nullopt, "Ana", false); });
        diarizer->reset();
    }
    // A diarizer that was cleaned up can still be given a model, and its timeline then takes the
    // slot count from it.
    unloaded.initialize(test::loadLSEENDTestModel());
    EXPECT_TRUE(unloaded.isAvailable());
    EXPECT_EQ(unloaded.timeline().config().numSpeakers, 4);
}

class LSEENDEnrolmentTests : public LSEENDDiarizerTests {
protected:
    static std::vector<float> lowSample() {
        static const std::vector<float> sample = test::toneRecording({{3.0, lowTone}}, 16000);
        return sample;
    }
    static std::vector<float> highSample() {
        static const std::vector<float> sample = test::toneRecording({{3.0, highTone}}, 16000);
        return sample;
    }
};

TEST_F(LSEENDEnrolmentTests, AnEnrolledNameCarriesOverToTheLowToneSlot) {
    const std::shared_ptr<DiarizerSpeaker> ana =
        diarizer_.enrollSpeaker(lowSample(), std::nullopt, "Ana", false);
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->index(), 0);
    EXPECT_EQ(ana->name(), "Ana");
    // Enrolment leaves no segments behind. The complete run below depends on that, since with its
    // keep option unset it would otherwise drop Ana.
    EXPECT_FALSE(diarizer_.timeline().hasSegments());

    DiarizerTimeline& timeline =
        diarizer_.processComplete(recording(16000), std::nullopt, std::nullopt, true, {});
    const auto speakers = timeline.speakers();
    ASSERT_TRUE(speakers.contains(0));
    EXPECT_EQ(speakers.at(0).get(), ana.get());
    EXPECT_EQ(speakers.at(0)->name(), "Ana");
    // Exactly the two low turns of the recording; the enrolment sample adds no segment.
    EXPECT_EQ(speakers.at(0)->finalizedSegments().size(), 2u);
    EXPECT_NE(speakers.at(1)->name(), "Ana");
}

TEST_F(LSEENDEnrolmentTests, NoFreeSlotLeavesSessionAndTimelineAsTheyWere) {
    LSEENDDiarizer twin(test::loadLSEENDTestModel(), std::nullopt);
    const std::vector<float>& samples = recording(16000);
    // The cut falls at about 4.5 s, inside the high turn from 3.0 to 5.0 and between two steps, so
    // the session holds unfinished state when the refused enrolment comes.
    const std::span<const float> firstHalf = std::span(samples).first(samples.size() / 2);
    const std::span<const float> secondHalf = std::span(samples).subspan(samples.size() / 2);
    for (LSEENDDiarizer* diarizer : {&diarizer_, &twin}) {
        // The twin goes through the same enrolments and the same first half, so the refused
        // attempt below is the only difference between the two.
        ASSERT_TRUE(diarizer->enrollSpeaker(lowSample(), std::nullopt, "Ana", false));
        const auto ben = diarizer->enrollSpeaker(highSample(), std::nullopt, "Ben", false);
        ASSERT_TRUE(ben);
        EXPECT_EQ(ben->index(), 1);
        (void)diarizer->process(firstHalf, std::nullopt);
    }
    const DiarizerTimeline::Snapshot before = diarizer_.timeline().takeSnapshot();

    // Every slot the sample wakes is named (the tone's end clicks in the
    // high band), and no name may be replaced.
    EXPECT_FALSE(diarizer_.enrollSpeaker(lowSample(), std::nullopt, "Bob", false));
    EXPECT_EQ(diarizer_.timeline().takeSnapshot(), before);
    EXPECT_EQ(diarizer_.timeline().speakers().at(0)->name(), "Ana");

    // The session went back too: the rest of the stream comes out as in a
    // twin that never tried.
    for (LSEENDDiarizer* diarizer : {&diarizer_, &twin}) {
        (void)diarizer->process(secondHalf, std::nullopt);
        (void)diarizer->finalizeSession();
    }
    EXPECT_EQ(segmentsOf(diarizer_.timeline()), segmentsOf(twin.timeline()));
    // Raw predictions are compared too, since a small change in the model's state could leave the
    // segments equal.
    EXPECT_EQ(diarizer_.timeline().finalizedPredictions(), twin.timeline().finalizedPredictions());

    // With overwriting allowed the slot is renamed.
    const auto bob = diarizer_.enrollSpeaker(lowSample(), std::nullopt, "Bob", true);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->index(), 0);
    EXPECT_EQ(bob->name(), "Bob");
}

} // namespace lSEENDDiarizerTests
} // namespace
} // namespace kestrune
