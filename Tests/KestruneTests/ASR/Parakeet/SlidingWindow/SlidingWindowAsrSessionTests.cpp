#include "ASR/Parakeet/FrameEchoModels.h"
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrSession.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {
namespace slidingWindowAsrSessionTests {

using testing::ElementsAre;

constexpr std::string_view category = "SlidingWindowSession";

const std::vector<std::string> v3Models{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
const std::vector<std::string> eouModels{"streaming_encoder.mlmodelc", "decoder.mlmodelc",
                                         "joint_decision.mlmodelc"};

// A gate that callers wait at until it opens; it tells how many arrived.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrivals_ >= count; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrivals_ = 0;
    bool open_ = false;
};

// An engine of another family that loads at a gate and may fail to reset.
class GatedEngine final : public StreamingAsrManager {
public:
    GatedEngine(std::shared_ptr<Gate> gate, bool failingReset)
        : gate_(std::move(gate)), failingReset_(failingReset) {}

    std::string displayName() const override { return "Gated engine"; }
    void loadModels() override {
        if (gate_) {
            gate_->pass();
        }
    }
    void appendAudio(const AudioPCMBuffer&) override {}
    void processBufferedAudio() override {}
    std::string finish() override { return {}; }
    void reset() override {
        if (failingReset_) {
            throw std::runtime_error("reset failed");
        }
    }
    void cleanup() noexcept override {}
    void setPartialTranscriptCallback(PartialTranscriptCallback) override {}
    std::string getPartialTranscript() const override { return {}; }

private:
    std::shared_ptr<Gate> gate_;
    bool failingReset_;
};

// The session over TorchScript model folders in a temporary data folder:
// the v3 set where the session looks for it and the 160 ms end-of-utterance
// set where its engine looks. The hub serves nothing, so any download
// attempt fails.
class SlidingWindowAsrSessionTests : public test::ParakeetModelHubTest {
protected:
    SlidingWindowAsrSessionTests() {
        place(AsrModels::defaultCacheDirectory(AsrModelVersion::v3), v3Models,
              {{"parakeet_vocab.json", vocabularyList(3)}});
        place(root_ / "data" / "Kestrune" / "Models" / "parakeet-eou-streaming" /
                  "parakeet-eou-streaming" / "160ms",
              eouModels, {{"vocab.json", R"({"5": "\u2581five"})"}});
    }

    std::vector<std::string> messages() const { return logs_.sink().messages(category); }

    std::size_t count(const std::string& message) const {
        const std::vector<std::string> all = messages();
        return std::size_t(std::ranges::count(all, message));
    }

    // Yields until the session has logged `message`.
    void waitForMessage(const std::string& message) const {
        while (count(message) == 0) {
            std::this_thread::yield();
        }
    }

    const test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
};

TEST_F(SlidingWindowAsrSessionTests, OneSourceAskedTwiceGetsOneStream) {
    SlidingWindowAsrSession session;
    const auto first =
        session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto second =
        session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::custom(4.0, 0.5));

    EXPECT_EQ(first, second);
    EXPECT_EQ(second->config(), SlidingWindowAsrConfig::defaultConfig());
    EXPECT_EQ(count("Stream already exists for source: microphone. Returning existing stream."),
              1u);
    EXPECT_EQ(count("Creating new stream for source: microphone"), 1u);
    EXPECT_EQ(session.getStream(AudioSource::microphone), first);
    EXPECT_TRUE(hub_.requestPaths().empty());
}

TEST_F(SlidingWindowAsrSessionTests, TwoSourcesShareOneModelSet) {
    SlidingWindowAsrSession session;
    const auto microphone =
        session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto system =
        session.createStream(AudioSource::system, SlidingWindowAsrConfig::streaming());

    EXPECT_NE(microphone, system);
    EXPECT_EQ(system->source(), AudioSource::system);
    EXPECT_EQ(count("Loading ASR models for session..."), 1u);
    EXPECT_TRUE(session.loadedModels().has_value());
    EXPECT_EQ(session.activeStreams().size(), 2u);

    session.removeStream(AudioSource::system);
    session.removeStream(AudioSource::system);
    EXPECT_EQ(count("Removed stream for source: system"), 1u);
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
}

TEST_F(SlidingWindowAsrSessionTests, CleanupCancelsStreamsResetsEnginesAndForgetsTheModels) {
    SlidingWindowAsrSession session;
    const auto stream =
        session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto updates = stream->transcriptionUpdates();
    const auto engine =
        session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::microphone);
    // An engine of another variant for the same source is the same engine.
    EXPECT_EQ(session.createEngine(StreamingModelVariant::nemotron560ms, AudioSource::microphone),
              engine);
    EXPECT_EQ(count("Engine already exists for source: microphone. Returning existing engine."),
              1u);
    EXPECT_EQ(engine->displayName(), StreamingModelVariant::parakeetEou160ms.displayName());

    session.cleanup();

    EXPECT_EQ(updates.next(), std::nullopt);
    EXPECT_EQ(session.getStream(AudioSource::microphone), nullptr);
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);
    EXPECT_FALSE(session.loadedModels().has_value());
    const std::vector<std::string> all = messages();
    const auto from = std::ranges::find(all, "Cleaning up SlidingWindowAsrSession...");
    EXPECT_THAT(std::vector<std::string>(from, all.end()),
                ElementsAre("Cleaning up SlidingWindowAsrSession...",
                            "Cancelled stream for source: microphone",
                            "Reset engine for source: microphone",
                            "SlidingWindowAsrSession cleanup complete"));

    const auto again =
        session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    EXPECT_NE(again, stream);
    EXPECT_EQ(count("Loading ASR models for session..."), 2u);
}

