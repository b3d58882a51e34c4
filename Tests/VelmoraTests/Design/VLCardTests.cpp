/*
 * Checks the colours, shadow and hover lighting of cards, and the hover style on a plain label.
 * Hover springs run on the fixture's manual clock, so a test sends an enter or leave event,
 * advances the clock and then reads the brightness. The shadow is a widget beside the card rather
 * than part of it, so a second fixture puts a raised card in a shown window and compares the two
 * widgets' geometry, stacking, parent and lifetime. A render count shows when the blur is drawn
 * again, and the last test saves a picture of both elevations.
 */
#include "ComponentTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLCardShadow.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLHoverStyle.h"
#include "Velmora/Design/VLSectionHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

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
    // The margins that follow from these rows are ceil(3 * 8 / 2 + 2) = 14 for standard and ceil(3
    // * 16 / 2 + 4) = 28 for raised.
    for (const Case& expected : {Case{Elevation::standard, VLColor::surfaceElevated(), 8, {0, 2}},
                                 Case{Elevation::raised, VLColor::surfaceRaised(), 16, {0, 4}}}) {
        VLCard card(expected.elevation, nullptr, clock);
        EXPECT_EQ(card.fillColor(), expected.fill);
        // A QGraphicsEffect on the card would be rendered again whenever a child of the card
        // repaints, so the shadow must not be one.
        EXPECT_EQ(card.graphicsEffect(), nullptr);
        const VLCardShadow& shadow = card.shadow();
        EXPECT_EQ(shadow.blurRadius(), expected.radius);
        EXPECT_EQ(shadow.offset(), expected.offset);
        EXPECT_EQ(shadow.color().rgb(), VLColor::backgroundDark().rgb());
        // An opacity of 0.1 kept in steps of 1/255 becomes 25 or 26 steps, about 0.098 or 0.102,
        // and the tolerance accepts either.
        EXPECT_NEAR(shadow.color().alphaF(), 0.1, 0.003);
        // The blur spreads three standard deviations plus the offset.
        EXPECT_EQ(shadow.margin(),
                  static_cast<int>(std::ceil(3 * expected.radius / 2 + expected.offset.y())));
    }
}

// A card inside a shown window, with one label whose repaints must not
// render the shadow again.
class VLCardShadowTests : public VLCardTests {
protected:
    // The card and its label exist before the window is shown, so showing the window shows them
    // too; a child added later would need its own show().
    VLCardShadowTests() {
        window.resize(400, 300);
        card = new VLCard(Elevation::raised, &window, clock);
        label = new QLabel(QStringLiteral("Level"), card);
        card->setGeometry(40, 50, 200, 120);
        window.show();
    }

    const VLCardShadow& shadow() const { return card->shadow(); }

    // As a member of the derived fixture the window is destroyed before the base's clock, which
    // the card was given. It deletes the card as its child unless a test has taken the card away.
    QWidget window;
    VLCard* card = nullptr;
    QLabel* label = nullptr;
};

TEST_F(VLCardShadowTests, SitsBehindTheCardAndSpreadsBeyondIt) {
    const int margin = shadow().margin();
    EXPECT_EQ(shadow().parentWidget(), &window);
    // With a margin of 28 the card at (40, 50), sized 200 by 120, has its shadow at (12, 22),
    // sized 256 by 176.
    EXPECT_EQ(shadow().geometry(), card->geometry().adjusted(-margin, -margin, margin, margin));
    EXPECT_TRUE(shadow().isVisible());
    // The shadow reaches over ground that belongs to the card's neighbours, so it must let their
    // clicks through.
    EXPECT_TRUE(shadow().testAttribute(Qt::WA_TransparentForMouseEvents));
    const QObjectList& siblings = window.children();
    // Qt keeps sibling widgets in stacking order, the later ones on top, so a lower index means
    // the shadow is painted under the card. The cast is there because indexOf takes a pointer to a
    // non-const object.
    EXPECT_LT(siblings.indexOf(const_cast<VLCardShadow*>(&shadow())), siblings.indexOf(card));
    // The card keeps its own geometry; the shadow falls outside it.
    EXPECT_EQ(card->geometry(), QRect(40, 50, 200, 120));

    const QImage pixels = window.grab().toImage();
    // This is the card's centre, 40 + 100 and 50 + 60. The next point is just under its last row,
    // 169, and inside the shadow's margin; the third is beyond the shadow, which ends before (268,
    // 198).
    const QColor inside = pixels.pixelColor(140, 110);
    const QColor belowCard = pixels.pixelColor(140, 50 + 120 + 3);
    const QColor farAway = pixels.pixelColor(390, 290);
    EXPECT_EQ(inside.rgb(), card->fillColor().rgb());
    EXPECT_LT(belowCard.lightness(), farAway.lightness())
        << "the shadow darkens the ground under the card";
}

