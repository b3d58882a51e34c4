/*
 * Checks which screen index is chosen for a pointer position, using two adjoining screens with
 * different tops. A point on a screen selects that screen; otherwise the caller's fallback index
 * is used, clamped to the list.
 */
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayScreenSelector.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Two screens side by side, the second one higher than the first.
const QList<QRectF> twoScreens = {QRectF(0, 0, 1440, 900), QRectF(1440, -200, 1920, 1080)};

// At x = 1440 the two rectangles touch, and the point must go to the second. QRectF::contains
// counts edges as inside, so on its own it would match both.
TEST(RecordingDisplayScreenSelectorTests, PicksTheScreenUnderThePointer) {
    struct Case {
        const char* name;
        QPointF point;
        qsizetype expected;
    };
    const Case cases[] = {
        {"inside the first screen", {100, 100}, 0},
        {"inside the second screen", {2000, -100}, 1},
        {"on the shared edge belongs to the screen that starts there", {1440, 10}, 1},
        {"on the origin corner", {0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingDisplayScreenSelector::preferredScreenIndex(c.point, twoScreens, 0),
                  c.expected)
            << c.name;
    }
}

// With two screens the valid indexes are 0 and 1, so a fallback of 5 becomes 1 and -3 becomes 0.
TEST(RecordingDisplayScreenSelectorTests, FallsBackToTheClampedIndexOutsideEveryScreen) {
    const QPointF outside(-500, 5000);
    const std::pair<qsizetype, qsizetype> cases[] = {{0, 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (const auto& [fallback, expected] : cases) {
        EXPECT_EQ(
            RecordingDisplayScreenSelector::preferredScreenIndex(outside, twoScreens, fallback),
            expected)
            << "fallback " << fallback;
    }
    // The far edges are outside the screen.
    EXPECT_EQ(RecordingDisplayScreenSelector::preferredScreenIndex({3360, 0}, twoScreens, 0), 0);
    // The fallback is deliberately the other screen: y = 900 is the first screen's bottom edge, so
    // treating it as inside would return 0.
    EXPECT_EQ(RecordingDisplayScreenSelector::preferredScreenIndex({100, 900}, twoScreens, 1), 1);
}

// Clamping has no valid result for an empty list, so the answer is nullopt even though a fallback
// was given.
TEST(RecordingDisplayScreenSelectorTests, NoScreensGiveNoIndex) {
    EXPECT_EQ(RecordingDisplayScreenSelector::preferredScreenIndex({0, 0}, {}, 0), std::nullopt);
}

} // namespace
} // namespace velmora
