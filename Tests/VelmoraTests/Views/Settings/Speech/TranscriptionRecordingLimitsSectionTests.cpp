/*
 * Drives the recording limits settings section through its real controls and checks both
 * directions: what a click, menu pick or slider move stores, and what the controls show for values
 * already stored. The tests build the section over the fixture's environment, act on its child
 * controls and then read the preferences store or the bytes of its file. Values that the first
 * read should meet are stored before makeShown. Showing or redrawing the section must not write,
 * so two tests look at the file itself to prove it.
 */
#include "SpeechSectionTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsDisclosureGroup.h"
#include "Velmora/Views/Settings/SettingsScaleSlider.h"
#include "Velmora/Views/Settings/SettingsSegmentedPicker.h"
#include "Velmora/Views/Settings/Speech/TranscriptionRecordingLimitsSection.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

class TranscriptionRecordingLimitsSectionTest : public test::SpeechSectionTest {
protected:
    // The visibility checks depend on show: a Qt child reports isVisible as false until its window
    // is shown, so checks for a hidden row would pass without proving anything.
    std::unique_ptr<TranscriptionRecordingLimitsSection> makeShown() {
        auto section = make<TranscriptionRecordingLimitsSection>(environment());
        section->show();
        return section;
    }

    // Finds the entry by label, so callers do not depend on the menu's order. A failed ASSERT
    // leaves this helper but not the calling test, which then goes on with the menu unchanged.
    static void pick(SettingsChoiceMenu& menu, const QString& label) {
        const int index = menu.findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        menu.setCurrentIndex(index);
        // Setting the index from code does not count as a user's choice in a Qt combo box, so the
        // signal for that choice is sent by hand.
        Q_EMIT menu.activated(index);
    }
};

TEST_F(TranscriptionRecordingLimitsSectionTest, AutoStopShowsItsRowsWithThreeSecondsAndCollapsed) {
    const auto section = makeShown();
    EXPECT_EQ(section->section().title(), QStringLiteral("Recording Limits"));
    EXPECT_FALSE(section->autoStopToggle().isOn());
    EXPECT_FALSE(section->silenceGroup().isVisible());
    EXPECT_EQ(section->maxDurationMenu().currentText(), QStringLiteral("Unlimited"));
    // Nothing has been clicked yet, so a missing file proves that building and showing the section
    // stored none of its defaults.
    EXPECT_FALSE(QFile::exists(defaults->filePath()));

    section->autoStopToggle().checkBox().click();
    EXPECT_EQ(defaults->object(QString(Keys::silenceAutoStop)), QVariant(true));
    EXPECT_TRUE(section->silenceGroup().isVisible());
    ASSERT_EQ(section->silenceDurationPicker().checkedIndex(), 2);
    EXPECT_EQ(section->silenceDurationPicker().segment(2)->text(), QStringLiteral("3s"));
    EXPECT_FALSE(section->fineTune().isExpanded());
    EXPECT_FALSE(section->thresholdSlider().isVisible());

    section->fineTune().header().click();
    EXPECT_TRUE(section->thresholdSlider().isVisible());
    EXPECT_EQ(section->thresholdSlider().readout().text(), QStringLiteral("0.020"));
    // Slider positions count steps of 0.005, so the threshold 0.020 sits at 0.020 / 0.005 = 4.
    EXPECT_EQ(section->thresholdSlider().slider().value(), 4);
    // An invalid QVariant means the key is absent: the 0.020 in the readout is a default that was
    // read and not a stored value.
    EXPECT_EQ(defaults->object(QString(Keys::silenceThreshold)), QVariant())
        << "showing the slider wrote the threshold";
    fit(*section);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*section, QStringLiteral("RecordingLimitsFineTuneOpen")));

    // Off and on again: the rows come back as new, collapsed.
    section->autoStopToggle().checkBox().click();
    EXPECT_FALSE(section->silenceGroup().isVisible());
    section->autoStopToggle().checkBox().click();
    // The group was open when the rows were hidden, so this shows that its expanded state was
    // dropped on the way.
    EXPECT_FALSE(section->fineTune().isExpanded());
}

TEST_F(TranscriptionRecordingLimitsSectionTest, PresetsWriteExactThresholdsAndNeverShowAsChosen) {
    defaults->setBoolean(Keys::silenceAutoStop, true);
    const auto section = makeShown();
    section->fineTune().setExpanded(true);
    struct Preset {
        QString label;
        double threshold;
        QString shown;
        int position;
    };
    // The positions are the thresholds divided by the 0.005 step: 0.01 gives 2, 0.02 gives 4 and
    // 0.05 gives 10. The order must match sensitivityPresets, because the loop pairs the two by
    // index.
    const Preset presets[] = {
        {"Quiet", 0.01, "0.010", 2}, {"Normal", 0.02, "0.020", 4}, {"Noisy", 0.05, "0.050", 10}};
    ASSERT_EQ(section->sensitivityPresets().size(), 3);
    for (int index = 0; index < 3; ++index) {
        QPushButton& button = *section->sensitivityPresets().at(index);
        EXPECT_EQ(button.text(), presets[index].label);
        button.click();
        // EXPECT_EQ compares doubles exactly, so a threshold that is off by one rounding bit fails
        // here.
        EXPECT_EQ(defaults->storedNumber(Keys::silenceThreshold), presets[index].threshold);
        EXPECT_EQ(section->thresholdSlider().readout().text(), presets[index].shown);
        EXPECT_EQ(section->thresholdSlider().slider().value(), presets[index].position);
        EXPECT_FALSE(button.isCheckable()) << "a preset never shows as chosen";
    }
    EXPECT_EQ(section->sensitivityPresets().at(0)->toolTip(),
              QStringLiteral("Very quiet threshold \u2014 for silent rooms"));
}

