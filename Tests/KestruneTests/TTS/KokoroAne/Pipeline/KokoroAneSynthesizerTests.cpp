/*
 * Runs KokoroAneSynthesizer over small TorchScript stages whose frame counts follow directly from
 * the style vector and the speed, so lengths, limits and errors can be worked out by hand. A call
 * checks the style lengths, then passes token ids through seven stages from albert to tail, with
 * the durations deciding how many frames the later arrays hold. The first fixture owns the files
 * and a store that loads on demand, so a stage must be replaced before that load. The second
 * fixture watches each stage run, to show where a stop request takes effect. The stop tests share
 * a run list between threads, guarded by a mutex.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneModelStore.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneSynthesizer.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/KokoroAne/KokoroAneTestAssets.h"
#include "TTS/KokoroAne/KokoroAneWatchedStage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>

namespace kestrune {
namespace {

using std::filesystem::path;
using test::EnvironmentOverride;

// The test stages take token i's duration from styleS[i - 1] and token 0's
// from speed x styleS[127].
std::vector<float> styleWithDurations(const std::vector<float>& durations,
                                      float firstFactor = 1.0F) {
    // Unset entries stay 0, and a duration of 0 is later raised to one frame, so tokens without a
    // given duration still count as 1. At most 127 durations fit, since the last slot holds the
    // factor for token 0.
    std::vector<float> style(128, 0.0F);
    std::copy(durations.begin(), durations.end(), style.begin());
    style[127] = firstFactor;
    return style;
}

// Has the length the synthesizer demands; tests that are not about the timbre pass it unchanged.
const std::vector<float> timbre(128, 0.1F);

TEST(KokoroAneSynthesizerDurationTests, RoundHalvesAwayFromZeroAndLastAtLeastOneFrame) {
    // 2.5 gives 3, where rounding to even would give 2. 0.2 rounds to 0 and -0.5 to -1, and both
    // are then raised to 1, as is -3.0.
    EXPECT_EQ(KokoroAneSynthesizer::roundedDurations({0.2F, 0.5F, 1.5F, -3.0F, 2.5F, -0.5F, 7.49F}),
              (std::vector<std::int32_t>{1, 1, 2, 1, 3, 1, 7}));
    // These have no 32-bit integer value, whose largest is 2147483647. -3.0e9 must fail too and
    // not be raised to 1 like -3.0, so the range has to be checked before the minimum is applied.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 3.0e9F, -3.0e9F}) {
        EXPECT_THAT(test::kokoroFailure(
                        [&] {
                            KokoroAneSynthesizer::roundedDurations({1.0F, bad});
                        },
                        KokoroAneError::Case::unexpectedOutputShape),
                    testing::StartsWith("KokoroAne stage 'postAlbert' returned unexpected shape"));
    }
}

// An English store over the test stages, with `replace` written over the
// stage of its name.
class KokoroAneSynthesizerTests : public testing::Test {
protected:
    // store_ already exists when the files are written. That works because it reads the stages
    // only when loadIfNeeded is called.
    KokoroAneSynthesizerTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        test::writeKokoroTestVariant(folder_, {"af_heart.bin"});
    }
    ~KokoroAneSynthesizerTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        std::filesystem::remove_all(root_);
    }

    // Loads on the first call and returns the same store afterwards. Call replaceStage before it,
    // or the store keeps the stage it has already loaded.
    KokoroAneModelStore& loadedStore() {
        store_.loadIfNeeded();
        return store_;
    }

    void replaceStage(KokoroAneStage stage, const test::TestModel& model) {
        // The old bundle is removed first so that none of its files remain beside the new ones.
        std::filesystem::remove_all(folder_ / std::string(bundleName(stage)));
        test::writeTorchTestModel(folder_ / std::string(bundleName(stage)), model);
    }

    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    const path root_ = test::temporaryTestFolder("root");
    const path folder_ = root_ / "models" / "kokoro-82m-coreml" / "ANE";
    test::LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
    // Declared last because it uses root_ and expects the registry variables to be redirected; it
    // is also destroyed first.
    KokoroAneModelStore store_{root_ / "models", {}, KokoroAneVariant::english};
};

TEST_F(KokoroAneSynthesizerTests, RunsTheSevenStagesOnArraysSizedToTheUtterance) {
    const KokoroAneSynthesisResult result = KokoroAneSynthesizer::synthesize(
        {0, 1, 2, 3, 0}, styleWithDurations({0.2F, 0.5F, 1.5F, -3.0F}), timbre, 1.0F,
        loadedStore());
    EXPECT_EQ(result.encoderTokens, 5);
    // Token 0 lasts speed x 1 = 1 frame. The others ask for 0.2, 0.5, 1.5 and -3.0 and get 1, 1, 2
    // and 1, which makes 6 in total.
    EXPECT_EQ(result.acousticFrames, 1 + 1 + 1 + 2 + 1);
    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_EQ(result.samples, std::vector<float>(6 * test::kokoroTestSamplesPerFrame, 0.25F));
    // Each stage must have been timed on its own; a field left at zero fails here.
    for (const double ms : {result.timings.albert, result.timings.postAlbert,
                            result.timings.alignment, result.timings.prosody, result.timings.noise,
                            result.timings.vocoder, result.timings.tail}) {
        EXPECT_GT(ms, 0.0);
    }
}

TEST_F(KokoroAneSynthesizerTests, TwoThousandFramesPassAndOneMoreFails) {
    KokoroAneModelStore& store = loadedStore();
    const std::vector<float> style = styleWithDurations({1.0F});
    const KokoroAneSynthesisResult exact =
        KokoroAneSynthesizer::synthesize({0, 0}, style, timbre, 1999.0F, store);
    EXPECT_EQ(exact.acousticFrames, 2000);
    EXPECT_EQ(exact.samples.size(), 2000U * test::kokoroTestSamplesPerFrame);

    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      KokoroAneSynthesizer::synthesize({0, 0}, style, timbre, 2000.0F, store);
                  },
                  KokoroAneError::Case::acousticFramesExceedCap),
              "KokoroAne PostAlbert produced T_a=2001 frames > MAX_FRAMES=2000. Chunk the input.");
}

TEST_F(KokoroAneSynthesizerTests, UnusableDurationsFromTheModelAreErrors) {
    KokoroAneModelStore& store = loadedStore();
    struct Case {
        float speed;
        float factor;
    };
    // Token 0 becomes speed x factor: infinity, then infinity x 0, which is NaN, then 65504 x
    // 65504, about 4.29e9 and too large for a 32-bit integer. They are reported as bad model
    // output and not as too many frames, so the durations are checked before they are summed.
    for (const Case c : {Case{std::numeric_limits<float>::infinity(), 1.0F},
                         Case{std::numeric_limits<float>::infinity(), 0.0F}, // NaN
                         Case{65504.0F, 65504.0F}}) {
        test::kokoroFailure(
            [&] {
                KokoroAneSynthesizer::synthesize({0, 0}, styleWithDurations({1.0F}, c.factor),
                                                 timbre, c.speed, store);
            },
            KokoroAneError::Case::unexpectedOutputShape);
    }
}

TEST_F(KokoroAneSynthesizerTests, StylesOfTheWrongLengthFailBeforeAnyStage) {
    // The store is not loaded: a stage would fail with modelNotLoaded.
    const std::vector<float> good(128, 0.0F);
    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      KokoroAneSynthesizer::synthesize({0, 0}, std::vector<float>(127), good, 1.0F,
                                                       store_);
                  },
                  KokoroAneError::Case::invalidVoicePack),
              "KokoroAne voice pack is invalid: style_s must be length 128, got 127");
    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      KokoroAneSynthesizer::synthesize({0, 0}, good, std::vector<float>(129), 1.0F,
                                                       store_);
                  },
                  KokoroAneError::Case::invalidVoicePack),
              "KokoroAne voice pack is invalid: style_timbre must be length 128, got 129");
    // With both vectors wrong, style_s is the one reported, so it is checked first.
    EXPECT_THAT(test::kokoroFailure(
                    [&] {
                        KokoroAneSynthesizer::synthesize({0, 0}, std::vector<float>(129),
                                                         std::vector<float>(127), 1.0F, store_);
                    },
                    KokoroAneError::Case::invalidVoicePack),
                testing::HasSubstr("style_s"));
    // Correct lengths get past the check, even with all values zero, and the call then fails at
    // albert, the first stage it needs.
    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      KokoroAneSynthesizer::synthesize({0, 0}, good, good, 1.0F, store_);
                  },
                  KokoroAneError::Case::modelNotLoaded),
              "KokoroAne model 'KokoroAlbert.mlmodelc' not loaded. Call initialize() first.");
}

TEST_F(KokoroAneSynthesizerTests, AMissingOutputNamesTheStageAndTheFeature) {
    test::TestModel prosody = test::kokoroTestStage(KokoroAneStage::prosody);
    // Only the declared outputs are cut; the source of the stage is left as it was.
    prosody.outputs.erase(prosody.outputs.begin()); // "F0"
    // Comes before loadedStore, which is called inside the lambda and so loads the changed stage.
    replaceStage(KokoroAneStage::prosody, prosody);
    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      KokoroAneSynthesizer::synthesize({0, 0}, styleWithDurations({1.0F}), timbre,
                                                       1.0F, loadedStore());
                  },
                  KokoroAneError::Case::unexpectedOutputShape),
              "KokoroAne stage 'prosody' returned unexpected shape (expected MLMultiArray for "
              "'F0', got nil).");
}

TEST_F(KokoroAneSynthesizerTests, AFailingStageIsAPredictionFailureNamingIt) {
    test::TestModel noise = test::kokoroTestStage(KokoroAneStage::noise);
    // The two tokens give two frames, so the curve is not empty and the assertion fails at run
    // time, after the model has loaded normally. The return line is not reached, but the declared
    // return type needs it.
    noise.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    assert inputs["F0_curve"].size(1) == 0, "noise generator broke"
    return {"x_source_0": inputs["F0_curve"], "x_source_1": inputs["F0_curve"]}
)";
    replaceStage(KokoroAneStage::noise, noise);
    EXPECT_THAT(test::kokoroFailure(
                    [&] {
                        KokoroAneSynthesizer::synthesize({0, 0}, styleWithDurations({1.0F}), timbre,
                                                         1.0F, loadedStore());
                    },
                    KokoroAneError::Case::predictionFailed),
                testing::AllOf(testing::StartsWith("KokoroAne stage 'noise' failed: "),
                               testing::HasSubstr("noise generator broke")));
}

// The store is loaded before synthesize is entered, so the exception comes from the stop request
// and not from a missing model.
TEST_F(KokoroAneSynthesizerTests, AStopBeforeTheFirstStageEndsTheCall) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(KokoroAneSynthesizer::synthesize({0, 0}, styleWithDurations({1.0F}), timbre, 1.0F,
                                                  loadedStore(), stop.get_token()),
                 CancellationError);
}

// The same store, its stages watched: every run is recorded, and `onRun` may
// stop or hold the chain inside a stage.
class KokoroAneSynthesizerCancellationTests : public KokoroAneSynthesizerTests {
protected:
    // The base constructor has written the stage files by now, so this second store can load from
    // the same folder.
    KokoroAneSynthesizerCancellationTests() { watchedStore_.loadIfNeeded(); }

    // Returns a copy made under the lock, so a test can compare it without holding the mutex.
    std::vector<KokoroAneStage> runs() {
        const std::lock_guard lock(mutex_);
        return runs_;
    }

    // Guards runs_ but not onRun_, which tests assign only while no synthesis is running. These
    // three members are declared before watchedStore_ because its stage callback uses them through
    // this.
    std::mutex mutex_;
    std::vector<KokoroAneStage> runs_;
    std::function<void(KokoroAneStage)> onRun_ = [](KokoroAneStage) {
    };
    KokoroAneModelStore watchedStore_{
        root_ / "models",
        {},
        KokoroAneVariant::english,
        test::watchedKokoroStageLoader([this](KokoroAneStage stage, const ml::TensorViewMap&) {
            {
                // The lock ends with this inner block, before onRun_ is called. A callback that
                // holds a stage open therefore does not block runs().
                const std::lock_guard lock(mutex_);
                runs_.push_back(stage);
            }
            onRun_(stage);
        })};
};

// The stages up to and including `last`, in chain order.
std::vector<KokoroAneStage> stagesThrough(KokoroAneStage last) {
    // For alignment this gives albert, postAlbert and alignment, the list of runs expected when a
    // stop falls in that stage.
    std::vector<KokoroAneStage> stages;
    for (const KokoroAneStage stage : allKokoroAneStages) {
        stages.push_back(stage);
        if (stage == last) {
            break;
        }
    }
    return stages;
}

TEST_F(KokoroAneSynthesizerCancellationTests,
       AStopDuringAStageEndsTheChainAfterItUnlessItIsTheTail) {
    for (const KokoroAneStage stopIn : allKokoroAneStages) {
        SCOPED_TRACE(std::string(toRawValue(stopIn)));
        // A stop request cannot be withdrawn, so each round needs a new source. onRun_ refers to
        // it by reference, which holds because the call returns within the same round.
        std::stop_source stop;
        onRun_ = [&](KokoroAneStage stage) {
            if (stage == stopIn) {
                stop.request_stop();
            }
        };
        {
            const std::lock_guard lock(mutex_);
            // The watched store is shared by all rounds, so the runs of the previous one have to
            // go first.
            runs_.clear();
        }
        if (stopIn == KokoroAneStage::tail) {
            // Nothing is checked after the last stage: its samples are returned.
            const KokoroAneSynthesisResult result =
                KokoroAneSynthesizer::synthesize({0, 1, 0}, styleWithDurations({1.0F}), timbre,
                                                 1.0F, watchedStore_, stop.get_token());
            // Token 0 gets 1 frame from the speed, token 1 asks for 1, and token 2 asks for 0 and
            // is raised to 1: three frames.
            EXPECT_EQ(result.samples.size(), 3U * test::kokoroTestSamplesPerFrame);
        } else {
            EXPECT_THROW(KokoroAneSynthesizer::synthesize({0, 1, 0}, styleWithDurations({1.0F}),
                                                          timbre, 1.0F, watchedStore_,
                                                          stop.get_token()),
                         CancellationError);
        }
        // The stage in which the stop was requested is in the list, because it finishes; the one
        // after it must not be.
        EXPECT_EQ(runs(), stagesThrough(stopIn));
    }
}

TEST_F(KokoroAneSynthesizerCancellationTests, AStageRunningWhenStoppedFinishesAndTheTailNeverRuns) {
    std::stop_source stop;
    // Can be fulfilled only once, and a second set_value would throw. That fits, as the vocoder
    // runs once in this call.
    std::promise<void> vocoderStarted;
    std::mutex waitMutex;
    std::condition_variable_any stopped;
    onRun_ = [&](KokoroAneStage stage) {
        if (stage != KokoroAneStage::vocoder) {
            return;
        }
        vocoderStarted.set_value();
        // The chain does not interrupt a running prediction: this one ends
        // only once the stop has been requested.
        std::unique_lock lock(waitMutex);
        // The predicate is always false, so only the stop token ends this wait. If the stop came
        // first, the wait returns at once and no wake-up can be lost.
        stopped.wait(lock, stop.get_token(), [] { return false; });
    };
    // The async policy is needed: a deferred call would start only at get(), and the vocoder would
    // not be reached while this thread waits for it. The future is declared after everything the
    // lambda refers to, so its destructor waits for the call before those objects go.
    auto call = std::async(std::launch::async, [&] {
        return KokoroAneSynthesizer::synthesize({0, 1, 2, 0}, styleWithDurations({1.0F, 1.0F}),
                                                timbre, 1.0F, watchedStore_, stop.get_token());
    });
    // The limit turns a chain that never reaches the vocoder into a failed check instead of an
    // endless wait.
    const bool started =
        vocoderStarted.get_future().wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    // Requested before the assertion on purpose. If ASSERT_TRUE returned early without a stop, the
    // future's destructor could wait forever for a held vocoder.
    stop.request_stop();
    ASSERT_TRUE(started);
    EXPECT_THROW(call.get(), CancellationError);
    // Ends with the vocoder, so the tail was not started although the vocoder itself completed.
    EXPECT_EQ(runs(), stagesThrough(KokoroAneStage::vocoder));
}

} // namespace
} // namespace kestrune
