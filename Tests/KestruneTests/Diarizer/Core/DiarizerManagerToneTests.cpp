/*
 * Runs the diarizer manager over a synthetic recording whose speaker turns are known exactly, and
 * checks what it finds against them. One table of turns serves twice: the suite setup renders each
 * entry as a padded tone and mixes them all into a 30 s recording, and the scoring compares the
 * manager's segments with the same entries. Models and recording are written once before the first
 * test and then just read, while each test builds its own manager, so speakers found in one test
 * do not reach another.
 */
#include "Kestrune/Diarizer/Core/DiarizerManager.h"
#include "Kestrune/Diarizer/DiarizationDER.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "OnlineDiarizerTestModels.h"
#include "Support/AudioFixtures.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace kestrune::test {
namespace {

// A two-speaker recording made with sox, diarized with the TorchScript
// stand-ins and scored against the turns it was made from.
class DiarizerManagerToneTests : public testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    static std::filesystem::path folder() {
        return std::filesystem::temp_directory_path() /
               ("kestrune-online-diarizer-tones-" + std::to_string(::getpid()));
    }

    // Speaker "A" speaks at 220 Hz, "B" at 880 Hz; B's fourth turn and A's
    // fifth overlap for one second, and A's seventh crosses a chunk edge.
    static std::vector<DERSpeakerSegment> reference() {
        // Entries are speaker, start and end in seconds. The overlap runs from 12.0 to 13.0; the
        // other neighbouring turns are half a second apart.
        return {{"A", 0.5, 3.5},   {"B", 4.0, 6.5},   {"A", 7.0, 9.5},
                {"B", 10.0, 13.0}, {"A", 12.0, 15.0}, {"B", 15.5, 18.0},
                {"A", 18.5, 21.5}, {"B", 22.0, 25.0}, {"A", 25.5, 29.0}};
    }

    static void SetUpTestSuite() {
        std::filesystem::remove_all(folder());
        // The models go in first: nothing else in this setup creates the parent folder that sox
        // then writes into.
        writeTorchTestModel(folder() / "segmentation.mlmodelc",
                            OnlineDiarizerTestModels::segmentation());
        writeTorchTestModel(folder() / "embedding.mlmodelc", OnlineDiarizerTestModels::embedding());

        // One file per turn, each as long as the recording, mixed at full
        // volume.
        std::vector<std::string> mix{"sox", "-m"};
        int index = 0;
        for (const DERSpeakerSegment& turn : reference()) {
            const std::filesystem::path file =
                folder() / ("turn" + std::to_string(index++) + ".wav");
            const double frequency = turn.speaker == "A" ? OnlineDiarizerTestModels::toneA
                                                         : OnlineDiarizerTestModels::toneB;
            // The tone lasts end - start, with silence of start before it and 30 - end after it.
            // The first turn gives 3 s of tone between 0.5 s and 26.5 s of silence, 30 s in all.
            // At volume 0.5, two overlapping tones peak at no more than 1.0, so the mix does not
            // clip.
            runTool({"sox",
                     "-n",
                     "-r",
                     "16000",
                     "-c",
                     "1",
                     "-e",
                     "floating-point",
                     "-b",
                     "32",
                     file.string(),
                     "synth",
                     std::to_string(turn.end - turn.start),
                     "sine",
                     std::to_string(frequency),
                     "vol",
                     "0.5",
                     "pad",
                     std::to_string(turn.start),
                     std::to_string(30.0 - turn.end)});
            // Without a volume for the inputs, sox -m scales each one by one over their number,
            // here to a ninth. The option has to stand before the file it applies to.
            mix.insert(mix.end(), {"-v", "1", file.string()});
        }
        // sox takes the last file name as its output, so this has to follow all the inputs.
        mix.push_back(recording().string());
        runTool(mix);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder()); }

    static std::filesystem::path recording() { return folder() / "recording.wav"; }

    static DiarizerModels models() {
        return DiarizerModels::load(folder() / "segmentation.mlmodelc",
                                    folder() / "embedding.mlmodelc");
    }

    // Moves segments back onto the reference's time line: with a shift of 30, a start of 30.5
    // becomes 0.5. Ids stay as the manager gave them, and the scoring maps them to the reference
    // names.
    static std::vector<DERSpeakerSegment> hypothesis(const DiarizationResult& result,
                                                     double shift) {
        std::vector<DERSpeakerSegment> turns;
        for (const TimedSpeakerSegment& segment : result.segments) {
            turns.push_back({segment.speakerId, double(segment.startTimeSeconds) - shift,
                             double(segment.endTimeSeconds) - shift});
        }
        return turns;
    }
};

