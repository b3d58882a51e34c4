#include "ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLMenuButton.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

namespace velmora {
namespace vlMenuButtonTests {

// The caret of a menu button sits after its title on the title's line, at
// every text size a view gives it, and the button is wide enough for both.
TEST(VLMenuButtonTests, TheCaretSitsAfterTheTitleOnItsLine) {
    const test::DesignSystemScope design;
    struct Case {
        const char* title;
        int size;
    };
    const Case cases[] = {
        {"Export\u2026", VLTypeSize::body},
        {"Retranscribe\u2026", VLTypeSize::body},
        {"Retranscribing\u2026", VLTypeSize::callout},
        {"Export\u2026", VLTypeSize::caption},
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const Case& testCase : cases) {
        auto* button = new VLMenuButton(QString::fromUtf8(testCase.title), &row);
        button->setFont(VLFont::font(testCase.size));
        button->setMenu(new QMenu(button));
        layout->addWidget(button);
    }
    row.show();
    QCoreApplication::processEvents();
    for (const VLMenuButton* button : row.findChildren<VLMenuButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        const QRect title = button->titleRect();
        const QRect caret = button->caretRect();
        const QFontMetrics metrics(button->font());
        const int baseline = title.top() + metrics.ascent();
        EXPECT_TRUE(button->rect().contains(title));
        EXPECT_TRUE(button->rect().contains(caret));
        EXPECT_GT(caret.left(), title.right());
        // Between the top of the small letters and the baseline, not under it.
        EXPECT_LE(caret.bottom(), baseline + 1);
        EXPECT_GE(caret.top(), baseline - metrics.ascent());
        const int caretMiddle = caret.center().y();
        EXPECT_NEAR(caretMiddle, baseline - metrics.xHeight() / 2, 2);
        EXPECT_GE(button->width(), title.width() + VLMenuButton::caretGap + caret.width());
    }
    EXPECT_TRUE(dantrel::test::saveScreenshot(row, QStringLiteral("design-menu-buttons")));
}

// A menu button beside a bordered push button ("Copy", "Edit") wears the
// same frame: as tall, with the same border and fill at the same places.
TEST(VLMenuButtonTests, AMenuButtonHasTheFrameOfTheBorderedButtonsBesideIt) {
    const test::DesignSystemScope design;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* edit = new QPushButton(QStringLiteral("Edit"), &row);
    VLStyleSheet::applyBorderedButton(*edit);
    auto* exports = new VLMenuButton(QStringLiteral("Export\u2026"), &row);
    exports->setMenu(new QMenu(exports));
    layout->addWidget(edit);
    layout->addWidget(exports);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(exports->height(), edit->height());
    const auto framePixels = [](QWidget& button) {
        const QImage image = button.grab().toImage();
        const int middle = image.height() / 2;
        // The border on the left edge, and the fill just inside it.
        return std::pair{image.pixelColor(0, middle).rgba(), image.pixelColor(3, 3).rgba()};
    };
    EXPECT_EQ(framePixels(*exports), framePixels(*edit));
    EXPECT_TRUE(dantrel::test::saveScreenshot(row, QStringLiteral("design-menu-button-frame")));
}

} // namespace vlMenuButtonTests
} // namespace velmora
