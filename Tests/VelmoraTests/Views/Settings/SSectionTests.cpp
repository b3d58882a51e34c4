/*
 * Puts settings sections into a real window, shows it, and checks the title, the optional footer,
 * the card and the rows by measured position, font and colour. The fixture owns the window; a test
 * builds its section, passes it to show(), and only then reads geometry, because nothing is laid
 * out before that. Expected offsets are mostly worked out from the section's own constants, so
 * they follow a change there. The last test also resizes the window and saves a picture.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class SSectionTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // The layout makes the window the parent of the section, so a section made with new is deleted
    // together with the window. Call this once per test: a QWidget takes only one layout.
    void show(QWidget& section, int width = 520) {
        window.resize(width, 400);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(&section);
        // The stretch takes the spare height below the section, so the vertical positions read
        // later are not spread over the 400 of the window.
        layout->addStretch(1);
        window.show();
        // Resizing and showing post events, and the positions the tests read are settled only once
        // these have been handled.
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the window and its widgets go first, while the
    // design scope and the clock handed to them still exist.
    test::DesignSystemScope design;
    QWidget window;
};

TEST_F(SSectionTests, TitleIsDrawnInCapitalsButKeptAsGivenAndReadAsAHeading) {
    auto* section = new SSection(machineClock_, QStringLiteral("Voice quality"));
    show(*section);

    const VLHeadingLabel& title = section->titleLabel();
    EXPECT_EQ(section->title(), QStringLiteral("Voice quality"));
    EXPECT_EQ(title.text(), QStringLiteral("Voice quality"));
    // The capitals come from the font alone. Changing the string instead would also change what
    // text() and the accessible name return.
    EXPECT_EQ(title.font().capitalization(), QFont::AllUppercase);
    EXPECT_DOUBLE_EQ(title.font().letterSpacing(), 0.5);
    EXPECT_EQ(title.font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(title.font().pixelSize(), 11);
    EXPECT_EQ(title.font().weight(), QFont::Medium);
    EXPECT_EQ(title.color(), VLColor::textSecondary());

    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(&section->titleLabel());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Voice quality"));
}

TEST_F(SSectionTests, FooterOnlyWhenGivenAndThenUnderTheCard) {
    // This section gets a window of its own, since show() can serve only one section. It is never
    // shown, as only its structure is checked.
    QWidget plainWindow;
    auto* plainLayout = new QVBoxLayout(&plainWindow);
    auto* plain = new SSection(machineClock_, QStringLiteral("Plain"));
    plainLayout->addWidget(plain);
    EXPECT_EQ(plain->footerLabel(), nullptr);
    EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("sectionFooter")), nullptr);
    EXPECT_EQ(plain->layout()->count(), 2);

    auto* section = new SSection(machineClock_, QStringLiteral("Output"),
                                 QStringLiteral("Applies to new text."));
    section->addWidget(new QLabel(QStringLiteral("content")));
    show(*section);
    ASSERT_NE(section->footerLabel(), nullptr);
    const VLLabel& footer = *section->footerLabel();
    EXPECT_EQ(footer.text(), QStringLiteral("Applies to new text."));
    EXPECT_EQ(footer.font().pixelSize(), 10);
    EXPECT_EQ(footer.color(), VLColor::textTertiary());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // below it: a card at y 30 with height 50 has bottom 79, and the gap starts at 80.
    EXPECT_EQ(footer.y(), section->card().geometry().bottom() + 1 + SSection::spacing);
    EXPECT_EQ(footer.contentsMargins().left(), SSection::footerIndent);
    EXPECT_EQ(section->card().elevation(), VLCard::CardElevation::standard);
    EXPECT_EQ(section->card().y(),
              section->titleLabel().geometry().bottom() + 1 + SSection::spacing);
}

TEST_F(SSectionTests, RowsAndDividersSpanTheCardsInnerWidth) {
    auto* section =
        new SSection(machineClock_, QStringLiteral("Behaviour"), QStringLiteral("Footer"));
    bool first = false;
    bool second = true;
    auto* firstRow = new SRow(new SToggle(QStringLiteral("Sounds"), QStringLiteral("Play a sound."),
                                          SettingsBinding<bool>::over(first)),
                              nullptr, machineClock_);
    auto* divider = new SDivider;
    auto* secondRow = new SRow(
        new SToggle(QStringLiteral("Indicator"), QString(), SettingsBinding<bool>::over(second)),
        nullptr, machineClock_);
    section->addWidget(firstRow);
    section->addWidget(divider);
    section->addWidget(secondRow);
    show(*section, 600);

    const int inner = section->card().width() - 2 * SSection::cardInset;
    EXPECT_EQ(divider->width(), inner);
    EXPECT_EQ(divider->height(), 1);
    EXPECT_EQ(divider->x(), SSection::cardInset);
    EXPECT_EQ(firstRow->width(), inner);
    EXPECT_EQ(secondRow->width(), inner);
    EXPECT_EQ(firstRow->y(), SSection::cardInset);
    // Rows and dividers follow one another without spacing.
    EXPECT_EQ(divider->y(), firstRow->geometry().bottom() + 1);
    EXPECT_EQ(secondRow->y(), divider->geometry().bottom() + 1);
    EXPECT_EQ(SDivider::color().rgb(), VLColor::textPrimary().rgb());
    // The tolerance leaves room for a colour kept in 8 bits: 0.12 of 255 is 30.6, and both 30/255
    // (0.118) and 31/255 (0.122) pass.
    EXPECT_NEAR(SDivider::color().alphaF(), 0.12, 0.003);

    // Narrower and wider windows keep the same rule.
    for (int width : {360, 900}) {
        window.resize(width, 400);
        QCoreApplication::processEvents();
        // The 48 is written out, which pins the inset at 24; the check against cardInset above
        // would pass with any value.
        EXPECT_EQ(divider->width(), section->card().width() - 48) << width;
    }
    // Back to the first width, so that the picture does not show the 900 left by the loop.
    window.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("settings-kit-section")));
}

} // namespace
} // namespace velmora