TEST_F(SlidingWindowAsrSessionTests, AFailedResetStillRemovesTheEngineAndIsLogged) {
    SlidingWindowAsrSession session(
        [] { return test::FrameEchoModels().models(); },
        [](const StreamingModelVariant&) { return std::make_unique<GatedEngine>(nullptr, true); });
    session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::system);
    EXPECT_EQ(count("Creating Parakeet EOU 120M (160ms) engine for source: system"), 1u);

    session.cleanup();

    EXPECT_EQ(session.getEngine(AudioSource::system), nullptr);
    EXPECT_EQ(count("Reset engine for source: system"), 1u);
}

TEST_F(SlidingWindowAsrSessionTests, FailuresStoreNothing) {
    int loads = 0;
    SlidingWindowAsrSession session(
        [&loads]() -> AsrModels {
            ++loads;
            throw std::runtime_error("no models here");
        },
        [](const StreamingModelVariant&) { return std::make_unique<GatedEngine>(nullptr, false); });
    EXPECT_THROW(
        session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()),
        std::runtime_error);
    EXPECT_FALSE(session.loadedModels().has_value());
    EXPECT_EQ(session.getStream(AudioSource::microphone), nullptr);

    SlidingWindowAsrSession loaded(
        [] { return test::FrameEchoModels().models(); },
        [](const StreamingModelVariant&) { return std::make_unique<GatedEngine>(nullptr, false); });
    try {
        loaded.createStream(AudioSource::microphone, SlidingWindowAsrConfig::custom(20.0, 0.8));
        ADD_FAILURE() << "a window of 24 s was accepted";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::invalidConfiguration);
    }
    EXPECT_TRUE(loaded.activeStreams().empty());
    // The failed stream does not block the next one for its source.
    EXPECT_NE(loaded.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()),
              nullptr);
}

TEST_F(SlidingWindowAsrSessionTests, OverlappingCreationsForOneSourceShareTheFirstResult) {
    const auto loading = std::make_shared<Gate>();
    const auto engineLoading = std::make_shared<Gate>();
    SlidingWindowAsrSession session(
        [loading] {
            loading->pass();
            return test::FrameEchoModels().models();
        },
        [engineLoading](const StreamingModelVariant&) {
            return std::make_unique<GatedEngine>(engineLoading, false);
        });

    auto firstStream = std::async(std::launch::async, [&] {
        return session.createStream(AudioSource::microphone,
                                    SlidingWindowAsrConfig::defaultConfig());
    });
    loading->waitForArrivals(1);
    auto secondStream = std::async(std::launch::async, [&] {
        return session.createStream(AudioSource::microphone,
                                    SlidingWindowAsrConfig::defaultConfig());
    });
    waitForMessage("Waiting for the stream being created for source: microphone");
    loading->open();
    EXPECT_EQ(firstStream.get(), secondStream.get());
    EXPECT_EQ(count("Creating new stream for source: microphone"), 1u);

    auto firstEngine = std::async(std::launch::async, [&] {
        return session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::system);
    });
    engineLoading->waitForArrivals(1);
    auto secondEngine = std::async(std::launch::async, [&] {
        return session.createEngine(StreamingModelVariant::parakeetEou320ms, AudioSource::system);
    });
    waitForMessage("Waiting for the engine being created for source: system");
    engineLoading->open();
    const auto engine = firstEngine.get();
    EXPECT_EQ(secondEngine.get(), engine);
    EXPECT_EQ(session.getEngine(AudioSource::system), engine);
}

} // namespace slidingWindowAsrSessionTests
} // namespace
} // namespace kestrune