TEST_F(VLCardShadowTests, FollowsTheCardsGeometryVisibilityAndParent) {
    // No event loop turn comes between these calls and the check, so the shadow has to follow
    // while move() and resize() run.
    card->move(10, 20);
    card->resize(150, 90);
    const int margin = shadow().margin();
    EXPECT_EQ(shadow().geometry(),
              QRect(10 - margin, 20 - margin, 150 + 2 * margin, 90 + 2 * margin));

    card->hide();
    EXPECT_FALSE(shadow().isVisible());
    card->show();
    EXPECT_TRUE(shadow().isVisible());

    // Raising moves the card to the end of the sibling list. The shadow must come along to the
    // place directly below it, or another sibling could lie between the two.
    card->raise();
    const QObjectList& siblings = window.children();
    EXPECT_EQ(siblings.indexOf(const_cast<VLCardShadow*>(&shadow())), siblings.indexOf(card) - 1);

    QWidget other;
    auto* column = new QVBoxLayout(&other);
    // Adding the card to the layout makes the other widget its parent, and the shadow must change
    // parent with it.
    column->addWidget(card);
    EXPECT_EQ(shadow().parentWidget(), &other);
    other.resize(300, 300);
    other.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shadow().isVisible());
    EXPECT_EQ(shadow().geometry(), card->geometry().adjusted(-margin, -margin, margin, margin));

    // A card that is a window of its own has no second window beside it.
    card->setParent(nullptr);
    card->show();
    EXPECT_FALSE(shadow().isVisible());
    // The QPointer becomes null when the shadow is destroyed, which shows that deleting the card
    // takes the shadow with it even when the card has no parent.
    QPointer<const VLCardShadow> left(&shadow());
    delete card;
    // The fixture's shadow() reads through this pointer, so it must not be called from here on.
    card = nullptr;
    EXPECT_TRUE(left.isNull());
}

TEST_F(VLCardShadowTests, RendersTheBlurOncePerSizeNotPerRepaint) {
    // Every grab paints the whole window, the shadow included.
    for (int level = 0; level < 5; ++level) {
        label->setText(QString::number(level));
        window.grab();
    }
    // Hovering changes the fill and the move changes the position, but neither changes the size,
    // so one rendering has to serve all six grabs.
    test::sendEnter(*card);
    clock.advance(1s);
    card->move(60, 60);
    window.grab();
    EXPECT_EQ(shadow().renderCount(), 1);

    // A new width needs a new blur, once: the second grab at this size must reuse it.
    card->resize(260, 120);
    window.grab();
    window.grab();
    EXPECT_EQ(shadow().renderCount(), 2);
}

TEST_F(VLCardTests, HoveringBrightensByThreeHundredthsWithTheQuickSpring) {
    VLCard card(Elevation::standard, nullptr, clock);
    test::sendEnter(card);
    EXPECT_TRUE(card.isHovered());
    // Part of the way through the spring the brightness lies strictly between its ends, so a jump
    // straight to the target would fail here.
    clock.advance(60ms);
    EXPECT_GT(card.brightness(), 0.0);
    EXPECT_LT(card.brightness(), VLCard::hoverBrightness);
    clock.advance(1s);
    // The comparison is exact up to rounding, so the spring must come to rest on its target and
    // not merely near it.
    EXPECT_DOUBLE_EQ(card.brightness(), 0.03);
    EXPECT_NEAR(card.fillColor().redF(), VLColor::surfaceElevated().redF() + 0.03, 0.002);

    test::sendLeave(card);
    clock.advance(1s);
    EXPECT_FALSE(card.isHovered());
    // Only a brightness of exactly zero gives back the plain surface colour, which is compared for
    // equality next.
    EXPECT_EQ(card.brightness(), 0.0);
    EXPECT_EQ(card.fillColor(), VLColor::surfaceElevated());
}

TEST_F(VLCardTests, TheHoverStyleLightsAnyWidgetByFiveHundredths) {
    QLabel label(QStringLiteral("Hover me"));
    // The style is applied to the label from outside, so a widget with no hover code of its own
    // answers the same enter and leave events as a card.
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
        // The last card made, the raised one, stays in this pointer, so the picture shows one card
        // at rest and one lit.
        hovered = card;
    }
    // The row needs 24 + 220 + 24 + 220 + 24 = 512 by 24 + 110 + 24 = 158, which just fits.
    window.resize(520, 160);
    test::sendEnter(*hovered);
    clock.advance(1s);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-cards")));
}

} // namespace
} // namespace velmora
