/*
 * Checks that keyboard focus is visible, both on buttons styled by the design's style sheet and on
 * controls that paint themselves. The ring's colour is first measured against four surfaces by
 * contrast ratio; then real windows are given focus, and pixels from their edges are compared with
 * that colour. Focus arrives through the event loop, so a test waits for it before it looks for
 * the ring.
 */
#include "ComponentTestSupport.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLStyleSheet.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace vlFocusRingTests {

using dantrel::test::runEventLoopUntil;

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& color) {
    // Undoes the sRGB encoding, linear near black and a power curve above, because luminance adds
    // up only in linear light.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor& first, const QColor& second) {
    // Sorting the two first makes the order of the arguments irrelevant and keeps the ratio at 1
    // or more; white against black gives 1.05 / 0.05 = 21.
    const double lighter = std::max(luminance(first), luminance(second));
    const double darker = std::min(luminance(first), luminance(second));
    return (lighter + 0.05) / (darker + 0.05);
}

// Focus needs an active window: a display of the test's own with a window
// manager.
TEST(VLFocusRingTests, TheRingStandsOutFromEverySurfaceAndKeepsButtonsTheirSize) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    for (const QColor& surface : {VLColor::backgroundDark(), VLColor::surface(),
                                  VLColor::surfaceElevated(), VLColor::surfaceRaised()}) {
        // WCAG asks for at least 3 to 1 between a control's visual cues and the colours next to
        // them.
        EXPECT_GE(contrast(VLStyleSheet::focusRingColor(), surface), 3.0)
            << surface.name().toStdString();
    }
    const test::DesignSystemScope design;
    QWidget window;
    // Both buttons carry the same title, so a difference in size hint or edge colour can come only
    // from the focus.
    auto* focused = new QPushButton(QStringLiteral("Refresh"), &window);
    auto* other = new QPushButton(QStringLiteral("Refresh"), &window);
    other->move(0, 60);
    for (QPushButton* button : {focused, other}) {
        VLStyleSheet::applyBorderedButton(*button);
        // The size is taken after the style is applied, because the style's border and padding
        // count in the size hint, and no layout sets it here.
        button->resize(button->sizeHint());
    }
    window.resize(200, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(runEventLoopUntil([&] { return window.isVisible(); }));
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventLoopUntil([&] { return focused->hasFocus(); }));
    focused->ensurePolished();
    EXPECT_EQ(focused->sizeHint(), other->sizeHint());
    // The ring is drawn on the button's edge in the ring colour.
    const QImage ring = focused->grab().toImage();
    // The middle of the top row is away from the corners, where a rounded edge would let the
    // background through.
    const QColor edge = ring.pixelColor(ring.width() / 2, 0);
    EXPECT_LT(std::abs(edge.lightness() - VLStyleSheet::focusRingColor().lightness()), 40)
        << edge.name().toStdString();
    const QImage plain = other->grab().toImage();
    // The same pixel of the unfocused button must look clearly different, or a border that had the
    // ring's colour all the time would pass.
    EXPECT_GT(std::abs(plain.pixelColor(plain.width() / 2, 0).lightness() - edge.lightness()), 60);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-focus-ring")));
}

// A control that paints itself, as the design's cards and chips do.
class PaintedCard final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The base class is not called, so nothing a style sheet says about borders reaches the
    // screen, and the ring has to come from a widget laid over the control.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), VLColor::surfaceElevated());
    }
};

TEST(VLFocusRingTests, ASelfPaintedControlReachedByTabShowsTheRingUntilItLosesFocus) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const test::DesignSystemScope design;
    QWidget window;
    auto* card = new PaintedCard(QStringLiteral("Voice"), &window);
    card->setGeometry(10, 10, 120, 60);
    auto* other = new PaintedCard(QStringLiteral("Smart"), &window);
    other->setGeometry(10, 80, 120, 60);
    window.resize(200, 160);
    window.show();
    window.activateWindow();
    // Visible is not enough: a widget in an inactive window gets the keyboard focus only once that
    // window becomes active.
    ASSERT_TRUE(runEventLoopUntil([&] { return window.isActiveWindow(); }));
    const auto ringOn = [](QWidget* control) {
        // A control without a ring widget counts the same as one whose ring is hidden, so the
        // check holds whether or not the ring has been made yet.
        const auto* ring = control->findChild<QWidget*>(QStringLiteral("focusRing"));
        return ring != nullptr && ring->isVisible();
    };

    // A click gives focus without a ring.
    card->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(runEventLoopUntil([&] { return card->hasFocus(); }));
    EXPECT_FALSE(ringOn(card));

    // Tab brings the ring, drawn on the card's edge in the ring colour.
    card->setFocus(Qt::TabFocusReason);
    other->setFocus(Qt::TabFocusReason);
    // Focus and ring are awaited together, since the ring need not be there at the moment the
    // focus changes.
    ASSERT_TRUE(runEventLoopUntil([&] { return other->hasFocus() && ringOn(other); }));
    EXPECT_FALSE(ringOn(card));
    const QImage picture = window.grab().toImage();
    // In the window's coordinates this is (10 + 60, 80), the middle of the control's top edge.
    const QColor edge = picture.pixelColor(other->x() + other->width() / 2, other->y());
    EXPECT_LT(std::abs(edge.lightness() - VLStyleSheet::focusRingColor().lightness()), 40)
        << edge.name().toStdString();
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-focus-ring-card")));

    // It follows the control's size and leaves with the focus.
    other->resize(150, 70);
    QCoreApplication::processEvents();
    EXPECT_EQ(other->findChild<QWidget*>(QStringLiteral("focusRing"))->size(), QSize(150, 70));
    // Focus returns by mouse, so the ring must leave the old control without appearing on the new
    // one.
    card->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(runEventLoopUntil([&] { return card->hasFocus(); }));
    EXPECT_FALSE(ringOn(other));
    EXPECT_FALSE(ringOn(card));
}

} // namespace vlFocusRingTests
} // namespace velmora
