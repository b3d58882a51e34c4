/*
 * Proves that the Diarizer interface can be implemented and driven without any model. EchoDiarizer
 * queues samples, hands whole steps of them to its DiarizerTimeline as finished predictions and
 * leaves all frame counts, segments and speakers to that timeline. The test enrols a speaker,
 * streams a few samples and then runs a complete pass, in that order, calling everything through a
 * Diarizer reference.
 */
#include "Kestrune/Diarizer/LS-EEND/Diarizer.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace kestrune {
namespace {

static_assert(std::is_abstract_v<Diarizer>);
// Callers may own a diarizer through a base pointer, and deleting it that way is undefined
// behaviour without a virtual destructor.
static_assert(std::has_virtual_destructor_v<Diarizer>);

// The smallest diarizer that fulfils the contract: one slot, one frame per
// sample at 10 Hz, each sample its own speech probability, four samples per
// model step. Every requirement is declared with override, so a change of
// the contract's signatures fails to compile here.
class EchoDiarizer final : public Diarizer {
public:
    bool isAvailable() const override { return true; }
    std::int64_t numFramesProcessed() const override { return timeline_.numFinalizedFrames(); }
    std::optional<int> targetSampleRate() const override { return 10; }
    std::optional<double> modelFrameHz() const override { return 10.0; }
    std::optional<int> numSpeakers() const override { return 1; }
    DiarizerTimeline& timeline() override { return timeline_; }

    void addAudio(std::span<const float> samples, std::optional<double>) override {
        queued_.insert(queued_.end(), samples.begin(), samples.end());
    }

    std::optional<DiarizerTimelineUpdate> process() override {
        // Integer division rounds down to whole steps: 5 queued samples give 5 / 4 * 4 = 4, and
        // the fifth stays queued for a later call. Fewer than 4 give 0 and no update.
        const std::size_t ready = queued_.size() / step * step;
        if (ready == 0) {
            return std::nullopt;
        }
        std::vector<float> frames(queued_.begin(), queued_.begin() + static_cast<long>(ready));
        queued_.erase(queued_.begin(), queued_.begin() + static_cast<long>(ready));
        return timeline_.addPredictions(std::move(frames), {});
    }

    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> rate) override {
        addAudio(samples, rate);
        return process();
    }

    DiarizerTimeline& processComplete(std::span<const float> samples, std::optional<double>,
                                      std::optional<bool> keepingEnrolledSpeakers, bool,
                                      const ProgressCallback& progress) override {
        // Without an explicit choice, speakers are kept only while the timeline has no segments,
        // as right after enrolment. This has to be read before rebuild, which replaces the
        // timeline's contents.
        const bool keep = keepingEnrolledSpeakers.value_or(!timeline_.hasSegments());
        timeline_.rebuild({samples.begin(), samples.end()}, {}, keep, true);
        if (progress) {
            const auto count = static_cast<std::int64_t>(samples.size());
            progress(count, count, 1);
        }
        return timeline_;
    }

    DiarizerTimeline& processComplete(const std::filesystem::path&, std::optional<bool>, bool,
                                      const ProgressCallback&) override {
        return timeline_;
    }

    void reset() override {
        queued_.clear();
        timeline_.reset(false);
    }

    void cleanup() override { reset(); }

    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float>, std::optional<double>,
                                                   std::optional<std::string> named,
                                                   bool) override {
        const auto speaker = timeline_.upsertSpeaker(std::move(named), 0);
        // Passing true keeps the speaker just added while the rest of the timeline is cleared;
        // reset() passes false instead. The audio is not looked at, and slot 0 is always used.
        timeline_.reset(true);
        return speaker;
    }

    std::optional<DiarizerTimelineUpdate> finalizeSession() override {
        timeline_.finalize();
        return std::nullopt;
    }

private:
    static constexpr std::size_t step = 4;
    DiarizerTimeline timeline_{DiarizerTimelineConfig::defaultConfig(1, 0.1f)};
    std::vector<float> queued_;
};

TEST(DiarizerTests, ACallerDrivesADiarizerThroughTheContractAlone) {
    EchoDiarizer echo;
    Diarizer& diarizer = echo;
    const auto enrolled =
        diarizer.enrollSpeaker(std::vector<float>{0.9f}, std::nullopt, "Ada", false);
    ASSERT_NE(enrolled, nullptr);

    const std::vector<float> samples = {0.9f, 0.9f, 0.1f, 0.1f, 0.9f};
    const std::optional<DiarizerTimelineUpdate> update = diarizer.process(samples, std::nullopt);
    ASSERT_TRUE(update);
    // The first four samples are processed: two at 0.9 form a segment and the two at 0.1 end it.
    // The fifth stays queued, which is why the process() call below has nothing to return.
    ASSERT_EQ(update->finalizedSegments.size(), 1u);
    EXPECT_EQ(diarizer.numFramesProcessed(), 4);
    EXPECT_EQ(diarizer.timeline().speakers().at(0), enrolled);
    EXPECT_FALSE(diarizer.process());

    std::vector<std::int64_t> reported;
    DiarizerTimeline& complete = diarizer.processComplete(
        samples, 16000.0, std::nullopt, true,
        [&reported](std::int64_t done, std::int64_t, std::int64_t) { reported.push_back(done); });
    EXPECT_EQ(&complete, &diarizer.timeline());
    EXPECT_EQ(reported, (std::vector<std::int64_t>{5}));
    // The complete pass replaces the 4 streamed frames, so the count is 5 and not 9.
    EXPECT_EQ(complete.numFinalizedFrames(), 5);
}

} // namespace
} // namespace kestrune
