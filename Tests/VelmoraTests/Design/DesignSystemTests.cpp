/*
 * Checks that applying the design system sets the application's sheet, style, palette and icon
 * themes, that the sheet takes its colours from the tokens, and that its rules reach real widgets.
 * The application is shared by the whole test program, so tests that build widgets first open a
 * DesignSystemScope, which applies the look and puts the former one back. Button sizes and check
 * box outlines are measured on polished or rendered widgets, because a rule can stand in the sheet
 * and still have no effect. The last test only saves pictures for a person to look at.
 */
#include "ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace velmora {
namespace {

// A token's colour whatever its opacity: "#" and the alpha's two digits
// left out.
QString css(const QColor& color) {
    // QColor writes the digits in lower case, which is what the sheet's pattern captures: red 18,
    // green 52, blue 86 gives "123456".
    return color.name(QColor::HexRgb).mid(1);
}

TEST(DesignSystemTests, PutsTheApplicationInTheDarkLook) {
    const test::DesignSystemScope designSystem;
    EXPECT_EQ(qApp->styleSheet(), VLStyleSheet::build());
    // Under a style sheet the application's style is the sheet's wrapper;
    // the style it wraps shows once the sheet is off.
    qApp->setStyleSheet(QString());
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // The sheet goes back on before the palette and icon themes are read, so the remaining checks
    // see the look as it was applied.
    qApp->setStyleSheet(VLStyleSheet::build());
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), VLColor::backgroundDark());
    EXPECT_EQ(palette.color(QPalette::WindowText), VLColor::textPrimary());
    EXPECT_EQ(palette.color(QPalette::Base), VLColor::surface());
    EXPECT_EQ(palette.color(QPalette::Highlight), VLColor::secondary());
    // Only the fallback theme has a fixed name here; the main theme just has to be set.
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    EXPECT_EQ(QIcon::fallbackThemeName(), QStringLiteral("Adwaita"));
}

TEST(DesignSystemTests, TheStyleSheetUsesOnlyTokenColours) {
    const QString sheet = VLStyleSheet::build();
    // Searches for the text "{surface}", which would be a token's placeholder that went into the
    // sheet without being replaced by its colour.
    EXPECT_FALSE(sheet.contains(QLatin1Char('{') + QStringLiteral("surface") + QLatin1Char('}')));
    std::set<QString> tokens;
    for (const QColor& token :
         {VLColor::primary(), VLColor::secondary(), VLColor::accent(), VLColor::backgroundDark(),
          VLColor::surface(), VLColor::surfaceElevated(), VLColor::surfaceRaised(),
          VLColor::textPrimary(), VLColor::textSecondary(), VLColor::textTertiary(),
          VLColor::textOnColor(), VLColor::warning(), VLColor::error(),
          VLColor::processingBlue()}) {
        // Tokens that differ only in opacity fall together into one entry.
        tokens.insert(css(token));
    }
    // Eight lower-case digits, of which the first two are the alpha and stay out of the capture:
    // "#cc123456" yields "123456". A six-digit colour does not match at all and is caught by the
    // count of "#" below.
    const QRegularExpression colour(QStringLiteral("#[0-9a-f]{2}([0-9a-f]{6})\\b"));
    int count = 0;
    for (auto match = colour.globalMatch(sheet); match.hasNext(); ++count) {
        const QString found = match.next().captured(1);
        EXPECT_TRUE(tokens.contains(found)) << found.toStdString();
    }
    // Without a lower bound, a sheet in which the pattern found nothing would pass the loop above.
    EXPECT_GT(count, 20);
    // No colour written any other way.
    EXPECT_EQ(sheet.count(QLatin1Char('#')), count);
    EXPECT_FALSE(sheet.contains(QStringLiteral("rgb")));
}

TEST(DesignSystemTests, BorderedButtonsComeInMiniSmallAndTinted) {
    const test::DesignSystemScope designSystem;
    QPushButton regular(QStringLiteral("Copy"));
    QPushButton small(QStringLiteral("Copy"));
    QPushButton mini(QStringLiteral("Copy"));
    // The defaults are the regular size and the plain tint, as the 12 pixel font below shows for
    // the size.
    VLStyleSheet::applyBorderedButton(regular);
    VLStyleSheet::applyBorderedButton(small, VLStyleSheet::ControlSize::small);
    VLStyleSheet::applyBorderedButton(mini, VLStyleSheet::ControlSize::mini,
                                      VLStyleSheet::Tint::tinted);
    EXPECT_EQ(mini.property(VLStyleSheet::tintProperty).toString(), QStringLiteral("tinted"));
    // A style sheet's font reaches a widget when it is polished, which normally happens on first
    // show. These buttons are never shown, so without this step font() would still give the
    // application's font.
    for (QPushButton* button : {&regular, &small, &mini}) {
        button->ensurePolished();
    }
    EXPECT_EQ(mini.font().pixelSize(), 10);
    EXPECT_EQ(small.font().pixelSize(), 11);
    EXPECT_EQ(regular.font().pixelSize(), 12);
    // Heights are compared only with each other, since the exact pixels depend on the font in use.
    EXPECT_LT(mini.sizeHint().height(), small.sizeHint().height());
    EXPECT_LT(small.sizeHint().height(), regular.sizeHint().height());
}

