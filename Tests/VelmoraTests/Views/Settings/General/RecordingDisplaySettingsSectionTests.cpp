/*
 * Builds the recording display section over a preferences store in a temporary folder and checks
 * how a stored style or a card click shows up in the selection, the footer and the store. The
 * section takes its time from a manual clock, so the tests read animated values midway and at rest
 * by advancing it. A click reaches the store at once, while the look of the cards follows as the
 * clock moves. The tests at the end need no section: they check the geometry and colours of the
 * miniature pill, the grid and the waveform bars.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/General/DisplayStyleCard.h"
#include "Velmora/Views/Settings/General/DisplayStyleMockPill.h"
#include "Velmora/Views/Settings/General/GridPatternView.h"
#include "Velmora/Views/Settings/General/MockWaveformBars.h"
#include "Velmora/Views/Settings/General/RecordingDisplaySettingsSection.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCheckBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;

const QString panelFootnote =
    QStringLiteral("Best when you want to see live waveform, context, and transcript previews.");
const QString notchFootnote = QStringLiteral(
    "Best when you want a lighter recorder that stays at the top edge of the screen.");

class RecordingDisplaySettingsSectionTest : public testing::Test {
protected:
    // A card as it looks on the section's background, hover swell included.
    static bool saveCard(QWidget& section, const QWidget& card, const QString& name) {
        // Delivers pending layout requests first; otherwise the card could still have its old
        // geometry when its rectangle is mapped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The rectangle is in section coordinates because the section is what gets grabbed. The
        // margin of 8 on each side keeps a card that has grown past its own bounds in the picture.
        const QRect area(card.mapTo(&section, QPoint()), card.size());
        return dantrel::test::saveScreenshot(section.grab(area.adjusted(-8, -8, 8, 8)).toImage(),
                                             name);
    }

    // Each call builds a new section over the same store, flag and clock, so a later section
    // starts from whatever an earlier step stored.
    std::unique_ptr<RecordingDisplaySettingsSection> makeSection(bool reduceMotion = false) {
        auto section = std::make_unique<RecordingDisplaySettingsSection>(
            SettingsBinding<bool>::over(showDisplay), defaults, reduceMotion, clock);
        section->resize(620, section->sizeHint().height());
        return section;
    }

    // The tests expect an invalid QVariant for an absent key, which keeps "nothing stored"
    // distinct from a stored empty string.
    QVariant storedStyle() const { return defaults->object(QString(Keys::recordingDisplayStyle)); }

    const test::DesignSystemScope design;
    QTemporaryDir folder;
    // Must come after the folder, since the initialiser asks the folder for the file path.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    dantrel::test::ManualClock clock;
    // The section's toggle writes here through the binding, so a test can read the result without
    // asking the widget.
    bool showDisplay = true;
};

TEST_F(RecordingDisplaySettingsSectionTest, OnlyNotchChoosesTheStripAndNothingIsRewritten) {
    struct Case {
        std::optional<QString> stored;
        RecordingDisplayStyle selected;
    };
    // The absent case has to stay first: the store is shared by all rounds and nothing removes the
    // key again, so after the second round there is always a value.
    const Case cases[] = {
        {std::nullopt, RecordingDisplayStyle::panel},
        {QStringLiteral("notch"), RecordingDisplayStyle::notch},
        {QStringLiteral("panel"), RecordingDisplayStyle::panel},
        {QStringLiteral("Notch"), RecordingDisplayStyle::panel},
        {QStringLiteral(""), RecordingDisplayStyle::panel},
        {QStringLiteral("dock"), RecordingDisplayStyle::panel},
    };
    for (const Case& item : cases) {
        // A round without a value writes nothing and so sees the key as missing, not as empty.
        if (item.stored) {
            defaults->setString(Keys::recordingDisplayStyle, *item.stored);
        }
        const auto section = makeSection();
        const QString name = item.stored.value_or(QStringLiteral("(absent)"));
        EXPECT_EQ(section->selectedStyle(), item.selected) << name.toStdString();
        EXPECT_TRUE(section->card(item.selected).isSelected()) << name.toStdString();
        EXPECT_EQ(section->section().footerLabel()->text(),
                  item.selected == RecordingDisplayStyle::notch ? notchFootnote : panelFootnote);
        // Falling back must not repair the store: with "dock" stored the panel card is selected,
        // yet "dock" is still what the store holds afterwards.
        EXPECT_EQ(storedStyle(), item.stored ? QVariant(*item.stored) : QVariant());
    }
}

TEST_F(RecordingDisplaySettingsSectionTest, ClickingACardStoresItsStyleAndMovesTheSelection) {
    // Starts from an unknown value, so the panel is selected by fallback and the first click has
    // to replace a string that matches neither card.
    defaults->setString(Keys::recordingDisplayStyle, QStringLiteral("dock"));
    const auto section = makeSection();
    section->show();
    DisplayStyleCard& panel = section->card(RecordingDisplayStyle::panel);
    DisplayStyleCard& notch = section->card(RecordingDisplayStyle::notch);
    EXPECT_EQ(panel.titleColor(), VLColor::textPrimary());
    EXPECT_EQ(notch.titleColor(), VLColor::textSecondary());
    EXPECT_EQ(panel.checkmarkOpacity(), 1.0);
    EXPECT_EQ(notch.checkmarkOpacity(), 0.0);
    EXPECT_EQ(panel.borderWidth(), 1.5);
    EXPECT_EQ(panel.borderColor(), VLColor::withOpacity(VLColor::primary(), 0.5));
    EXPECT_EQ(notch.borderWidth(), 1.0);
    EXPECT_EQ(notch.fillColor(), VLColor::withOpacity(VLColor::surface(), 0.5));
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("RecordingDisplayPanel")));

    notch.click();
    // The store and the footer are checked before the clock moves, so neither may wait for the
    // animation.
    EXPECT_EQ(storedStyle(), QVariant(QStringLiteral("notch")));
    EXPECT_EQ(section->section().footerLabel()->text(), notchFootnote);
    // 100 ms is partway through the change, where the opacity must lie strictly between its two
    // ends; the further 2 s let it settle on exactly 1.0 and 0.0.
    clock.advance(100ms);
    EXPECT_GT(notch.checkmarkOpacity(), 0.0);
    EXPECT_LT(notch.checkmarkOpacity(), 1.0) << "the selection moves with a spring";
    clock.advance(2s);
    EXPECT_EQ(notch.checkmarkOpacity(), 1.0);
    EXPECT_EQ(panel.checkmarkOpacity(), 0.0);
    EXPECT_EQ(notch.fillColor(), VLColor::withOpacity(VLColor::primary(), 0.05));
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("RecordingDisplayNotch")));
    EXPECT_TRUE(saveCard(*section, notch, QStringLiteral("DisplayStyleCardNotchSelected")));

    // The chosen card again: stored again, nothing else moves.
    int writes = 0;
    // With the section as context object the connection ends with the section, although the store
    // lives on in the fixture.
    QObject::connect(defaults.get(), &UserDefaultsStore::valueChanged, section.get(),
                     [&writes](const QString&) { ++writes; });
    notch.click();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(notch.isSelected());

    // Switching the display off leaves the cards usable.
    section->showDisplayToggle().checkBox().click();
    EXPECT_FALSE(showDisplay);
    EXPECT_TRUE(panel.isEnabled());
    panel.click();
    EXPECT_EQ(storedStyle(), QVariant(QStringLiteral("panel")));
}

TEST_F(RecordingDisplaySettingsSectionTest,
       AnUnchosenCardSwellsUnderThePointerUnlessMotionIsReduced) {
    // Nothing is stored in this test, so the panel is the chosen card in both rounds. The clock is
    // shared and simply runs on from one round to the next.
    for (const bool reduceMotion : {false, true}) {
        const auto section = makeSection(reduceMotion);
        section->show();
        DisplayStyleCard& notch = section->card(RecordingDisplayStyle::notch);
        DisplayStyleCard& panel = section->card(RecordingDisplayStyle::panel);
        // Both cards are entered and neither is left, so they count as hovered together and can be
        // compared after one advance.
        test::sendEnter(notch);
        test::sendEnter(panel);
        clock.advance(2s);
        EXPECT_DOUBLE_EQ(notch.scale(), reduceMotion ? 1.0 : DisplayStyleCard::hoveredScale);
        EXPECT_DOUBLE_EQ(panel.scale(), 1.0) << "the chosen card never swells";
        EXPECT_EQ(notch.borderColor(), VLColor::withOpacity(VLColor::surfaceRaised(), 0.75))
            << "the outline brightens either way";
        if (!reduceMotion) {
            EXPECT_TRUE(saveCard(*section, notch, QStringLiteral("DisplayStyleCardNotchHovered")));
            EXPECT_TRUE(
                saveCard(*section, panel, QStringLiteral("DisplayStyleCardPanelSelectedHovered")));
        }
        test::sendLeave(notch);
        clock.advance(2s);
        EXPECT_DOUBLE_EQ(notch.scale(), 1.0);
        // Leaving undoes the hover: the outline opacity goes from 0.75 back to 0.5, with reduced
        // motion as well.
        EXPECT_EQ(notch.borderColor(), VLColor::withOpacity(VLColor::surfaceRaised(), 0.5));
    }
}

TEST(RecordingDisplayMockTests, MiniaturesAreScaledFromTheRealDisplay) {
    const DisplayStyleMockPill panel{RecordingDisplayStyle::panel, false};
    const DisplayStyleMockPill notch{RecordingDisplayStyle::notch, true};
    EXPECT_DOUBLE_EQ(panel.size().width(), 187.2);
    EXPECT_DOUBLE_EQ(panel.size().height(), 24);
    EXPECT_DOUBLE_EQ(notch.size().width(), 176);
    EXPECT_DOUBLE_EQ(notch.size().height(), 23.1);
    const QRectF preview(0, 0, 300, 100);
    // In a preview 100 high, a panel 24 high runs from 38 to 62.
    EXPECT_EQ(panel.frame(preview).center(), preview.center()) << "the panel floats in the middle";
    EXPECT_DOUBLE_EQ(notch.frame(preview).top(), 0) << "the strip hangs from the top";
}

TEST(RecordingDisplayMockTests, TheGridDrawsItsFarEdgeOnlyOnAMultipleOfItsStep) {
    struct Case {
        QSizeF size;
        int vertical;
        int horizontal;
    };
    // Lines start at 0 and repeat every 20. A width of 100 gives 0, 20, 40, 60, 80 and 100, so 6;
    // a width of 99 stops at 80, so 5. An empty area still gives one line each way.
    for (const Case& item : {Case{{100, 40}, 6, 3}, Case{{99, 39.5}, 5, 2}, Case{{0, 0}, 1, 1}}) {
        // The origin away from zero shows that the lines are placed relative to the rectangle.
        const QList<QLineF> lines = GridPatternView::lines(QRectF(QPointF(10, 5), item.size));
        // Asserted, because first(), at() and last() below need a list of the right length.
        ASSERT_EQ(lines.size(), item.vertical + item.horizontal);
        EXPECT_EQ(lines.first(), QLineF(10, 5, 10, 5 + item.size.height())) << "vertical first";
        EXPECT_EQ(lines.at(item.vertical - 1).x1(), 10 + 20.0 * (item.vertical - 1));
        EXPECT_EQ(lines.last().y1(), 5 + 20.0 * (item.horizontal - 1));
    }
}

TEST(RecordingDisplayMockTests, BarsAreTintedFromTealToMintAndNeverThinnerThanWide) {
    const QColor low = MockWaveformBars::barColor(0, 0, true);
    // Rebuilding the colour from its three channels drops the alpha, which is checked separately
    // with a tolerance for rounding in the stored value.
    EXPECT_EQ(QColor(low.red(), low.green(), low.blue()), QColor(61, 184, 160));
    EXPECT_NEAR(low.alphaF(), 0.4, 0.01);
    const QColor high = MockWaveformBars::barColor(7, 1, true);
    EXPECT_EQ(QColor(high.red(), high.green(), high.blue()), QColor(142, 228, 200));
    EXPECT_NEAR(high.alphaF(), 0.9, 0.01);
    EXPECT_EQ(MockWaveformBars::barColor(3, 0.5, true), MockWaveformBars::barColor(9, 0.5, true))
        << "the position changes nothing";
    EXPECT_EQ(MockWaveformBars::barColor(0, 0.5, false),
              VLColor::withOpacity(VLColor::textSecondary(), 0.5));

    // Here 2.2 is the bar width, 1.8 the gap and 14 the full height. Heights are level times 14
    // but at least the width: 0.0 gives 2.2, 1.0 gives 14 and 0.5 gives 7.
    const MockWaveformBars bars{2.2, 1.8, 14, false, {0.0, 1.0, 0.5}};
    const QList<QRectF> rects = bars.barRects(QRectF(0, 0, 100, 14));
    ASSERT_EQ(rects.size(), 3);
    EXPECT_DOUBLE_EQ(rects.at(0).height(), 2.2) << "a silent bar stays a dot";
    EXPECT_DOUBLE_EQ(rects.at(1).height(), 14);
    EXPECT_DOUBLE_EQ(rects.at(2).height(), 7);
    // Width plus gap: 2.2 + 1.8.
    EXPECT_DOUBLE_EQ(rects.at(1).left() - rects.at(0).left(), 4.0);
    // Three bars and two gaps take 10.2, so the row starts at 44.9 and the middle bar is centred
    // at 44.9 + 4.0 + 1.1 = 50.
    EXPECT_DOUBLE_EQ(rects.at(1).center().x(), 50) << "centred in the space offered";
}

} // namespace
} // namespace velmora
