#include "ComponentTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLHoverStyle.h"
#include "Velmora/Design/VLSectionHeader.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Elevation = VLCard::CardElevation;

class VLCardTests : public ::testing::Test {
protected:
    dantrel::test::ManualClock clock;
};

TEST_F(VLCardTests, EachElevationHasItsSurfaceAndShadow) {
    struct Case {
        Elevation elevation;
        QColor fill;
        double radius;
        QPointF offset;
    };
    for (const Case& expected : {Case{Elevation::standard, VLColor::surfaceElevated(), 8, {0, 2}},
                                 Case{Elevation::raised, VLColor::surfaceRaised(), 16, {0, 4}}}) {
        VLCard card(expected.elevation, nullptr, clock);
        EXPECT_EQ(card.fillColor(), expected.fill);
        const auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(card.graphicsEffect());
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->blurRadius(), expected.radius);
        EXPECT_EQ(shadow->offset(), expected.offset);
        EXPECT_EQ(shadow->color().rgb(), VLColor::backgroundDark().rgb());
        EXPECT_NEAR(shadow->color().alphaF(), 0.1, 0.003);
    }
}

TEST_F(VLCardTests, HoveringBrightensByThreeHundredthsWithTheQuickSpring) {
    VLCard card(Elevation::standard, nullptr, clock);
    test::sendEnter(card);
    EXPECT_TRUE(card.isHovered());
    clock.advance(60ms);
    EXPECT_GT(card.brightness(), 0.0);
    EXPECT_LT(card.brightness(), VLCard::hoverBrightness);
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(card.brightness(), 0.03);
    EXPECT_NEAR(card.fillColor().redF(), VLColor::surfaceElevated().redF() + 0.03, 0.002);

    test::sendLeave(card);
    clock.advance(1s);
    EXPECT_FALSE(card.isHovered());
    EXPECT_EQ(card.brightness(), 0.0);
    EXPECT_EQ(card.fillColor(), VLColor::surfaceElevated());
}

TEST_F(VLCardTests, TheHoverStyleLightsAnyWidgetByFiveHundredths) {
    QLabel label(QStringLiteral("Hover me"));
    VLHoverStyle* style = VLHoverStyle::apply(label, clock);
    test::sendEnter(label);
    clock.advance(1s);
    EXPECT_TRUE(style->isHovered());
    EXPECT_DOUBLE_EQ(style->brightness(), 0.05);
    test::sendLeave(label);
    clock.advance(1s);
    EXPECT_EQ(style->brightness(), 0.0);
}

TEST_F(VLCardTests, ScreenshotOfBothCardsWithHeaders) {
    const test::DesignSystemScope designSystem;
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    window.setPalette(palette);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    VLCard* hovered = nullptr;
    for (const auto& [elevation, title] : {std::pair(Elevation::standard, "Standard card"),
                                           std::pair(Elevation::raised, "Raised card")}) {
        auto* card = new VLCard(elevation, &window, clock);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(new VLSectionHeader(QString::fromLatin1(title), card));
        column->addWidget(new QLabel(QStringLiteral("Body text on the card"), card));
        card->setFixedSize(220, 110);
        row->addWidget(card);
        hovered = card;
    }
    window.resize(520, 160);
    test::sendEnter(*hovered);
    clock.advance(1s);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-cards")));
}

} // namespace
} // namespace velmora
