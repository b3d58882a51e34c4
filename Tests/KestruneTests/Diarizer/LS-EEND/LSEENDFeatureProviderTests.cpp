/*
 * Feeds synthetic sine audio into LSEENDFeatureProvider and checks when samples become mel frames
 * and when frames become model inputs. Audio goes from enqueueAudio through an audio queue into
 * mel frames normalised by a running mean, then through a mel queue from which emitNextChunk hands
 * out one input per step. Each test builds its own providers from the fixture's metadata, so no
 * stream position carries over between tests. The expected numbers rest on 16 kHz audio, a hop of
 * 160, an nFFT of 512, 23 bands and 10 mel frames per decoder step.
 */
#include "Kestrune/Diarizer/LS-EEND/LSEENDFeatureProvider.h"
#include "LSEENDTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {
namespace lSEENDFeatureProviderTests {

// 16096 samples: one audio chunk (16000) plus nFFT / 2 − hop of look-ahead.
constexpr std::int64_t firstChunkSamples = 16000 + 256 - 160;

// The phase starts at zero, and a sample count equal to `rate` gives exactly one second of tone.
std::vector<float> sine(std::int64_t count, float frequency, int rate = 16000) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5f * std::sin(2.0f * 3.14159265f * frequency * static_cast<float>(i) /
                                     static_cast<float>(rate));
    }
    return samples;
}

std::vector<float> maskOf(const LSEENDInput& input) {
    std::vector<float> mask;
    for (std::int64_t i = 0; i < input.decoderMask().count(); ++i) {
        mask.push_back(static_cast<float>(input.decoderMask().value(i)));
    }
    return mask;
}

class LSEENDFeatureProviderTests : public testing::Test {
protected:
    LSEENDMetadata metadata_ = test::lseendTestMetadata();
};

TEST_F(LSEENDFeatureProviderTests, FeaturesComeOnlyInWholeAudioChunks) {
    LSEENDFeatureProvider provider(metadata_, std::nullopt);
    EXPECT_EQ(provider.readyChunks(), 0);
    EXPECT_EQ(provider.emitNextChunk(), nullptr);
    const std::vector<float> audio = sine(firstChunkSamples, 300.0f);
    // One sample short, nothing is converted: the queue starts with 256 samples of context, and
    // 100 frames need 99 * 160 + 512 = 16352 = 256 + 16096 samples. The mel queue still holds just
    // its 7 context frames.
    provider.enqueueAudio(std::span(audio).first(firstChunkSamples - 1), std::nullopt, true);
    EXPECT_EQ(provider.melQueue().unreadFloats(), 7 * 23);
    EXPECT_EQ(provider.cmnCount(), 0);
    provider.enqueueAudio(std::span(audio).last(1), std::nullopt, true);
    EXPECT_EQ(provider.cmnCount(), 100);
    const StreamingChunkQueue mel = provider.melQueue();
    EXPECT_EQ(mel.unreadFloats(), (7 + 100) * 23);
    // The first frame of a stream is its own mean; later ones are not.
    for (int band = 0; band < 23; ++band) {
        // Index 7 * 23 skips the context frames and lands on the first frame made from audio.
        EXPECT_EQ(mel.buffer()[static_cast<std::size_t>(7 * 23 + band)], 0.0f);
    }
    // 107 frames make one padded chunk of 105 (right context −2).
    EXPECT_EQ(provider.readyChunks(), 1);
    LSEENDInput* input = provider.emitNextChunk();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->warmupFrames(), 3);
    EXPECT_EQ(provider.emitNextChunk(), nullptr);
}