TEST_F(DiarizerManagerToneTests, FindsBothSpeakersWithALowErrorRateAndKeepsTheirIds) {
    const std::vector<float> samples = AudioConverter(16000).resampleAudioFile(recording());
    ASSERT_EQ(samples.size(), 30u * 16000u);

    DiarizerManager manager;
    manager.initialize(models());
    const DiarizationResult first = manager.performCompleteDiarization(samples, 16000, 0);

    const DERResult score = DiarizationDER::compute(reference(), hypothesis(first, 0), 0.01, 0.25);
    EXPECT_LE(score.der, 0.05) << "miss " << score.miss << ", false alarm " << score.falseAlarm
                               << ", confusion " << score.confusion;
    // Ids follow the order of first appearance: A is heard at 0.5 s and becomes "1", B at 4.0 s
    // becomes "2".
    EXPECT_EQ(score.mapping, (std::map<std::string, std::string>{{"1", "A"}, {"2", "B"}}));
    EXPECT_EQ(manager.speakerManager().speakerIds(), (std::vector<std::string>{"1", "2"}));

    // The same voices later in the stream keep their ids.
    const DiarizationResult second = manager.performCompleteDiarization(samples, 16000, 30);
    const DERResult again =
        DiarizationDER::compute(reference(), hypothesis(second, 30), 0.01, 0.25);
    EXPECT_LE(again.der, 0.05);
    EXPECT_EQ(again.mapping, score.mapping);
    EXPECT_EQ(manager.speakerManager().speakerIds(), (std::vector<std::string>{"1", "2"}));
    // The loop indexes both results with one counter, so unequal sizes have to stop the test here.
    ASSERT_EQ(second.segments.size(), first.segments.size());
    for (std::size_t i = 0; i < first.segments.size(); ++i) {
        EXPECT_FLOAT_EQ(second.segments[i].startTimeSeconds,
                        first.segments[i].startTimeSeconds + 30.0f);
    }
}

TEST_F(DiarizerManagerToneTests, EmbedsAWholeStretchAlongItsTone) {
    const std::vector<float> samples = AudioConverter(16000).resampleAudioFile(recording());
    DiarizerManager manager;
    manager.initialize(models());

    // 0.5 s to 3.5 s is speaker A alone.
    const std::vector<float> embedding =
        manager.extractSpeakerEmbedding(std::span<const float>(samples).subspan(8000, 48000));
    ASSERT_EQ(embedding.size(), 256u);
    float first = 0;
    float last = 0;
    for (std::size_t i = 0; i < 128; ++i) {
        first += embedding[i] * embedding[i];
        last += embedding[128 + i] * embedding[128 + i];
    }
    // The 220 Hz tone has to put its energy into values 0 to 127. The lower bound rules out a
    // vector close to zero, and the second check leaves the other half less than a hundredth of
    // that energy.
    EXPECT_GT(first, 1.0f);
    EXPECT_LT(last, 0.01f * first);
}

TEST_F(DiarizerManagerToneTests, NaNSamplesAreHeardAsSilence) {
    DiarizerManager manager;
    manager.initialize(models());
    const std::vector<float> samples(3 * 16000, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(manager.performCompleteDiarization(samples, 16000, 0).segments.empty());
    // No segments is not enough: the unusable audio must not have added a speaker to the database
    // either.
    EXPECT_EQ(manager.speakerManager().speakerCount(), 0u);
}

} // namespace
} // namespace kestrune::test
