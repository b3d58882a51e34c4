/*
 * Runs show and hide transitions on a hand-driven clock and checks visibility, graphics effect and
 * drawn pixels at chosen moments. Time moves only through clock.advance, so a half-way state can
 * be held and inspected. The block, its neighbour and the window have different colours, so one
 * pixel tells which of them is drawn there. A transition draws through an effect on the block that
 * must be gone at rest, and several tests look for leftovers of it.
 */
#include "ComponentTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransitionEffect.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Edge = VLTransition::Edge;

// A window with a fixed block above a solid block that enters and leaves.
class VLAnimatedVisibilityTests : public ::testing::Test {
protected:
    VLAnimatedVisibilityTests() {
        window->resize(200, 200);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins and spacing the two fixed heights fill the window: the upper block
        // covers rows 0 to 99 and the moving one rows 100 to 199, which the pixel checks rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(above);
        layout->addWidget(block);
        above->setFixedHeight(100);
        block->setFixedHeight(100);
        // A child widget paints its palette's window colour only when it fills its own background;
        // otherwise the black window would show through.
        for (QWidget* widget : {window.get(), above, block}) {
            widget->setAutoFillBackground(true);
        }
        paint(*window, Qt::black);
        paint(*above, Qt::blue);
        paint(*block, Qt::red);
    }

    static void paint(QWidget& widget, QColor colour) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, colour);
        widget.setPalette(palette);
    }

    // Null when the block has no effect, and also when its effect is of another type.
    VLTransitionEffect* effect() const {
        return qobject_cast<VLTransitionEffect*>(block->graphicsEffect());
    }
    // Searches the block's child objects and not just the installed effect, so one that was taken
    // off but left behind still counts.
    int effectCount() const { return block->findChildren<VLTransitionEffect*>().size(); }
    // Draws the window anew at each call. The point is in image pixels, which equal widget
    // coordinates at a device pixel ratio of 1.
    QColor colourAt(QPoint point) const { return window->grab().toImage().pixelColor(point); }

    // Members are destroyed in reverse order, so the clock outlives the widgets and whatever they
    // own. The window must likewise come before the two blocks that take it as parent.
    dantrel::test::ManualClock clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* above = new QWidget(window.get());
    QWidget* block = new QWidget(window.get());
};

TEST_F(VLAnimatedVisibilityTests, EntersFromItsEdgeAndComesToRestWithoutAnEffect) {
    VLAnimatedVisibility visibility(*block, VLTransition::moveAndFade(Edge::bottom), false, clock);
    window->show();
    EXPECT_TRUE(block->isHidden());

    visibility.setPresented(true, VLAnimation::standard());
    EXPECT_TRUE(block->isVisible()) << "it takes its place at once";
    ASSERT_NE(effect(), nullptr);
    clock.advance(80ms);
    const VLTransition::Frame frame = effect()->frame();
    EXPECT_GT(frame.opacity, 0.0);
    EXPECT_LT(frame.opacity, 1.0);
    EXPECT_GT(frame.offset.y(), 0.0) << "it still lies below its place";
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "transition-entering-from-bottom"));

    // A whole duration on top of the 80 ms already spent, so the end is certainly passed.
    clock.advance(VLAnimation::standard().duration());
    EXPECT_FALSE(visibility.isTransitioning());
    EXPECT_DOUBLE_EQ(visibility.progress(), 1.0);
    EXPECT_EQ(block->graphicsEffect(), nullptr) << "at rest it draws directly";
    EXPECT_EQ(effectCount(), 0);
    EXPECT_EQ(colourAt({100, 150}), QColor(Qt::red));
}

TEST_F(VLAnimatedVisibilityTests, TheEffectDrawsTheFrameClippedToTheWidget) {
    window->show();
    auto* effect = new VLTransitionEffect(block);
    block->setGraphicsEffect(effect);
    // The frame gives opacity, offset and scale. Moved down by 50, the block's picture would cover
    // rows 150 to 249: row 125 shows the window, row 175 the block, and what lies past row 199 is
    // cut off.
    effect->setFrame({1.0, {0, 50}, 1.0});
    // Moved half its height down: its upper half shows what lies behind it,
    // and nothing of it spills over its neighbour or past its own frame.
    EXPECT_EQ(colourAt({100, 125}), QColor(Qt::black));
    EXPECT_EQ(colourAt({100, 175}), QColor(Qt::red));
    EXPECT_EQ(colourAt({100, 50}), QColor(Qt::blue));

    effect->setFrame({0.0, {}, 1.0});
    EXPECT_EQ(colourAt({100, 175}), QColor(Qt::black));
    // Halved about its centre at (100, 150), the block covers about x 50 to 150 and y 125 to 175,
    // so (100, 150) stays red and (10, 110) falls outside.
    effect->setFrame({1.0, {}, 0.5});
    EXPECT_EQ(colourAt({100, 150}), QColor(Qt::red));
    EXPECT_EQ(colourAt({10, 110}), QColor(Qt::black)) << "scaled about its centre";
}

