// How the sections of the Dictation home enter and leave: the result cards
// and the statistics slide up from the bottom and fade, the empty card
// shrinks and fades, the mode guide moves up and fades; with reduced motion
// all of them only fade. Time is the fixture's manual clock.
#include "Velmora/Design/Motion/VLTransitionEffect.h"
#include "Velmora/Views/Home/HomeEmptyResultCard.h"
#include "Velmora/Views/Home/HomeLastResultSection.h"
#include "Velmora/Views/Home/HomeModeControlCard.h"
#include "Velmora/Views/Home/HomeModeGuide.h"
#include "Velmora/Views/Home/HomeSmartPreviewCard.h"
#include "Velmora/Views/Home/HomeStatisticsCard.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "Views/Home/MainWindowHomeViewFixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using test::saveHome;
using MainWindowHomeTransitionsTest = test::MainWindowHomeViewFixture;

// Long enough for every curve of the home to come to rest.
constexpr auto settleTime = 2s;

// The frame a section is drawn at while it moves; nothing at rest.
std::optional<VLTransition::Frame> frameOf(const QWidget& section) {
    // The cast gives null both for a section with no graphics effect and for one with an effect of
    // another class, so either reads as being at rest.
    if (const auto* effect = qobject_cast<const VLTransitionEffect*>(section.graphicsEffect())) {
        return effect->frame();
    }
    return std::nullopt;
}

// Both bounds are strict: an opacity of 0.4 counts as fading, while exactly 0.0 or 1.0 is an end
// of the curve and does not.
bool isFading(const VLTransition::Frame& frame) {
    return frame.opacity > 0.0 && frame.opacity < 1.0;
}

TEST_F(MainWindowHomeTransitionsTest, OpeningTheHomeMovesNothing) {
    // Both texts are set before show(), so the view is built with its results in place. The same
    // calls after show() would start a transition, as the next test relies on.
    state.setLastTranscription(QStringLiteral("Already there."));
    state.setSmartModePreview(QStringLiteral("Already there, cleaned."));
    MainWindowHomeView& home = show(environment());
    // The casts give the three classes one pointer type, without which the braced list has no
    // element type to loop over.
    for (const QWidget* section : {static_cast<const QWidget*>(&home.lastResultSection()),
                                   static_cast<const QWidget*>(&home.smartPreviewCard()),
                                   static_cast<const QWidget*>(&home.modeGuide())}) {
        EXPECT_TRUE(section->isVisibleTo(&home));
        EXPECT_EQ(frameOf(*section), std::nullopt);
    }
    // This searches the whole tree, so a section not named in the loop may not be moving either.
    EXPECT_TRUE(home.findChildren<VLTransitionEffect*>().isEmpty());
}

TEST_F(MainWindowHomeTransitionsTest, TheLastResultSlidesUpAsTheEmptyCardShrinksAway) {
    MainWindowHomeView& home = show(environment());
    HomeEmptyResultCard& empty = home.emptyResultCard();
    HomeLastResultSection& result = home.lastResultSection();

    state.setLastTranscription(QStringLiteral("Ship the draft on Friday."));
    // One change starts two transitions, and 90 ms lands in the middle of both. The clock moves
    // only when the test advances it, so the frames read below do not depend on how fast the
    // machine is.
    harness.clock.advance(90ms);
    ASSERT_TRUE(result.isVisibleTo(&home)) << "it takes its place at once";
    ASSERT_TRUE(empty.isVisibleTo(&home)) << "it keeps its place while it leaves";
    const std::optional<VLTransition::Frame> entering = frameOf(result);
    ASSERT_TRUE(entering.has_value());
    EXPECT_TRUE(isFading(*entering));
    EXPECT_GT(entering->offset.y(), 0.0) << "it comes up from below";
    EXPECT_DOUBLE_EQ(entering->scale, 1.0);
    const std::optional<VLTransition::Frame> leaving = frameOf(empty);
    ASSERT_TRUE(leaving.has_value());
    EXPECT_TRUE(isFading(*leaving));
    // transitionScale is the size at which the card ends. Lying strictly between it and 1.0 shows
    // that the shrinking has begun and is not yet over.
    EXPECT_GT(leaving->scale, HomeEmptyResultCard::transitionScale);
    EXPECT_LT(leaving->scale, 1.0);
    // The empty card shrinks in place; only the arriving result changes its position.
    EXPECT_TRUE(leaving->offset.isNull());
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-transition-result-entering")));

    // The leaving card is hidden only once its curve has ended, and the arriving one loses its
    // effect instead of keeping one at full opacity.
    harness.clock.advance(settleTime);
    EXPECT_FALSE(empty.isVisibleTo(&home));
    EXPECT_TRUE(result.isVisibleTo(&home));
    EXPECT_EQ(frameOf(result), std::nullopt);

    // The Smart card follows from the bottom, and leaves the same way.
    state.setSmartModePreview(QStringLiteral("Ship the draft on Friday, please."));
    // The previous transitions are at rest by now, so this frame belongs to the Smart card's own
    // entrance.
    harness.clock.advance(60ms);
    const std::optional<VLTransition::Frame> smart = frameOf(home.smartPreviewCard());
    ASSERT_TRUE(smart.has_value());
    EXPECT_GT(smart->offset.y(), 0.0);
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-transition-smart-entering")));
    harness.clock.advance(settleTime);
    EXPECT_EQ(frameOf(home.smartPreviewCard()), std::nullopt);

    home.smartPreviewCard().dismissButton().click();
    harness.clock.advance(60ms);
    ASSERT_TRUE(home.smartPreviewCard().isVisibleTo(&home));
    // This assertion guards the dereference on the next line. Asking for the frame twice is fine,
    // since no time passes between the two calls.
    ASSERT_TRUE(frameOf(home.smartPreviewCard()).has_value());
    EXPECT_GT(frameOf(home.smartPreviewCard())->offset.y(), 0.0) << "it goes down";
    harness.clock.advance(settleTime);
    EXPECT_FALSE(home.smartPreviewCard().isVisibleTo(&home));
    // After an entrance and an exit no effect may remain on any section, hidden ones included.
    EXPECT_TRUE(home.findChildren<VLTransitionEffect*>().isEmpty());
}

