/*
 * Drives the toggle, segmented and menu rows through their bindings and checks what is shown
 * against what is stored. A click travels from the control to the bound variable, while refresh()
 * goes the other way and brings a variable changed elsewhere back into the control. Most tests
 * bind a local variable, change one side and read the other; tests that read positions first pass
 * the row to show(). The last test puts the controls together in one section and saves a picture.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each option pairs the value that gets stored with the label that gets drawn. The order counts,
// because the segments are expected from left to right in this order.
const QList<SettingsSegmentedOption> formats = {
    {QStringLiteral("plain"), QStringLiteral("Plain Text")},
    {QStringLiteral("markdown"), QStringLiteral("Markdown")},
    {QStringLiteral("bullets"), QStringLiteral("Bullet Points")},
};

class SettingsControlsTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // The window becomes the parent of the content and deletes it at the end. The layout keeps its
    // default margins, so tests compare positions within the content or with its own width, not
    // with the window's.
    void show(QWidget& content, int width = 480) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&content);
        layout->addStretch(1);
        window.resize(width, 240);
        window.show();
        QCoreApplication::processEvents();
    }

    // Declared before the window and so destroyed after it, which keeps the design scope in place
    // for as long as the widgets inside the window live.
    test::DesignSystemScope design;
    QWidget window;
};

TEST_F(SettingsControlsTests, ToggleShowsAndWritesItsBoundValue) {
    bool stored = true;
    int writes = 0;
    // The first function reads the value and the second writes it. Counting in the second is what
    // lets the test tell a user's change from a mere refresh, which the value alone could not
    // show.
    SettingsBinding<bool> binding{[&] { return stored; },
                                  [&](const bool& value) {
                                      stored = value;
                                      ++writes;
                                  }};
    auto* toggle =
        new SToggle(QStringLiteral("Play sounds"), QStringLiteral("After each result."), binding);
    show(*toggle);
    EXPECT_TRUE(toggle->checkBox().isChecked());
    EXPECT_EQ(toggle->checkBox().text(), QStringLiteral("Play sounds"));
    EXPECT_EQ(toggle->descriptionLabel().text(), QStringLiteral("After each result."));
    EXPECT_EQ(toggle->descriptionLabel().color(), VLColor::textTertiary());
    EXPECT_EQ(toggle->descriptionLabel().font().pixelSize(), 11);

    // click() runs its handlers before it returns, so the stored value can be checked at once
    // without processing events.
    toggle->checkBox().click();
    EXPECT_FALSE(stored);
    EXPECT_EQ(writes, 1);

    // A change made elsewhere shows after a refresh, and writes nothing back.
    stored = true;
    // After the click the box is off while the variable is on again, so this refresh really has to
    // turn the box. Had that turn gone through the write function, the count would be 2 instead of
    // 1.
    toggle->refresh();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(writes, 1);
}

TEST_F(SettingsControlsTests, ToggleKeepsAnEmptyDescription) {
    bool stored = false;
    SToggle toggle(QStringLiteral("Indicator"), QString(), SettingsBinding<bool>::over(stored));
    EXPECT_NE(toggle.findChild<VLLabel*>(QStringLiteral("toggleDescription")), nullptr);
    EXPECT_TRUE(toggle.descriptionLabel().text().isEmpty());
    // The check box and the description label both stay in the layout even when the text is empty,
    // so descriptionLabel() can be called without testing for null.
    EXPECT_EQ(toggle.layout()->count(), 2);
}

TEST_F(SettingsControlsTests, SegmentedRowWritesTheChosenStoredValue) {
    QString stored = QStringLiteral("plain");
    // std::nullopt as the help text means that no help label is made at all: helpLabel() is null
    // and the layout has two items. Callers must check it, unlike the toggle's description.
    auto* row = new SettingsSegmentedRow(QStringLiteral("Output format"), std::nullopt, formats,
                                         SettingsBinding<QString>::over(stored));
    show(*row);
    EXPECT_EQ(row->helpLabel(), nullptr);
    EXPECT_EQ(row->layout()->count(), 2);
    EXPECT_EQ(row->titleLabel().font().pixelSize(), 13);
    EXPECT_EQ(row->titleLabel().color(), VLColor::textPrimary());
    EXPECT_EQ(row->checkedValue(), QStringLiteral("plain"));

    // Segments stand in the order of the options, labelled with their labels.
    int previousX = -1;
    // The comparison starts from -1 so that a first segment at x 0 passes the strict test; each
    // later one must then lie further right.
    for (const SettingsSegmentedOption& option : formats) {
        QAbstractButton* segment = row->segment(option.value);
        ASSERT_NE(segment, nullptr) << option.value.toStdString();
        EXPECT_EQ(segment->text(), option.label);
        EXPECT_GT(segment->x(), previousX);
        previousX = segment->x();
    }

    // One click has to do three things: write the new value, check this segment and uncheck the
    // former one.
    row->segment(QStringLiteral("bullets"))->click();
    EXPECT_EQ(stored, QStringLiteral("bullets"));
    EXPECT_TRUE(row->segment(QStringLiteral("bullets"))->isChecked());
    EXPECT_FALSE(row->segment(QStringLiteral("plain"))->isChecked());

    // Clicking the chosen segment keeps it chosen.
    row->segment(QStringLiteral("bullets"))->click();
    EXPECT_EQ(stored, QStringLiteral("bullets"));
    EXPECT_EQ(row->checkedValue(), QStringLiteral("bullets"));
}

// A stored value that matches no option is neither replaced by a default nor written over.
// checkedValue() is empty and "html" stays in place until a choice is made.
TEST_F(SettingsControlsTests, SegmentedRowWithAnUnknownValueChecksNothingUntilChosen) {
    QString stored = QStringLiteral("html");
    SettingsSegmentedRow row(QStringLiteral("Output format"), QStringLiteral("How text is shaped."),
                             formats, SettingsBinding<QString>::over(stored));
    ASSERT_NE(row.helpLabel(), nullptr);
    EXPECT_EQ(row.helpLabel()->text(), QStringLiteral("How text is shaped."));
    EXPECT_EQ(row.helpLabel()->color(), VLColor::textTertiary());
    EXPECT_EQ(row.checkedValue(), std::nullopt);
    EXPECT_EQ(stored, QStringLiteral("html"));

    stored = QStringLiteral("markdown");
    row.refresh();
    EXPECT_EQ(row.checkedValue(), QStringLiteral("markdown"));
    // The way back matters as well: the segment checked for "markdown" must be cleared again, or
    // the row would show a choice that is not the stored one.
    stored = QStringLiteral("html");
    row.refresh();
    EXPECT_EQ(row.checkedValue(), std::nullopt);
}

TEST_F(SettingsControlsTests, MenuRowKeepsItsTitleAreaAndPutsTheControlAtTheTrailingEdge) {
    auto* menu = new QComboBox;
    menu->addItems({QStringLiteral("Automatic"), QStringLiteral("English")});
    // The title is kept short on purpose of the check below: so little text needs far less than
    // the minimum width, so the width can only come from the row's own rule.
    auto* row = new SettingsMenuRow(QStringLiteral("Lang"), menu);
    show(*row, 520);
    EXPECT_GE(row->titleLabel().width(), SettingsMenuRow::minimumTitleWidth);
    EXPECT_EQ(row->titleLabel().x(), 0);
    // QRect::right() is the last column inside the rectangle, so a menu that ends flush with a row
    // 500 wide has right 499.
    EXPECT_EQ(menu->geometry().right(), row->width() - 1);
    // Centres are whole numbers, so two items of different heights can be centred alike and still
    // differ by 1.
    EXPECT_NEAR(row->titleLabel().geometry().center().y(), menu->geometry().center().y(), 1);

    // Narrowed to the least it allows, the title still keeps 170.
    window.resize(row->minimumSizeHint().width() + 24, 240);
    // The narrower width reaches the row only when the layout has run. The window was made wider
    // than the row's minimum because its layout margins take their share.
    QCoreApplication::processEvents();
    EXPECT_GE(row->titleLabel().width(), SettingsMenuRow::minimumTitleWidth);
    EXPECT_GE(menu->x(), SettingsMenuRow::minimumTitleWidth + SettingsMenuRow::spacing);
}

// The only thing that can fail here is saving the picture; the look itself is judged by eye.
TEST_F(SettingsControlsTests, AWholeSectionForPeopleToLookAt) {
    bool sounds = true;
    bool indicator = false;
    QString format = QStringLiteral("markdown");
    auto* section = new SSection(machineClock_, QStringLiteral("Output and clean-up"),
                                 QStringLiteral("Changes apply to the next dictation."));
    // Each control is wrapped in an SRow before it enters the section, while dividers go in
    // directly and only between rows: four rows, three dividers.
    section->addWidget(new SRow(new SToggle(QStringLiteral("Play sounds"),
                                            QStringLiteral("A short sound after each result."),
                                            SettingsBinding<bool>::over(sounds)),
                                nullptr, machineClock_));
    section->addWidget(new SDivider);
    section->addWidget(new SRow(new SToggle(QStringLiteral("Show indicator"), QString(),
                                            SettingsBinding<bool>::over(indicator)),
                                nullptr, machineClock_));
    section->addWidget(new SDivider);
    section->addWidget(
        new SRow(new SettingsSegmentedRow(QStringLiteral("Output format"),
                                          QStringLiteral("How finished text is shaped."), formats,
                                          SettingsBinding<QString>::over(format)),
                 nullptr, machineClock_));
    section->addWidget(new SDivider);
    auto* menu = new QComboBox;
    menu->addItem(QStringLiteral("Automatic"));
    section->addWidget(
        new SRow(new SettingsMenuRow(QStringLiteral("Language"), menu), nullptr, machineClock_));
    show(*section, 560);
    // The fixed 240 from show() need not fit the content. Now that everything is in place, the
    // size hint gives the height the whole section asks for, and the events that follow lay it out
    // again before the picture is taken.
    window.resize(560, window.sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("settings-kit-controls")));
}

} // namespace
} // namespace velmora