TEST_F(VLAnimatedVisibilityTests, LeavesInPlaceThenHides) {
    VLAnimatedVisibility visibility(*block, VLTransition::scaleAndFade(0.96), true, clock);
    window->show();
    // Connected once the start state is set, so the list holds only what the leaving reports: a
    // single false at its end.
    std::vector<bool> settled;
    QObject::connect(&visibility, &VLAnimatedVisibility::settled,
                     [&settled](bool presented) { settled.push_back(presented); });

    visibility.setPresented(false, VLAnimation::quick());
    // The presented state is the goal and changes at once; the widget's own visibility follows
    // when the transition ends.
    EXPECT_FALSE(visibility.isPresented());
    clock.advance(60ms);
    EXPECT_TRUE(block->isVisible()) << "it keeps its place while it leaves";
    ASSERT_NE(effect(), nullptr);
    EXPECT_LT(effect()->frame().scale, 1.0);
    EXPECT_LT(effect()->frame().opacity, 1.0);

    clock.advance(1s);
    EXPECT_TRUE(block->isHidden());
    EXPECT_EQ(block->graphicsEffect(), nullptr);
    EXPECT_EQ(settled, std::vector<bool>{false});
    EXPECT_EQ(colourAt({100, 150}), QColor(Qt::black));
}

TEST_F(VLAnimatedVisibilityTests, AnInterruptedTransitionTurnsAroundWhereItStands) {
    VLAnimatedVisibility visibility(*block, VLTransition::moveAndFade(Edge::top), false, clock);
    window->show();
    visibility.setPresented(true, VLAnimation::standard());
    clock.advance(100ms);
    const double reached = visibility.progress();
    ASSERT_GT(reached, 0.0);
    ASSERT_LT(reached, 1.0);

    // The clock does not move between the two readings, so a transition that restarted from a
    // fully shown block would be seen as a jump.
    visibility.setPresented(false, VLAnimation::standard());
    EXPECT_NEAR(visibility.progress(), reached, 1e-9) << "no jump when it turns";
    // Asked again for where it already goes: the running transition goes on.
    visibility.setPresented(false, VLAnimation::standard());
    EXPECT_TRUE(visibility.isTransitioning());

    // Many changes of mind in a row leave one effect at most, and none at rest.
    for (int change = 0; change < 40; ++change) {
        // Even passes show and odd ones hide, so the last, number 39, asks to leave. The 7 ms
        // steps turn each transition around before it can finish.
        visibility.setPresented(change % 2 == 0, VLAnimation::quick());
        clock.advance(7ms);
        EXPECT_LE(effectCount(), 1);
    }
    clock.advance(2s);
    EXPECT_FALSE(visibility.isTransitioning());
    EXPECT_TRUE(block->isHidden()) << "the last word was to leave";
    EXPECT_EQ(effectCount(), 0);

    visibility.setPresented(true, VLAnimation::quick());
    // Must cut off the transition started just above without any clock step: the block is hidden
    // and the effect removed at once.
    visibility.setPresentedImmediately(false);
    EXPECT_TRUE(block->isHidden());
    EXPECT_EQ(effectCount(), 0);
    clock.advance(1s);
    EXPECT_TRUE(block->isHidden()) << "an ended transition does not come back";
}

TEST_F(VLAnimatedVisibilityTests, LeaveAndDeleteDeletesOnlyOnceItHasLeft) {
    // On the heap, unlike in the tests where the block outlives it: here the block is deleted
    // first, and a controller is expected to go with its widget.
    auto* visibility = new VLAnimatedVisibility(*block, VLTransition::opacity(), true, clock);
    window->show();
    // Becomes null when the widget is destroyed, whereas the plain block pointer would dangle.
    const QPointer<QWidget> leaving = block;
    visibility->leaveAndDelete(VLAnimation::quick());
    clock.advance(50ms);
    // No event loop runs here, so deferred deletions are carried out by hand. Without this call a
    // deletion asked for too early would go unnoticed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(leaving.isNull());
    EXPECT_TRUE(leaving->isVisible());

    clock.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(leaving.isNull());
    // Its clock has nothing left to run.
    clock.advance(1s);
}

TEST_F(VLAnimatedVisibilityTests, AWidgetDeletedHalfWayStopsItsTransition) {
    auto* visibility = new VLAnimatedVisibility(*block, VLTransition::opacity(), false, clock);
    window->show();
    visibility->setPresented(true, VLAnimation::gentle());
    clock.advance(50ms);
    delete block;
    // The fixture's pointer dangles after the delete, so it is cleared.
    block = nullptr;
    // Runs well past the transition's end, so an alarm left on the clock would fire now and reach
    // for the deleted block.
    clock.advance(2s);
    EXPECT_EQ(window->findChildren<VLAnimatedVisibility*>().size(), 0);
}

TEST_F(VLAnimatedVisibilityTests, AWidgetWithItsOwnEffectChangesAtOnceAndKeepsIt) {
    auto* own = new QGraphicsOpacityEffect(block);
    // A widget holds one graphics effect, and installing another deletes the first. A transition
    // effect would therefore destroy this one, so the change has to happen without one and with no
    // clock step.
    block->setGraphicsEffect(own);
    VLAnimatedVisibility visibility(*block, VLTransition::opacity(), true, clock);
    window->show();
    visibility.setPresented(false, VLAnimation::standard());
    EXPECT_TRUE(block->isHidden());
    EXPECT_EQ(block->graphicsEffect(), own);
    visibility.setPresented(true, VLAnimation::standard());
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(block->graphicsEffect(), own);
}

} // namespace
} // namespace velmora