TEST_F(MainWindowHomeTransitionsTest, TheGuideMovesUpAndFadesWhenHidden) {
    MainWindowHomeView& home = show(environment());
    HomeModeGuide& guide = home.modeGuide();
    guide.hideButton().click();
    harness.clock.advance(90ms);
    // The guide has to stay visible during its exit; hiding it on the click would leave nothing to
    // animate.
    ASSERT_TRUE(guide.isVisibleTo(&home));
    const std::optional<VLTransition::Frame> frame = frameOf(guide);
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(isFading(*frame));
    // Widget coordinates grow downwards in Qt, so a negative y is a move up. The cards that come
    // from the bottom have a positive one.
    EXPECT_LT(frame->offset.y(), 0.0) << "it leaves towards the top";
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-transition-guide-leaving")));
    harness.clock.advance(settleTime);
    EXPECT_FALSE(guide.isVisibleTo(&home));
    EXPECT_EQ(frameOf(guide), std::nullopt);
}

TEST_F(MainWindowHomeTransitionsTest, TheStatisticsSlideInWithTheFirstRecord) {
    MainWindowHomeView& home = show(environment());
    HomeStatisticsCard& statistics = home.statisticsCard();
    // The history starts without records, so the card is hidden and its later appearance must come
    // from the record added here.
    ASSERT_FALSE(statistics.isVisibleTo(&home));
    ASSERT_TRUE(harness.history
                    ->addRecord(QStringLiteral("first words"), std::nullopt, QStringLiteral("en"),
                                12, QStringLiteral("Local (whisper.cpp)"), std::nullopt,
                                std::nullopt, TranscriptQualityState::good, std::nullopt,
                                std::nullopt, std::nullopt, false, harness.wallClock())
                    .has_value());
    // The card appears through the event loop and not inside addRecord(), so the test has to wait.
    // That wait takes real time only: the manual clock stands still, and the 90 ms below are all
    // that the transition has run.
    ASSERT_TRUE(runEventLoopUntil([&] { return statistics.isVisibleTo(&home); }));
    harness.clock.advance(90ms);
    const std::optional<VLTransition::Frame> frame = frameOf(statistics);
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(isFading(*frame));
    EXPECT_GT(frame->offset.y(), 0.0);
    harness.clock.advance(settleTime);
    EXPECT_EQ(frameOf(statistics), std::nullopt);
    EXPECT_TRUE(statistics.isVisibleTo(&home));
}

