#include "Velmora/Design/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace velmora {
namespace {

// An 800 × 600 screen under a 30 px panel, and a window manager's frame.
const QRect smallFreeArea(0, 0, 800, 570);
const QMargins frame(1, 24, 1, 5);

struct PlacementCase {
    const char* name;
    QSize preferred;
    QSize least;
    QRect freeArea;
    std::optional<QRect> owner;
    QRect expected;
};

class WindowPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, PlacesTheWindowWithinTheFreeArea) {
    const PlacementCase& row = GetParam();
    const QRect placed =
        WindowPlacement::geometry(row.preferred, row.least, row.freeArea, frame, row.owner);
    EXPECT_EQ(placed, row.expected);
    if (row.least.width() <= row.freeArea.width() - 2 &&
        row.least.height() <= row.freeArea.height() - 29) {
        EXPECT_TRUE(row.freeArea.contains(placed.marginsAdded(frame)))
            << "the framed window, title bar included, stays in the free area";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacementTest,
    testing::Values(
        // Where the preferred size fits, it is kept and centred.
        PlacementCase{"fits",
                      {860, 580},
                      {800, 560},
                      QRect(0, 0, 1440, 870),
                      std::nullopt,
                      QRect(290, 154, 860, 580)},
        // Larger than the free area: shrunk to what it holds, at its edges.
        PlacementCase{
            "shrunk", {860, 580}, {600, 400}, smallFreeArea, std::nullopt, QRect(1, 24, 798, 541)},
        // Never below its least size, and then held at the top left so the
        // title bar stays on screen.
        PlacementCase{
            "least", {860, 580}, {820, 560}, smallFreeArea, std::nullopt, QRect(1, 24, 820, 560)},
        // Over its owner's centre.
        PlacementCase{"over owner",
                      {300, 120},
                      {300, 120},
                      smallFreeArea,
                      QRect(100, 100, 400, 300),
                      QRect(150, 199, 300, 120)},
        // Over an owner by the panel: moved up into the free area.
        PlacementCase{"owner at the edge",
                      {300, 120},
                      {300, 120},
                      smallFreeArea,
                      QRect(250, 520, 300, 60),
                      QRect(250, 445, 300, 120)},
        // On a second screen to the right: within that screen's area.
        PlacementCase{"second screen",
                      {860, 580},
                      {800, 560},
                      QRect(1920, 0, 1280, 994),
                      std::nullopt,
                      QRect(2130, 216, 860, 580)}),
    [](const testing::TestParamInfo<PlacementCase>& info) {
        std::string name = info.param.name;
        for (char& character : name) {
            character = std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
        }
        return name;
    });

TEST(WindowPlacementLeastSizeTest, LowersTheLeastSizeToWhatTheFreeAreaHolds) {
    EXPECT_EQ(WindowPlacement::leastSize({800, 560}, smallFreeArea, frame), QSize(798, 541));
    EXPECT_EQ(WindowPlacement::leastSize({800, 560}, QRect(0, 0, 1440, 870), frame),
              QSize(800, 560));
}

} // namespace
} // namespace velmora
