/*
 * Checks the flow layout at two levels: arrange() as pure arithmetic on a list of sizes, and the
 * layout object placing real widgets. The widget tests expect the same sums as the arithmetic
 * ones, with one spacing used both between children and between rows, and add hiding, resizing and
 * margins.
 */
#include "Velmora/Views/Meetings/FlowLayout.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>

namespace velmora {
namespace {

using Result = FlowLayout::Result;

// Three chips of 40 with two gaps of 8 need 136. At 136 they share a row; at 135 the third would
// end one too far, so it starts a row at y = 20 + 8 = 28. The result is then 88 wide, the longest
// row, and 48 high. An absent width means no limit, whereas a width of 0 is a real limit.
TEST(FlowLayoutTests, RowFillingPass) {
    const QList<QSize> threeChips{{40, 20}, {40, 20}, {40, 20}};
    struct Case {
        const char* name;
        QList<QSize> sizes;
        std::optional<int> maxWidth;
        // The size and the positions.
        std::pair<QSize, QList<QPoint>> expected;
    };
    const Case cases[] = {
        {"no children", {}, 100, {{0, 0}, {}}},
        {"no children, open width", {}, std::nullopt, {{0, 0}, {}}},
        {"third child wraps", threeChips, 130, {{88, 48}, {{0, 0}, {48, 0}, {0, 28}}}},
        {"equality fits", threeChips, 136, {{136, 20}, {{0, 0}, {48, 0}, {96, 0}}}},
        {"one short of fitting", threeChips, 135, {{88, 48}, {{0, 0}, {48, 0}, {0, 28}}}},
        {"open width is one row",
         threeChips,
         std::nullopt,
         {{136, 20}, {{0, 0}, {48, 0}, {96, 0}}}},
        {"a first child wider than the width stays and overflows",
         {{200, 30}},
         100,
         {{200, 30}, {{0, 0}}}},
        {"every child alone on its row when none fits beside another",
         {{120, 10}, {120, 10}},
         100,
         {{120, 28}, {{0, 0}, {0, 18}}}},
        {"rows are top-aligned and as tall as their tallest child",
         {{30, 10}, {30, 40}, {30, 15}, {30, 5}},
         70,
         {{68, 63}, {{0, 0}, {38, 0}, {0, 48}, {38, 48}}}},
        {"zero width still places the first child of each row",
         {{10, 10}, {10, 10}},
         0,
         {{10, 28}, {{0, 0}, {0, 18}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = FlowLayout::arrange(c.sizes, c.maxWidth, 8);
        EXPECT_EQ(result.size, c.expected.first);
        EXPECT_EQ(result.positions, c.expected.second);
    }
}

TEST(FlowLayoutTests, ASeparatorShowsOnlyBetweenNeighboursOnOneRow) {
    // A date, "·", a duration, "·", a template.
    const QList<QSize> sizes{{60, 10}, {4, 10}, {30, 10}, {4, 10}, {40, 10}};
    // Runs parallel to the sizes, one flag for each. Dropped separators are reported by their
    // index in that list.
    const QList<bool> separators{false, true, false, true, false};
    struct Case {
        const char* name;
        int maxWidth;
        // A dropped separator still has an entry, at the place it would have taken, so indexes
        // keep matching the sizes. At width 150 the template would end at 130 + 40 = 170 and
        // wraps; separator 3 is listed as dropped but keeps (118, 0). Whoever uses the positions
        // has to consult the dropped list as well.
        QList<QPoint> positions;
        QList<qsizetype> dropped;
    };
    const Case cases[] = {
        {"all on one row", 200, {{0, 0}, {68, 0}, {80, 0}, {118, 0}, {130, 0}}, {}},
        // The template does not fit after the second separator: both leave
        // the row, and the template starts the next one without it.
        {"the last value wraps", 150, {{0, 0}, {68, 0}, {80, 0}, {118, 0}, {0, 18}}, {3}},
        // The duration would fit alone but not after its separator.
        {"a value that fits only without its separator still wraps",
         100,
         {{0, 0}, {68, 0}, {0, 18}, {38, 18}, {50, 18}},
         {1}},
        {"every value on its own row", 40, {{0, 0}, {68, 0}, {0, 18}, {38, 18}, {0, 36}}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = FlowLayout::arrange(sizes, c.maxWidth, 8, separators);
        EXPECT_EQ(result.positions, c.positions);
        EXPECT_EQ(result.droppedSeparators, c.dropped);
    }
    // A separator that would end the items is left out too.
    EXPECT_EQ(FlowLayout::arrange({{10, 10}, {4, 10}}, 100, 8, {false, true}).droppedSeparators,
              QList<qsizetype>{1});
}

TEST(FlowLayoutTests, AnOpenWidthNeverOverflowsItsSums) {
    // A quarter of the largest int, so the true row width of two sides still fits in an int and
    // can be compared exactly.
    const int side = std::numeric_limits<int>::max() / 4;
    const Result result = FlowLayout::arrange({{side, 1}, {side, 1}}, std::nullopt, 0);
    EXPECT_EQ(result.positions, (QList<QPoint>{{0, 0}, {side, 0}}));
    EXPECT_EQ(result.size, QSize(2 * side, 1));
}

// A child that asks for a fixed ideal size.
class Chip : public QWidget {
public:
    Chip(QSize ideal, QWidget* parent) : QWidget(parent), ideal_(ideal) {}
    QSize sizeHint() const override { return ideal_; }

private:
    QSize ideal_;
};

TEST(FlowLayoutTests, PlacesWidgetsAtTheirIdealSizes) {
    auto container = std::make_unique<QWidget>();
    auto* flow = new FlowLayout(8, container.get());
    QList<Chip*> chips;
    for (int i = 0; i < 3; ++i) {
        // Heights of 20, 21 and 22 tell the chips apart, so a row's height shows which of them are
        // in it.
        chips.append(new Chip(QSize(40, 20 + i), container.get()));
        flow->addWidget(chips.last());
    }
    EXPECT_EQ(flow->sizeHint(), QSize(136, 22));
    // The least size is the widest chip by the tallest, which is enough for one chip in a row, not
    // for all three rows stacked.
    EXPECT_EQ(flow->minimumSize(), QSize(40, 22));
    // The first row is as tall as its second chip, 21, then comes the gap of 8 and the third chip
    // with 22. That puts the third chip at y = 29 below.
    EXPECT_EQ(flow->heightForWidth(130), 21 + 8 + 22);
    EXPECT_EQ(flow->heightForWidth(136), 22);

    container->resize(130, flow->heightForWidth(130));
    container->show();
    // Showing, resizing and hiding lead to layout work that may wait in the event queue, so the
    // geometry is read only after the queue has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(chips[0]->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(chips[1]->geometry(), QRect(48, 0, 40, 21));
    EXPECT_EQ(chips[2]->geometry(), QRect(0, 29, 40, 22));

    // Wider, the third chip moves up beside the others; chips never stretch.
    container->resize(400, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(chips[2]->geometry(), QRect(96, 0, 40, 22));

    // A hidden chip takes no place.
    chips[1]->hide();
    QCoreApplication::processEvents();
    // The gap goes with the hidden chip: the third starts at 40 + 8 = 48, not at 96.
    EXPECT_EQ(chips[2]->geometry(), QRect(48, 0, 40, 22));
}

TEST(FlowLayoutTests, MarginsSurroundTheRows) {
    auto container = std::make_unique<QWidget>();
    auto* flow = new FlowLayout(8, container.get());
    // Left, top, right, bottom, all different so that two exchanged sides would show in the sums
    // below.
    flow->setContentsMargins(5, 6, 7, 9);
    auto* chip = new Chip(QSize(40, 20), container.get());
    flow->addWidget(chip);
    flow->addWidget(new Chip(QSize(40, 20), container.get()));
    EXPECT_EQ(flow->sizeHint(), QSize(5 + 88 + 7, 6 + 20 + 9));
    // Inside 80 of 92 the second chip wraps.
    EXPECT_EQ(flow->heightForWidth(92), 6 + 48 + 9);
    container->resize(92, flow->heightForWidth(92));
    container->show();
    QCoreApplication::processEvents();
    // The first chip starts at the left and top margins, so positions are offset by them and not
    // measured from the container's corner.
    EXPECT_EQ(chip->geometry(), QRect(5, 6, 40, 20));
}

} // namespace
} // namespace velmora
