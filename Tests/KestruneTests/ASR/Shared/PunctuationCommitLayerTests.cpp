/*
 * Checks how partial transcripts are split into committed text and a ghost tail, and what commits
 * that tail: a punctuation mark, a quiet period, the end of an utterance or a manual call.
 * makeLayer connects a layer to a scheduler and clock driven by hand and records each reported
 * update, so tests can compare the number of updates as well as their content. Tests let time pass
 * through advance, which may fire a due timer before it returns.
 */
#include "Kestrune/ASR/Shared/PunctuationCommitLayer.h"
#include "Kestrune/Shared/Concurrency/ReentrantCallError.h"
#include "Support/ManualScheduler.h"
#include "Support/ManualWallClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

constexpr double debounceSeconds = 1.5;

class PunctuationCommitLayerTests : public testing::Test {
protected:
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    std::shared_ptr<test::ManualWallClock> clock = std::make_shared<test::ManualWallClock>();
    std::vector<CommitLayerUpdate> updates;

    // The callback captures the fixture, whose updates vector outlives the layers, since those are
    // local to the test bodies.
    std::unique_ptr<PunctuationCommitLayer> makeLayer(bool commitOnTimeout = true) {
        auto layer = std::make_unique<PunctuationCommitLayer>(debounceSeconds,
                                                              std::set<std::string>{".", "!", "?"},
                                                              commitOnTimeout, scheduler, clock);
        layer->setUpdateCallback(
            [this](const CommitLayerUpdate& update) { updates.push_back(update); });
        return layer;
    }

    // Moves the scheduler and the clock together.
    void advance(std::chrono::nanoseconds step) {
        // The clock has to move first. A timer that fires inside the scheduler's advance stamps
        // its update with the clock's time, and in the other order it would carry the time before
        // the step.
        clock->advance(std::chrono::duration_cast<WallClock::TimePoint::duration>(step));
        scheduler->advance(step);
    }
};