TEST_F(MainWindowHomeTransitionsTest, WithReducedMotionTheSectionsOnlyFade) {
    // environment() returns with reduceMotion off, so the copy is changed before the view is built
    // from it.
    MainWindowHomeView::Environment still = environment();
    still.reduceMotion = true;
    MainWindowHomeView& home = show(std::move(still));

    // These three calls set four sections moving at once: the result and the Smart card enter,
    // while the empty card and the guide leave.
    state.setLastTranscription(QStringLiteral("Quietly now."));
    state.setSmartModePreview(QStringLiteral("Quietly, now."));
    home.modeGuide().hideButton().click();
    harness.clock.advance(90ms);
    for (const QWidget* section : {static_cast<const QWidget*>(&home.lastResultSection()),
                                   static_cast<const QWidget*>(&home.smartPreviewCard()),
                                   static_cast<const QWidget*>(&home.emptyResultCard()),
                                   static_cast<const QWidget*>(&home.modeGuide())}) {
        // Each section must have a frame of its own. The class name in the messages tells which of
        // the four failed.
        const std::optional<VLTransition::Frame> frame = frameOf(*section);
        ASSERT_TRUE(frame.has_value()) << section->metaObject()->className();
        EXPECT_TRUE(isFading(*frame)) << section->metaObject()->className();
        // No offset and a scale of 1.0 leave opacity as the one thing that changes, for entering
        // and leaving sections alike.
        EXPECT_TRUE(frame->offset.isNull()) << section->metaObject()->className();
        EXPECT_DOUBLE_EQ(frame->scale, 1.0) << section->metaObject()->className();
    }
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-transition-reduced-motion")));
    harness.clock.advance(settleTime);
    // Reduced motion changes the way, not the outcome: what left is hidden and what came stays
    // visible, with no effect remaining.
    EXPECT_FALSE(home.emptyResultCard().isVisibleTo(&home));
    EXPECT_FALSE(home.modeGuide().isVisibleTo(&home));
    EXPECT_TRUE(home.smartPreviewCard().isVisibleTo(&home));
    EXPECT_TRUE(home.findChildren<VLTransitionEffect*>().isEmpty());
}

TEST_F(MainWindowHomeTransitionsTest, AnotherActiveModeCrossFadesTheActiveRow) {
    MainWindowHomeView::Environment still = environment();
    // A cross-fade is no movement: it stays with reduced motion.
    still.reduceMotion = true;
    MainWindowHomeView& home = show(std::move(still));
    const HomeModeControlCard& card = home.modeControlCard();
    // The mode is changed on the manager, not through the card, so the card has to notice the
    // change itself.
    harness.modes->setActiveMode(BuiltInModes::email());
    harness.clock.advance(40ms);
    const std::optional<VLTransition::Frame> frame = frameOf(card.activeRow());
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(isFading(*frame));
    EXPECT_TRUE(frame->offset.isNull());
    // The name is already the new one 40 ms into the fade, so the text is swapped before the row
    // is back at full opacity.
    EXPECT_EQ(card.modeName().text(), BuiltInModes::email().name) << "the new mode fades in";
    harness.clock.advance(settleTime);
    EXPECT_EQ(frameOf(card.activeRow()), std::nullopt);

    // A redraw for anything else leaves the row as it is.
    harness.defaults->setBoolean(QStringLiteral("unrelatedSetting"), true);
    // The clock is not advanced after the write, so a fade started by it could not have run out
    // unseen.
    EXPECT_EQ(frameOf(card.activeRow()), std::nullopt);
}

TEST_F(MainWindowHomeTransitionsTest, ResultsChangedHalfWaySettleOnTheLastState) {
    MainWindowHomeView& home = show(environment());
    // Text is present on even steps and the preview on multiples of three. Step 0 has both, 1
    // neither, 2 only the text, 3 only the preview, 4 only the text and 5 neither; then it
    // repeats. At 35 ms a step, new changes keep arriving while sections are still moving.
    for (int change = 0; change < 12; ++change) {
        state.setLastTranscription(change % 2 == 0 ? QStringLiteral("take %1").arg(change)
                                                   : QString());
        state.setSmartModePreview(change % 3 == 0 ? std::optional(QStringLiteral("preview"))
                                                  : std::nullopt);
        harness.clock.advance(35ms);
        // The two values move three sections: the result, the empty card and the Smart card. A
        // limit of three leaves one effect for each, so an interrupted transition must not leave
        // its old effect behind.
        EXPECT_LE(home.findChildren<VLTransitionEffect*>().size(), 3);
    }
    // The loop ends on step 11, which clears both values. This text therefore turns the result and
    // the empty card round only 35 ms after they last changed direction.
    state.setLastTranscription(QStringLiteral("final take"));
    state.setSmartModePreview(std::nullopt);
    harness.clock.advance(settleTime);
    EXPECT_TRUE(home.lastResultSection().isVisibleTo(&home));
    EXPECT_FALSE(home.emptyResultCard().isVisibleTo(&home));
    EXPECT_FALSE(home.smartPreviewCard().isVisibleTo(&home));
    EXPECT_TRUE(home.findChildren<VLTransitionEffect*>().isEmpty());

    // Still answering: clearing the text brings the empty card back.
    state.setLastTranscription(QString());
    // The earlier interruptions must not have left the sections stuck, so one more full transition
    // is run in the opposite direction.
    harness.clock.advance(settleTime);
    EXPECT_TRUE(home.emptyResultCard().isVisibleTo(&home));
    EXPECT_FALSE(home.lastResultSection().isVisibleTo(&home));
}

} // namespace
} // namespace velmora
