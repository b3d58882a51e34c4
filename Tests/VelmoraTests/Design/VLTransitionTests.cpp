/*
 * Checks the frames a transition gives for a progress value and a view size: opacity, offset and
 * scale. Progress 0 is away and 1 is in place, and springs may pass either end. The second test
 * checks that reduced motion turns the moving and scaling transitions into a plain fade.
 */
#include "Velmora/Design/Motion/VLTransition.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Edge = VLTransition::Edge;
using Frame = VLTransition::Frame;

TEST(VLTransitionTests, FramesRunFromAwayToInPlace) {
    const QSizeF size(200, 80);
    struct Case {
        const char* name;
        VLTransition transition;
        double progress;
        Frame expected;
    };
    // What is left of the way, 1 - progress, scales the offset: from the top at 0.25 it is -80 *
    // 0.75 = -60. The scale closes its gap likewise, 0.96 + 0.04 * 0.5 = 0.98. At 1.1 the offset
    // overshoots to 80 * -0.1 = -8 while the opacity is held at 1.
    const Case cases[] = {
        {"a fade starts transparent", VLTransition::opacity(), 0.0, {0.0, {}, 1.0}},
        {"a fade half-way", VLTransition::opacity(), 0.5, {0.5, {}, 1.0}},
        {"a move from the bottom starts one height down",
         VLTransition::moveAndFade(Edge::bottom),
         0.0,
         {0.0, {0, 80}, 1.0}},
        {"a move from the top starts one height up",
         VLTransition::moveAndFade(Edge::top),
         0.25,
         {0.25, {0, -60}, 1.0}},
        {"a move from the leading edge",
         VLTransition::moveAndFade(Edge::leading),
         0.5,
         {0.5, {-100, 0}, 1.0}},
        {"a move from the trailing edge",
         VLTransition::moveAndFade(Edge::trailing),
         0.5,
         {0.5, {100, 0}, 1.0}},
        {"a scale starts small", VLTransition::scaleAndFade(0.96), 0.0, {0.0, {}, 0.96}},
        {"a scale half-way", VLTransition::scaleAndFade(0.96), 0.5, {0.5, {}, 0.98}},
        {"in place every transition is the view itself",
         VLTransition::moveAndFade(Edge::bottom),
         1.0,
         {1.0, {}, 1.0}},
        {"a spring past its end stays opaque and passes its place",
         VLTransition::moveAndFade(Edge::bottom),
         1.1,
         {1.0, {0, -8}, 1.0}},
        {"a spring below its start never goes negative",
         VLTransition::opacity(),
         -0.05,
         {0.0, {}, 1.0}},
    };
    for (const Case& test : cases) {
        const Frame frame = test.transition.frameAt(test.progress, size);
        EXPECT_DOUBLE_EQ(frame.opacity, test.expected.opacity) << test.name;
        // Offsets and scales come from products of fractions, so they are compared within a small
        // tolerance.
        EXPECT_NEAR(frame.offset.x(), test.expected.offset.x(), 1e-9) << test.name;
        EXPECT_NEAR(frame.offset.y(), test.expected.offset.y(), 1e-9) << test.name;
        EXPECT_NEAR(frame.scale, test.expected.scale, 1e-9) << test.name;
    }
    EXPECT_TRUE(VLTransition::moveAndFade(Edge::top).frameAt(1.0, size).isIdentity());
    // Just short of the end the opacity is still 0.99, so the frame must not yet count as the
    // untouched view.
    EXPECT_FALSE(VLTransition::opacity().frameAt(0.99, size).isIdentity());
}

TEST(VLTransitionTests, ReducedMotionKeepsOnlyTheFade) {
    for (const VLTransition& transition :
         {VLTransition::moveAndFade(Edge::bottom), VLTransition::moveAndFade(Edge::top),
          VLTransition::scaleAndFade(0.96), VLTransition::opacity()}) {
        EXPECT_EQ(transition.forReducedMotion(true), VLTransition::opacity());
        EXPECT_EQ(transition.forReducedMotion(false), transition);
        // Without the reduction, the move from the bottom would still be 120 * 0.7 = 84 away at
        // this progress, and the scale would be 0.972.
        const Frame still = transition.forReducedMotion(true).frameAt(0.3, QSizeF(300, 120));
        EXPECT_TRUE(still.offset.isNull());
        EXPECT_DOUBLE_EQ(still.scale, 1.0);
        EXPECT_DOUBLE_EQ(still.opacity, 0.3);
    }
}

} // namespace
} // namespace velmora
