// How the Transcripts workspace moves when the library turns empty or
// non-empty: the filter chips come down from the top and fade, the
// statistics bar fades, the empty state grows in and shrinks away; with
// reduced motion nothing moves, things only fade. Time is the fixture's
// manual clock.
#include "HistoryViewTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/Motion/VLTransitionEffect.h"
#include "Velmora/Views/Transcripts/HistoryEmptyState.h"

#include <QCoreApplication>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::saveScreenshot;

// Long enough for every curve of the workspace to come to rest.
constexpr auto settleTime = 2s;

// Gives nullopt for a null section, for one with no graphics effect and for one whose effect is of
// another type, since qobject_cast passes null through. A test can therefore compare with nullopt
// to say that no transition is attached.
std::optional<VLTransition::Frame> frameOf(const QWidget* section) {
    if (section == nullptr) {
        return std::nullopt;
    }
    if (const auto* effect = qobject_cast<const VLTransitionEffect*>(section->graphicsEffect())) {
        return effect->frame();
    }
    return std::nullopt;
}

// Both bounds are strict, so an opacity of exactly 0 or 1 counts as having ended, not as fading.
bool isFading(const VLTransition::Frame& frame) {
    return frame.opacity > 0.0 && frame.opacity < 1.0;
}

class HistoryViewTransitionsTest : public test::HistoryViewFixture {
protected:
    // The rows that hold the chips and the bar, which enter and leave.
    QWidget* chipsRow() const {
        // The transition's effect is looked for on the row, hence the step up to the parent. The
        // chips must exist even while hidden, because the lookup is dereferenced unchecked.
        return view->findChild<QWidget*>("historyFilterChips")->parentWidget();
    }
    QWidget* statsRow() const {
        return view->findChild<QWidget*>("historyStatsBar")->parentWidget();
    }
    QList<HistoryEmptyState*> emptyStates() const {
        // A widget released with deleteLater stays a child of the view until its deferred delete
        // is delivered. Flushing those first keeps finished states out of the count, but a pointer
        // kept from an earlier call may be dead afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->findChildren<HistoryEmptyState*>();
    }
    void settle() {
        // The clock goes first: transitions that end during the advance may queue deletions, which
        // the next line then carries out.
        clock.advance(settleTime);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(HistoryViewTransitionsTest, TheFirstRecordBringsTheBarsInAsTheEmptyStateShrinksAway) {
    openLibrary();
    showView();
    ASSERT_EQ(emptyStates().size(), 1);
    EXPECT_EQ(frameOf(emptyStates().front()), std::nullopt) << "opening moves nothing";
    EXPECT_TRUE(chipsRow()->isHidden());

    const TranscriptionRecord first = add("First words", now.addSecs(-60));
    // Short enough to catch all the transitions midway, which the strict comparisons below depend
    // on.
    clock.advance(60ms);
    const std::optional<VLTransition::Frame> chips = frameOf(chipsRow());
    ASSERT_TRUE(chips.has_value());
    EXPECT_TRUE(chipsRow()->isVisible());
    EXPECT_TRUE(isFading(*chips));
    EXPECT_LT(chips->offset.y(), 0.0) << "the chips come down from the top";
    const std::optional<VLTransition::Frame> stats = frameOf(statsRow());
    ASSERT_TRUE(stats.has_value());
    EXPECT_TRUE(isFading(*stats));
    EXPECT_TRUE(stats->offset.isNull()) << "the bar only fades";
    ASSERT_EQ(emptyStates().size(), 1);
    const std::optional<VLTransition::Frame> leaving = frameOf(emptyStates().front());
    ASSERT_TRUE(leaving.has_value());
    EXPECT_TRUE(isFading(*leaving));
    EXPECT_LT(leaving->scale, 1.0);
    // Strictly between transitionScale and 1.0 means the shrinking has begun but not reached its
    // end.
    EXPECT_GT(leaving->scale, HistoryEmptyState::transitionScale);
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-transition-first-record"));

    settle();
    EXPECT_TRUE(emptyStates().isEmpty()) << "the empty state is gone, not only hidden";
    // The search covers the whole widget tree, so an effect left behind on any section fails here,
    // even one at full opacity.
    EXPECT_TRUE(view->findChildren<VLTransitionEffect*>().isEmpty());
    EXPECT_TRUE(chipsRow()->isVisible());

    // Deleting the last record runs it all backwards.
    manager->deleteRecord(first);
    clock.advance(60ms);
    ASSERT_TRUE(frameOf(chipsRow()).has_value());
    // The offset is negative in both directions: the chips leave towards the edge they came from.
    EXPECT_LT(frameOf(chipsRow())->offset.y(), 0.0) << "the chips go up";
    ASSERT_EQ(emptyStates().size(), 1);
    ASSERT_TRUE(frameOf(emptyStates().front()).has_value());
    EXPECT_LT(frameOf(emptyStates().front())->scale, 1.0);
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-transition-last-record-deleted"));
    settle();
    EXPECT_TRUE(chipsRow()->isHidden());
    EXPECT_TRUE(statsRow()->isHidden());
    EXPECT_EQ(emptyStates().size(), 1);
    EXPECT_TRUE(view->findChildren<VLTransitionEffect*>().isEmpty());
}

TEST_F(HistoryViewTransitionsTest, ASearchThatEmptiesTheLibraryGrowsTheOtherVariantInGently) {
    openLibrary();
    showView();
    manager->setSearchQuery("zebra");
    clock.advance(100ms);
    const QList<HistoryEmptyState*> states = emptyStates();
    // Unlike the first record's case, no leaving state remains beside the new one, so the count is
    // already one while the new variant is still fading in.
    ASSERT_EQ(states.size(), 1) << "the other variant replaces the first at once";
    EXPECT_EQ(states.front()->objectName(), "historySearchEmptyState");
    const std::optional<VLTransition::Frame> frame = frameOf(states.front());
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(isFading(*frame));
    settle();
    // At rest the effect has been taken off, not merely left at full opacity.
    EXPECT_EQ(frameOf(emptyStates().front()), std::nullopt);
}

TEST_F(HistoryViewTransitionsTest, WithReducedMotionNothingMoves) {
    openLibrary();
    HistoryView::Environment still = environment();
    // Set before showView, which takes the environment over by move.
    still.reduceMotion = true;
    showView(std::move(still));
    add("First words", now.addSecs(-60));
    clock.advance(60ms);
    // value(0) yields a null pointer for an empty list where front() would be undefined. frameOf
    // turns that null into nullopt, so a missing state fails the assertion in the loop instead of
    // crashing.
    const QWidget* leavingEmptyState = emptyStates().value(0);
    for (const QWidget* section :
         std::initializer_list<const QWidget*>{chipsRow(), statsRow(), leavingEmptyState}) {
        const std::optional<VLTransition::Frame> frame = frameOf(section);
        ASSERT_TRUE(frame.has_value());
        EXPECT_TRUE(isFading(*frame));
        EXPECT_TRUE(frame->offset.isNull());
        EXPECT_DOUBLE_EQ(frame->scale, 1.0);
    }
    settle();
    EXPECT_TRUE(emptyStates().isEmpty());
    EXPECT_TRUE(chipsRow()->isVisible());
}

TEST_F(HistoryViewTransitionsTest, ChangesHalfWayLeaveOneEmptyStateAndNoEffects) {
    openLibrary();
    showView();
    // Changes come 25 ms apart, while the first test still finds transitions midway at 60 ms, so
    // each change interrupts the one before. The ten rounds take 500 ms in total.
    for (int change = 0; change < 10; ++change) {
        const TranscriptionRecord record = add("Back and forth", now.addSecs(-60));
        clock.advance(25ms);
        manager->deleteRecord(record);
        clock.advance(25ms);
        // Two allows for one state leaving while another enters. If interrupted states were never
        // released, the count would climb with the rounds.
        EXPECT_LE(emptyStates().size(), 2) << "leaving states go when they have left";
    }
    settle();
    ASSERT_EQ(emptyStates().size(), 1);
    EXPECT_TRUE(emptyStates().front()->isVisible());
    EXPECT_TRUE(chipsRow()->isHidden());
    EXPECT_TRUE(view->findChildren<VLTransitionEffect*>().isEmpty());

    // An ordinary change after the interrupted ones must still run to its end.
    add("To stay", now.addSecs(-60));
    settle();
    EXPECT_TRUE(emptyStates().isEmpty());
    EXPECT_TRUE(chipsRow()->isVisible());
    EXPECT_TRUE(statsRow()->isVisible());
}

} // namespace
} // namespace velmora