TEST_F(PunctuationCommitLayerTests, CommitsUpToTheLastMarkWithTheWhitespaceAfterIt) {
    struct Case {
        const char* text;
        const char* committed;
        const char* ghost;
        const char* mark;
    };
    // The split follows the last mark, so "Why? Because. So" reports "." and not "?", and
    // "Wait..." is cut after its third dot. Whitespace after the mark is kept as it is, including
    // line breaks and the no-break space; if there is none, as in "Hello world.", one space is
    // added.
    const Case cases[] = {
        {"Hello world. How are", "Hello world. ", "How are", "."},
        {"Hello world.", "Hello world. ", "", "."},
        {"Wait... what", "Wait... ", "what", "."},
        {"Yes.  No", "Yes.  ", "No", "."},
        {"Done!\n\tNext", "Done!\n\t", "Next", "!"},
        {"Why? Because. So", "Why? Because. ", "So", "."},
        {"Really?\u00a0Yes", "Really?\u00a0", "Yes", "?"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        updates.clear();
        // Committed text builds up inside a layer, so each row needs a new one.
        const auto layer = makeLayer();
        const CommitLayerUpdate update = layer->processPartialText(row.text);
        EXPECT_EQ(update.committedText, row.committed);
        EXPECT_EQ(update.ghostText, row.ghost);
        EXPECT_EQ(update.totalText, std::string(row.committed) + row.ghost);
        EXPECT_EQ(update.lastCommitReason, CommitReason::punctuation(row.mark));
        EXPECT_EQ(update.timestamp, clock->now());
        // The callback gets the same update that the call returns, and gets it once.
        EXPECT_EQ(updates, std::vector<CommitLayerUpdate>{update});
        EXPECT_EQ(scheduler->pendingCount(), 0u) << "a punctuation commit starts no timer";
    }
}

TEST_F(PunctuationCommitLayerTests, MarksAreWholeCharacters) {
    const auto layer = makeLayer();
    // The full stop carries a combining accent: one character that is no mark.
    const CommitLayerUpdate update = layer->processPartialText("a.\u0301 b");
    EXPECT_EQ(update.committedText, "");
    EXPECT_EQ(update.ghostText, "a.\u0301 b");
    EXPECT_EQ(update.lastCommitReason, std::nullopt);
}

TEST_F(PunctuationCommitLayerTests, IllFormedTextIsSplitAtTheRightPlace) {
    const auto layer = makeLayer();
    // Each broken byte becomes U+FFFD, which takes three bytes in UTF-8. The part up to the split
    // is 6 bytes long as given and 8 once repaired, so a position measured in the raw text would
    // cut the repaired text too early.
    const CommitLayerUpdate update = layer->processPartialText("caf\xC3. \xFFok");
    EXPECT_EQ(update.committedText, "caf\uFFFD. ");
    EXPECT_EQ(update.ghostText, "\uFFFDok");
}

TEST_F(PunctuationCommitLayerTests, AQuietTailIsCommittedAfterTheDebounceTime) {
    const auto layer = makeLayer();
    const CommitLayerUpdate ghost = layer->processPartialText("hello");
    // Without a mark the whole text stays ghost, and this first update is already reported.
    EXPECT_EQ(ghost.ghostText, "hello");
    EXPECT_EQ(ghost.totalText, "hello");
    EXPECT_EQ(ghost.lastCommitReason, std::nullopt);

    // One nanosecond short of the 1.5 seconds nothing may happen; the next nanosecond reaches the
    // limit, and the commit is due exactly there.
    advance(1500ms - 1ns);
    EXPECT_EQ(updates.size(), 1u);
    advance(1ns);

    ASSERT_EQ(updates.size(), 2u);
    // Unlike a punctuation commit, a timeout adds no trailing space.
    EXPECT_EQ(updates[1].committedText, "hello");
    EXPECT_EQ(updates[1].ghostText, "");
    EXPECT_EQ(updates[1].totalText, "hello");
    EXPECT_EQ(updates[1].lastCommitReason, CommitReason::debounceTimeout());
    EXPECT_EQ(updates[1].timestamp, clock->now());
    EXPECT_EQ(layer->lastUpdateTime(), clock->now());
}

TEST_F(PunctuationCommitLayerTests, WithoutCommitOnTimeoutTheTimerDoesNothing) {
    const auto layer = makeLayer(false);
    layer->processPartialText("hello");
    advance(1h);
    EXPECT_EQ(updates.size(), 1u);
    // The ghost survives the hour untouched and can still be committed by hand.
    EXPECT_EQ(layer->manualCommit().committedText, "hello");
}

TEST_F(PunctuationCommitLayerTests, OnlyTheNewestTimerCommits) {
    // Even when the first timer's cancellation comes too late to stop it.
    scheduler->honoursCancellation = false;
    const auto layer = makeLayer();
    layer->processPartialText("hello");
    // The first timer is due at 1.5 s. The new text at 1 s starts another, due at 2.5 s. At 1.5 s
    // the old timer still runs but must commit nothing; at 2.5 s the new one commits the longer
    // text.
    advance(1s);
    layer->processPartialText("hello there");
    advance(500ms);
    EXPECT_EQ(updates.size(), 2u) << "the first timer is outdated";
    advance(1s);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].committedText, "hello there");
    EXPECT_EQ(updates[2].lastCommitReason, CommitReason::debounceTimeout());
}

TEST_F(PunctuationCommitLayerTests, EndOfUtteranceWithoutGhostStillReportsItsReason) {
    const auto layer = makeLayer();
    layer->processPartialText("Hi. ");
    // The ghost is empty because "Hi. " was committed whole, but the call still produces an
    // update, as does the manual commit below.
    const CommitLayerUpdate update = layer->processEOU();
    EXPECT_EQ(update.committedText, "Hi. ");
    EXPECT_EQ(update.ghostText, "");
    EXPECT_EQ(update.totalText, "Hi. ");
    EXPECT_EQ(update.lastCommitReason, CommitReason::endOfUtterance());
    EXPECT_EQ(updates.back(), update);
    EXPECT_EQ(layer->manualCommit().lastCommitReason, CommitReason::manualCommit());
}

TEST_F(PunctuationCommitLayerTests, CommittingTheGhostSeparatesItFromTheCommittedText) {
    const auto layer = makeLayer();
    layer->processPartialText("a");
    layer->manualCommit();
    layer->processPartialText("b");
    // The two commits are joined by one space, as neither text brings its own.
    EXPECT_EQ(layer->processEOU().committedText, "a b");

    const auto spaced = makeLayer();
    spaced->processPartialText("Hi. b");
    EXPECT_EQ(spaced->processEOU().committedText, "Hi. b") << "no second space";
}