TEST_F(TranscriptionRecordingLimitsSectionTest, TheSliderStoresMultiplesOfFiveThousandths) {
    defaults->setBoolean(Keys::silenceAutoStop, true);
    const auto section = makeShown();
    section->fineTune().setExpanded(true);
    QSlider& slider = section->thresholdSlider().slider();
    // Positions 1 to 20 cover 0.005 to 0.100, so a threshold of zero cannot be reached with the
    // slider.
    EXPECT_EQ(slider.minimum(), 1);
    EXPECT_EQ(slider.maximum(), 20);

    slider.setValue(3);
    EXPECT_EQ(defaults->storedNumber(Keys::silenceThreshold), 0.015);
    EXPECT_TRUE(fileBytes().contains("0.015")) << fileBytes().toStdString();
    // Catches rounding noise in the written number: a text such as 0.015000000000000001 contains
    // 0.015 too, but also 0.015000.
    EXPECT_FALSE(fileBytes().contains("0.015000")) << fileBytes().toStdString();

    // Moves by a slider action, as the keyboard does, instead of setValue. Position 1 gives 1 x
    // 0.005 = 0.005.
    slider.triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(defaults->storedNumber(Keys::silenceThreshold), 0.005);
    EXPECT_EQ(section->thresholdSlider().readout().text(), QStringLiteral("0.005"));
    EXPECT_EQ(slider.accessibleDescription(), QStringLiteral("0.005"));
}

TEST_F(TranscriptionRecordingLimitsSectionTest, DurationsWriteTheirSecondsAndUnlimitedStoresZero) {
    defaults->setBoolean(Keys::silenceAutoStop, true);
    const auto section = makeShown();
    section->silenceDurationPicker().segment(0)->click();
    EXPECT_EQ(defaults->storedNumber(Keys::silenceDuration), 1.5);
    section->silenceDurationPicker().segment(4)->click();
    EXPECT_EQ(defaults->storedNumber(Keys::silenceDuration), 8.0);

    pick(section->maxDurationMenu(), QStringLiteral("1 minute"));
    EXPECT_EQ(defaults->storedNumber(Keys::maxRecordingDuration), 60.0);
    // Unlimited is stored as the number 0; the key is not removed.
    pick(section->maxDurationMenu(), QStringLiteral("Unlimited"));
    EXPECT_EQ(defaults->storedNumber(Keys::maxRecordingDuration), 0.0);

    // Hiding the rows keeps their values; the data reset shows defaults.
    section->autoStopToggle().checkBox().click();
    EXPECT_EQ(defaults->storedNumber(Keys::silenceDuration), 8.0);
    // The duration is removed while its rows are hidden and the switch is then set through the
    // store, so the picker has to move from 8 seconds back to the default at index 2 without a
    // click.
    defaults->removeObject(Keys::silenceDuration);
    defaults->setBoolean(Keys::silenceAutoStop, true);
    EXPECT_EQ(section->silenceDurationPicker().checkedIndex(), 2);
}

TEST_F(TranscriptionRecordingLimitsSectionTest, ValuesMatchingNoOptionAreShownAndNeverRewritten) {
    defaults->setBoolean(Keys::silenceAutoStop, true);
    defaults->setNumber(Keys::silenceDuration, 4);
    defaults->setNumber(Keys::maxRecordingDuration, 45);
    defaults->setNumber(Keys::silenceThreshold, 0.5);
    // Taken after the setup writes, so the comparison at the end covers building, expanding and
    // redrawing the section.
    const QByteArray before = fileBytes();

    const auto section = makeShown();
    section->fineTune().setExpanded(true);
    // No segment stands for 4 seconds and no menu entry for 45, so nothing is chosen: the picker
    // reports nullopt and the menu -1.
    EXPECT_EQ(section->silenceDurationPicker().checkedIndex(), std::nullopt);
    EXPECT_EQ(section->maxDurationMenu().currentIndex(), -1);
    EXPECT_EQ(section->thresholdSlider().readout().text(), QStringLiteral("0.500"));
    // 0.5 would be position 100, far past the maximum of 20. Writing the clamped position back
    // would turn the stored 0.5 into 0.1, so the readout and the store must keep the real value.
    EXPECT_EQ(section->thresholdSlider().slider().value(), 20) << "the slider stops at its end";
    // Redrawn after a change of its own key: still nothing written.
    defaults->setNumber(Keys::silenceThreshold, 0.5);
    // Both calls repeat the stored values, so the bytes stay the same unless the section itself
    // writes while it redraws.
    defaults->setNumber(Keys::silenceDuration, 4);
    EXPECT_EQ(fileBytes(), before);
}

} // namespace
} // namespace velmora
