/*
 * Checks the interactive button's press animation and the hover chip's colours, size, click and
 * accessible state, all on a manual clock. Tests cause a change by sending an event, emitting a
 * signal or calling a setter, advance the clock by a second where an animation has to settle, and
 * read the result back. Selection is an input to the chip: it colours itself by it, but a click
 * does not change it.
 */
#include "ComponentTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/HoverChip.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLInteractiveButton.h"

#include <QAccessible>
#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

class HoverChipTests : public ::testing::Test {
protected:
    // Outlives the buttons and chips built with it in the test bodies.
    dantrel::test::ManualClock clock;
};

TEST_F(HoverChipTests, APressedButtonShrinksAndSpringsBackOnRelease) {
    VLInteractiveButton button(QStringLiteral("Stop"), nullptr, clock);
    EXPECT_EQ(button.scale(), 1.0);
    // Emitting the signal directly needs no mouse event and no visible window; the animation
    // therefore has to start from the signal and not from the button's down state.
    Q_EMIT button.pressed();
    clock.advance(40ms);
    EXPECT_LT(button.scale(), 1.0);
    clock.advance(1s);
    // Held down, the button rests at 97 % of its size and stays there until the release.
    EXPECT_DOUBLE_EQ(button.scale(), 0.97);
    Q_EMIT button.released();
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
}

TEST_F(HoverChipTests, ColoursFollowSelectionAndHover) {
    HoverChip chip(QStringLiteral("All"), std::nullopt, false, VLColor::primary(), {}, nullptr,
                   clock);
    EXPECT_EQ(chip.backgroundColor(), VLColor::surface());
    EXPECT_EQ(chip.foregroundColor(), VLColor::textSecondary());
    EXPECT_EQ(chip.labelFont().weight(), QFont::Normal);

    test::sendEnter(chip);
    clock.advance(1s);
    // Compared by rgb(), which has eight bits a channel and leaves the alpha out; QColor's own
    // equality also compares the alpha and finer channel values, where a blended colour may differ
    // slightly.
    EXPECT_EQ(chip.backgroundColor().rgb(), VLColor::surfaceElevated().rgb());

    // Selected: dark text on the selection colour, hovered or not.
    chip.setSelected(true);
    // The clock has not moved since setSelected, so the selection colour shows at once and wins
    // over the hover colour.
    EXPECT_EQ(chip.backgroundColor(), VLColor::primary());
    EXPECT_EQ(chip.foregroundColor(), VLColor::backgroundDark());
    EXPECT_EQ(chip.labelFont().weight(), QFont::DemiBold);
    // The end of the hover must not fade a selected chip back to its plain background.
    test::sendLeave(chip);
    clock.advance(1s);
    EXPECT_EQ(chip.backgroundColor(), VLColor::primary());
    EXPECT_EQ(chip.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HoverChipTests, ClickingRunsTheActionAndLeavesTheSelectionToTheOwner) {
    int actions = 0;
    HoverChip chip(
        QStringLiteral("Favourites"), QStringLiteral("star"), false, VLColor::accent(),
        [&] { ++actions; }, nullptr, clock);
    chip.resize(chip.sizeHint());
    chip.click();
    EXPECT_EQ(actions, 1);
    // A button that toggled itself would be selected here; the owner has to call setSelected in
    // answer to the action.
    EXPECT_FALSE(chip.isSelected());
}

TEST_F(HoverChipTests, AssistiveTechnologiesReadTheLabelAndTheSelectedState) {
    HoverChip chip(QStringLiteral("Meetings"), std::nullopt, false, VLColor::primary(), {}, nullptr,
                   clock);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Meetings"));
    EXPECT_FALSE(accessible->state().checked);
    chip.setSelected(true);
    // Selection is reported as the checked state, and an interface fetched earlier has to show the
    // change.
    EXPECT_TRUE(accessible->state().checked);
}

TEST_F(HoverChipTests, AChipWithoutIconIsNarrowerByTheSymbolAndItsSpacing) {
    HoverChip plain(QStringLiteral("Today"), std::nullopt, false, VLColor::primary(), {}, nullptr,
                    clock);
    HoverChip withIcon(QStringLiteral("Today"), QStringLiteral("star"), false, VLColor::primary(),
                       {}, nullptr, clock);
    // Both chips have the same label, so everything else cancels out: 11 for the symbol and 4 for
    // the spacing. A plain chip 60 wide would be 75 wide with its icon.
    EXPECT_EQ(withIcon.sizeHint().width() - plain.sizeHint().width(), 11 + 4);
    EXPECT_GE(plain.sizeHint().height(), 16 + 11);
}

TEST_F(HoverChipTests, ScreenshotOfChipsInEachState) {
    const test::DesignSystemScope designSystem;
    QWidget window;
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    row->addWidget(new HoverChip(QStringLiteral("All"), std::nullopt, true, VLColor::primary(), {},
                                 &window, clock));
    row->addWidget(new HoverChip(QStringLiteral("Favourites"), QStringLiteral("star"), false,
                                 VLColor::primary(), {}, &window, clock));
    auto* hovered = new HoverChip(QStringLiteral("Meetings"), QStringLiteral("waveform"), false,
                                  VLColor::primary(), {}, &window, clock);
    row->addWidget(hovered);
    auto* pressed = new HoverChip(QStringLiteral("Pressed"), std::nullopt, true, VLColor::accent(),
                                  {}, &window, clock);
    row->addWidget(pressed);
    auto* button = new VLInteractiveButton(QStringLiteral("Plain button"), &window, clock);
    row->addWidget(button);
    window.adjustSize();
    // Hover and press start at the same instant, so a single advance settles both. The pressed
    // chip gets no release and is pictured held down.
    test::sendEnter(*hovered);
    Q_EMIT pressed->pressed();
    clock.advance(1s);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-hover-chips")));
}

} // namespace
} // namespace velmora