// A commit that ends without punctuation leaves no separator; the words
// that follow must not run into its last one.
TEST_F(PunctuationCommitLayerTests, TextAfterACommitWithoutPunctuationIsSeparated) {
    const auto layer = makeLayer();
    layer->processPartialText("a b");
    layer->manualCommit();

    const CommitLayerUpdate ghost = layer->processPartialText("c");
    EXPECT_EQ(ghost.committedText, "a b");
    // The separator shows in the total while the committed text is still "a b", so the total is
    // not always the two parts simply put together.
    EXPECT_EQ(ghost.totalText, "a b c");

    // This text replaces the ghost "c" instead of extending it, so the word is committed once.
    const CommitLayerUpdate punctuation = layer->processPartialText("c.");
    EXPECT_EQ(punctuation.committedText, "a b c. ");
    EXPECT_EQ(punctuation.totalText, "a b c. ");

    layer->processPartialText("d");
    // Two seconds exceed the debounce time, so "d" is committed by the timer before "e!" arrives.
    advance(2s);
    EXPECT_EQ(layer->processPartialText("e!").committedText, "a b c. d e! ");
}

TEST_F(PunctuationCommitLayerTests, ResetEmptiesTheTextsAndStopsTheTimer) {
    const auto layer = makeLayer();
    // The first text commits "One. " and starts no timer although "two" remains as ghost; the
    // second has no mark and starts the one timer counted below.
    layer->processPartialText("One. two");
    layer->processPartialText("two three");
    EXPECT_EQ(scheduler->pendingCount(), 1u);

    layer->reset();

    EXPECT_EQ(scheduler->pendingCount(), 0u);
    // Two updates came from the texts and the third from reset itself, which reports empty texts
    // and no reason.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].committedText, "");
    EXPECT_EQ(updates[2].ghostText, "");
    EXPECT_EQ(updates[2].totalText, "");
    EXPECT_EQ(updates[2].lastCommitReason, std::nullopt);
    advance(1h);
    EXPECT_EQ(updates.size(), 3u);
    EXPECT_EQ(layer->processPartialText("x").totalText, "x");
}

TEST_F(PunctuationCommitLayerTests, AReleasedLayerLeavesItsTimerWithoutEffect) {
    auto layer = makeLayer();
    layer->processPartialText("hello");
    // This is the reset of the unique_ptr, which destroys the layer, not the layer's own reset.
    // The timer stays behind in the scheduler and must not reach the destroyed object when its
    // time comes.
    layer.reset();
    advance(1h);
    EXPECT_EQ(updates.size(), 1u);
}

TEST_F(PunctuationCommitLayerTests, UnusableDebounceTimesAreRefused) {
    // The last value is finite, but 1e10 seconds are 1e19 nanoseconds, more than the roughly
    // 9.22e18 that a signed 64-bit count can hold.
    for (const double seconds : {-0.001, std::nan(""), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e10}) {
        EXPECT_THROW(PunctuationCommitLayer(seconds, {"."}, true, scheduler, clock),
                     std::invalid_argument)
            << seconds;
    }
    // Zero is the smallest accepted time. The last update time starts as the time of construction.
    const PunctuationCommitLayer immediate(0, {"."}, true, scheduler, clock);
    EXPECT_EQ(immediate.debounceTimeout(), 0);
    EXPECT_EQ(immediate.punctuationMarks(), std::set<std::string>{"."});
    EXPECT_TRUE(immediate.commitOnTimeout());
    EXPECT_EQ(immediate.lastUpdateTime(), clock->now());
}

TEST_F(PunctuationCommitLayerTests, ACallbackCallingBackInIsRefused) {
    const auto layer = makeLayer();
    bool refused = false;
    // Replaces the recording callback. The error is caught inside the callback, so
    // processPartialText below can finish normally, and the flag shows that the callback did run
    // and was refused.
    layer->setUpdateCallback([&](const CommitLayerUpdate&) {
        try {
            layer->manualCommit();
        } catch (const ReentrantCallError&) {
            refused = true;
        }
    });
    layer->processPartialText("hello");
    EXPECT_TRUE(refused);
}

} // namespace
} // namespace kestrune