TEST(DesignSystemTests, AnUncheckedBoxStandsOutOnEveryCard) {
    const test::DesignSystemScope designSystem;
    BootTimeClock clock;
    for (const VLCard::CardElevation elevation :
         {VLCard::CardElevation::standard, VLCard::CardElevation::raised}) {
        // A fresh card for each elevation, destroyed at the end of the pass and so before the
        // clock.
        VLCard card(elevation, nullptr, clock);
        auto* column = new QVBoxLayout(&card);
        column->setContentsMargins(16, 16, 16, 16);
        auto* unchecked = new QCheckBox(QStringLiteral("Launch at login"), &card);
        auto* checked = new QCheckBox(QStringLiteral("Show taskbar icon"), &card);
        checked->setChecked(true);
        column->addWidget(unchecked);
        column->addWidget(checked);
        card.resize(260, 90);
        // The card is never shown and no event loop runs, so the pending layout request is
        // delivered by hand. The check boxes then have their final places before the picture is
        // taken and their positions are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage picture = card.grab().toImage();
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            picture, elevation == VLCard::CardElevation::raised
                         ? QStringLiteral("design-check-boxes-raised-card")
                         : QStringLiteral("design-check-boxes-card")));

        // The style needs the widget's rectangle and state to place the indicator, and answers in
        // the check box's own coordinates. Adding the box's position turns them into card
        // coordinates, which match the picture's pixels at a device pixel ratio of 1.
        QStyleOptionButton option;
        option.initFrom(unchecked);
        const QRect box = unchecked->style()
                              ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, unchecked)
                              .translated(unchecked->pos());
        // An empty rectangle would leave the scan below with nothing to read and the outline at 0.
        ASSERT_FALSE(box.isEmpty());
        // The outline against the card around it.
        const int cardLightness = picture.pixelColor(box.left() - 3, box.center().y()).lightness();
        // The brightest pixel of the top edge counts, so blended pixels at the corners do not pull
        // the value down.
        int outline = 0;
        for (int x = box.left(); x <= box.right(); ++x) {
            outline = std::max(outline, picture.pixelColor(x, box.top()).lightness());
        }
        // Lightness runs from 0 to 255: on a card of 40 the outline has to reach at least 90.
        EXPECT_GE(outline - cardLightness, 50)
            << "outline " << outline << " on a card of " << cardLightness;
    }
}

TEST(DesignSystemTests, ScreenshotOfStandardWidgets) {
    const test::DesignSystemScope designSystem;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Search transcripts"));
    column->addWidget(field);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("English"), QStringLiteral("German")});
    column->addWidget(combo);
    auto* buttons = new QHBoxLayout;
    for (const auto& [text, size, tint] :
         {std::tuple(QStringLiteral("Regular"), VLStyleSheet::ControlSize::regular,
                     VLStyleSheet::Tint::plain),
          std::tuple(QStringLiteral("Small"), VLStyleSheet::ControlSize::small,
                     VLStyleSheet::Tint::plain),
          std::tuple(QStringLiteral("Mini"), VLStyleSheet::ControlSize::mini,
                     VLStyleSheet::Tint::plain),
          std::tuple(QStringLiteral("Tinted"), VLStyleSheet::ControlSize::small,
                     VLStyleSheet::Tint::tinted)}) {
        auto* button = new QPushButton(text, &window);
        VLStyleSheet::applyBorderedButton(*button, size, tint);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    auto* scroll = new QScrollArea(&window);
    // Has no parent until setWidget hands it to the scroll area. At 600 pixels high in an area of
    // 80 it makes the vertical scroll bar appear in the picture.
    auto* tall = new QWidget;
    tall->setMinimumSize(200, 600);
    scroll->setWidget(tall);
    scroll->setFixedHeight(80);
    column->addWidget(scroll);
    window.resize(380, 240);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-standard-widgets")));

    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.addAction(QStringLiteral("Insert"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"))->setEnabled(false);
    // The menu is never popped up, so it is polished and sized by hand; polishing comes first so
    // that the size hint is measured with the sheet's font and padding.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    EXPECT_TRUE(dantrel::test::saveScreenshot(menu, QStringLiteral("design-menu")));
}

} // namespace
} // namespace velmora
