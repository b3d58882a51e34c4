/*
 * Checks the geometry, colour and accessible text of a rating bar. The first two tests build bars
 * directly and read their rectangles, or call the static helpers for colour and text, so no window
 * needs to be shown. The last test stacks several bars in a shown widget and saves a picture of
 * them. The fixture holds the design system scope, which lives as long as each test.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Settings/Speech/RatingBar.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class RatingBarTests : public ::testing::Test {
protected:
    test::DesignSystemScope design;
};

TEST_F(RatingBarTests, FillsToTheRatingInTheColourOfItsBand) {
    struct Case {
        double value;
        QColor color;
        double filledShare;
    };
    // The values sit on both sides of each band edge: 0.49 is still warning while 0.5 is
    // secondary, and 0.79 is still secondary while 0.8 is primary. A lower edge therefore belongs
    // to the band above it.
    const Case cases[] = {
        {0.0, VLColor::warning(), 0.0},   {0.49, VLColor::warning(), 0.49},
        {0.5, VLColor::secondary(), 0.5}, {0.79, VLColor::secondary(), 0.79},
        {0.8, VLColor::primary(), 0.8},   {1.0, VLColor::primary(), 1.0},
    };
    for (const Case& c : cases) {
        RatingBar bar(QStringLiteral("Speed"), c.value);
        // A width of 146 leaves 146 - 44 - 2 = 100 for the track, so a share of 0.49 must give a
        // fill 49 wide.
        bar.resize(146, 14);
        EXPECT_EQ(RatingBar::fillColor(c.value), c.color) << c.value;
        // The bar starts after the 44-wide label column and its 2 gap.
        EXPECT_DOUBLE_EQ(bar.trackRect().left(), 46) << c.value;
        EXPECT_DOUBLE_EQ(bar.trackRect().width(), 100) << c.value;
        EXPECT_DOUBLE_EQ(bar.trackRect().height(), 3) << c.value;
        EXPECT_DOUBLE_EQ(bar.fillRect().left(), 46) << c.value;
        // The product can differ in its last bits, so this check allows a tiny tolerance where the
        // fixed edges above are compared as doubles.
        EXPECT_NEAR(bar.fillRect().width(), 100 * c.filledShare, 1e-9) << c.value;
    }
}

TEST_F(RatingBarTests, ReadsOutAsOneElementWithATruncatedPercentage) {
    RatingBar speed(QStringLiteral("Speed"), 0.85);
    EXPECT_EQ(speed.accessibleName(), QStringLiteral("Speed: 85%"));
    // With no child widgets, assistive technology finds no separate label or value beside the
    // bar's own accessible name.
    EXPECT_TRUE(speed.findChildren<QWidget*>().isEmpty());
    // Rounding would turn 0.999 into 100%, so this value tells truncation from rounding, and 100%
    // is left to a full rating.
    EXPECT_EQ(RatingBar::accessibleText(QStringLiteral("Quality"), 0.999),
              QStringLiteral("Quality: 99%"));
    EXPECT_EQ(RatingBar::accessibleText(QStringLiteral("Accuracy"), 0.0),
              QStringLiteral("Accuracy: 0%"));
    EXPECT_EQ(RatingBar::accessibleText(QStringLiteral("Accuracy"), 1.0),
              QStringLiteral("Accuracy: 100%"));
}

TEST_F(RatingBarTests, ScreenshotOfStackedBars) {
    QWidget stack;
    stack.setStyleSheet(QStringLiteral("background: %1").arg(VLColor::surfaceElevated().name()));
    auto* column = new QVBoxLayout(&stack);
    column->setSpacing(4);
    for (const auto& [label, value] : {std::pair{"Speed", 0.95}, std::pair{"Accuracy", 0.55},
                                       std::pair{"Quality", 0.3}, std::pair{"Speed", 0.0}}) {
        // The layout hands each bar to the stack as its parent, so the bars are deleted with it.
        column->addWidget(new RatingBar(QString::fromLatin1(label), value));
    }
    stack.resize(160, 80);
    stack.show();
    EXPECT_TRUE(dantrel::test::saveScreenshot(stack, QStringLiteral("settings-rating-bars")));
}

} // namespace
} // namespace velmora
