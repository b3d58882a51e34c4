#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/BrandIcon.h"
#include "Velmora/Design/VLColor.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velmora {
namespace brandIconTests {

// The window and tray icon is the in-app mark's teal disc with a white
// waveform, at every size the desktop may ask for.
TEST(BrandIconTests, TheWindowIconIsTheTealOfTheInAppMark) {
    const QIcon icon = BrandIcon::icon();
    QImage strip(256 + 128 + 64 + 32, 256, QImage::Format_ARGB32);
    strip.fill(VLColor::backgroundDark());
    QPainter painter(&strip);
    int left = 0;
    for (const int side : {32, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const QImage mark = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(mark.size(), QSize(side, side));
        // Inside the disc, left of the waveform's bars; and the middle bar.
        EXPECT_EQ(mark.pixelColor(side * 12 / 100, side / 2).rgb(), VLColor::primary().rgb());
        EXPECT_EQ(mark.pixelColor(side / 2, side / 2).rgb(), QColor(Qt::white).rgb());
        painter.drawImage(left, 0, mark);
        left += side;
    }
    painter.end();
    EXPECT_TRUE(dantrel::test::saveScreenshot(strip, QStringLiteral("design-brand-icon")));
}

} // namespace brandIconTests
} // namespace velmora
