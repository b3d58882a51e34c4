#include "ComponentTestSupport.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLStyleSheet.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace vlFocusRingTests {

using dantrel::test::runEventLoopUntil;

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor& first, const QColor& second) {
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
        EXPECT_GE(contrast(VLStyleSheet::focusRingColor(), surface), 3.0)
            << surface.name().toStdString();
    }
    const test::DesignSystemScope design;
    QWidget window;
    auto* focused = new QPushButton(QStringLiteral("Refresh"), &window);
    auto* other = new QPushButton(QStringLiteral("Refresh"), &window);
    other->move(0, 60);
    for (QPushButton* button : {focused, other}) {
        VLStyleSheet::applyBorderedButton(*button);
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
    const QColor edge = ring.pixelColor(ring.width() / 2, 0);
    EXPECT_LT(std::abs(edge.lightness() - VLStyleSheet::focusRingColor().lightness()), 40)
        << edge.name().toStdString();
    const QImage plain = other->grab().toImage();
    EXPECT_GT(std::abs(plain.pixelColor(plain.width() / 2, 0).lightness() - edge.lightness()), 60);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-focus-ring")));
}

} // namespace vlFocusRingTests
} // namespace velmora