// With a chunk size of 5, a step takes 50 frames or 8000 samples, and the extra 96 (256 − 160) are
// the look-ahead, so the audio gives exactly three steps. The delay is spent as leading mask zeros
// and may run over several steps: a delay of 7 fills the first mask with 5 zeros and leaves 2 for
// the second. Each step's warm-up count equals the zeros in its own mask.
TEST_F(LSEENDFeatureProviderTests, DecoderMaskCarriesTheDelayIntoTheFirstSteps) {
    const struct {
        std::int64_t convDelay;
        std::vector<std::vector<float>> masks;
        std::vector<std::int64_t> warmups;
    } cases[] = {
        {2, {{0, 0, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}, {2, 0, 0}},
        {7, {{0, 0, 0, 0, 0}, {0, 0, 1, 1, 1}, {1, 1, 1, 1, 1}}, {5, 2, 0}},
    };
    for (const auto& c : cases) {
        LSEENDMetadata metadata = metadata_;
        metadata.chunkSize = 5;
        metadata.convDelay = c.convDelay;
        LSEENDFeatureProvider provider(metadata, std::nullopt);
        provider.enqueueAudio(sine(3 * 8000 + 96, 300.0f), std::nullopt, false);
        for (std::size_t step = 0; step < 3; ++step) {
            LSEENDInput* input = provider.emitNextChunk();
            ASSERT_NE(input, nullptr) << c.convDelay << " step " << step;
            EXPECT_EQ(maskOf(*input), c.masks[step]) << c.convDelay << " step " << step;
            EXPECT_EQ(input->warmupFrames(), c.warmups[step]) << c.convDelay << " step " << step;
        }
        EXPECT_EQ(provider.emitNextChunk(), nullptr);
    }
}

TEST_F(LSEENDFeatureProviderTests, DrainTurnsEveryQueuedSampleIntoFeatures) {
    LSEENDFeatureProvider provider(metadata_, std::nullopt);
    provider.enqueueAudio(sine(5000, 300.0f), std::nullopt, true);
    provider.drainRightContextWithSilence(true);
    const StreamingChunkQueue audio = provider.audioQueue();
    // Only the context the queue holds back is left, so no sample is still waiting for more audio.
    EXPECT_EQ(audio.unreadFloats(), audio.contextFloats());
    EXPECT_EQ(provider.cmnCount() % 100, 0);
    EXPECT_GE(provider.cmnCount() * 160, 5000 + provider.flushSampleCount() - 256);
}

TEST_F(LSEENDFeatureProviderTests, NotANumberIsHeardAsSilenceAndOtherRatesAreConverted) {
    LSEENDFeatureProvider provider(metadata_, std::nullopt);
    std::vector<float> audio = sine(firstChunkSamples, 300.0f);
    // A sum that takes in one NaN or infinity never becomes finite again, so the running mean is
    // where an unfiltered sample would show.
    audio[100] = std::numeric_limits<float>::quiet_NaN();
    audio[200] = std::numeric_limits<float>::infinity();
    provider.enqueueAudio(audio, std::nullopt, true);
    for (const float mean : provider.cmnMean()) {
        EXPECT_TRUE(std::isfinite(mean));
    }

    for (const double rate : {8000.0, 48000.0}) {
        LSEENDFeatureProvider converting(metadata_, std::nullopt);
        converting.enqueueAudio(
            sine(static_cast<std::int64_t>(rate), 300.0f, static_cast<int>(rate)), rate, false);
        // One second at either rate becomes about 16000 samples on top of the 256 of context. That
        // is below the 16096 a first chunk needs, so the whole second is still in the audio queue
        // to be counted.
        EXPECT_NEAR(static_cast<double>(converting.audioQueue().unreadFloats() - 256), 16000.0, 2.0)
            << rate;
    }
}

TEST_F(LSEENDFeatureProviderTests, RollbackRestoresQueuesNormalisationAndOptionallyState) {
    for (const bool keepingState : {false, true}) {
        LSEENDFeatureProvider provider(metadata_, std::nullopt);
        provider.enqueueAudio(sine(20000, 300.0f), std::nullopt, true);
        // Taken after one chunk of features but before the first emit, so the snapshot also holds
        // the delay not yet spent.
        LSEENDFeatureProvider::Snapshot snapshot = provider.takeSnapshot();
        const std::vector<float> mean = provider.cmnMean();
        const std::int64_t unreadAudio = provider.audioQueue().unreadFloats();
        const std::int64_t unreadMel = provider.melQueue().unreadFloats();

        provider.enqueueAudio(sine(40000, 2000.0f), std::nullopt, true);
        LSEENDInput* input = provider.emitNextChunk();
        ASSERT_NE(input, nullptr);
        // The state in the snapshot has 0 here, so the 4.0 tells afterwards whether the state was
        // kept or restored.
        input->modifyState([](LSEENDState& state) { state.encRetScale.setValue(0, 4.0); });

        provider.rollback(std::move(snapshot), keepingState);
        EXPECT_EQ(provider.cmnMean(), mean);
        EXPECT_EQ(provider.audioQueue().unreadFloats(), unreadAudio);
        EXPECT_EQ(provider.melQueue().unreadFloats(), unreadMel);
        EXPECT_EQ(input->state().encRetScale.value(0), keepingState ? 4.0 : 0.0);
        // In both modes the output backing must still point at the state's own memory; otherwise
        // the next prediction would write its new state where the input does not read it.
        EXPECT_EQ(input->predictionOptions().outputBackings.at("enc_scale_new").dataPointer(),
                  input->state().encRetScale.dataPointer());
        // The restored mask position starts the delay again.
        input = provider.emitNextChunk();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->warmupFrames(), 3);
    }
}

TEST_F(LSEENDFeatureProviderTests, ResetEmptiesEverythingAndZeroesTheState) {
    LSEENDFeatureProvider provider(metadata_, std::nullopt);
    provider.enqueueAudio(sine(40000, 300.0f), std::nullopt, true);
    LSEENDInput* input = provider.emitNextChunk();
    ASSERT_NE(input, nullptr);
    input->modifyState([](LSEENDState& state) { state.cnnWindow.setValue(0, 1.0); });
    provider.reset();
    EXPECT_EQ(provider.cmnCount(), 0);
    EXPECT_EQ(provider.cmnMean(), std::vector<float>(23, 0.0f));
    // An emptied queue still counts its context as unread, so the fresh values are 256 samples and
    // 7 frames, not 0.
    EXPECT_EQ(provider.audioQueue().unreadFloats(), 256);
    EXPECT_EQ(provider.melQueue().unreadFloats(), 7 * 23);
    EXPECT_EQ(input->state().cnnWindow.value(0), 0.0);
    EXPECT_EQ(provider.readyChunks(), 0);
}

} // namespace lSEENDFeatureProviderTests
} // namespace
} // namespace kestrune
