/*
 * Drives the Whisper engine settings section through its own widgets and checks that the display
 * and the settings store agree. The tests build the section with makeShown, act on a preset, menu,
 * slider or button or write to the store, then read labels and stored values back. Section and
 * test share the fixture's store, so values meant to exist before the section opens are written
 * before makeShown. The sliders count in whole tenths, which is why 2.4 on a label is 24 on the
 * slider beneath it.
 */
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Advanced/AdvancedEngineSettingsSection.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsDisclosureGroup.h"
#include "Velmora/Views/Settings/SettingsScaleSlider.h"
#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCoreTests/Library/Exports/DecimalCommaLocale.h"
#include "VelmoraTests/Views/Settings/Speech/SpeechSectionTestSupport.h"

#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

// Expected both when nothing was ever stored and after the keys are removed again. A beam size of
// 0 is worded as Greedy here.
const QString defaultSummary =
    QStringLiteral("Temperature 0.0 \u00B7 Beam Greedy \u00B7 Entropy 2.4");

class AdvancedEngineSettingsSectionTest : public test::SpeechSectionTest {
protected:
    // The section has to be shown because isVisible is false for any child of a hidden parent,
    // which would make the visibility checks pass for the wrong reason.
    std::unique_ptr<AdvancedEngineSettingsSection> makeShown() {
        auto section = make<AdvancedEngineSettingsSection>(environment());
        section->show();
        return section;
    }

    // Matches the full button text. A miss is recorded as a failure without stopping the test, and
    // the first preset is returned only because a reference must refer to something.
    QPushButton& preset(const AdvancedEngineSettingsSection& section, const QString& label) {
        for (QPushButton* button : section.entropyPresets()) {
            if (button->text() == label) {
                return *button;
            }
        }
        ADD_FAILURE() << label.toStdString();
        return *section.entropyPresets().first();
    }

    // Qt combo boxes emit activated for a user's choice and not for an index set from code, so it
    // is emitted by hand. The assertion leaves only this helper; the calling test runs on.
    static void pickBeams(SettingsChoiceMenu& menu, const QString& label) {
        const int index = menu.findText(label);
        ASSERT_GE(index, 0);
        menu.setCurrentIndex(index);
        Q_EMIT menu.activated(index);
    }
};

TEST_F(AdvancedEngineSettingsSectionTest, WithNothingStoredItShowsTheDefaults) {
    const auto section = makeShown();
    EXPECT_EQ(section->section().title(), QStringLiteral("Whisper Engine"));
    EXPECT_EQ(section->summaryLine().text(), defaultSummary);
    EXPECT_EQ(section->presetBadge().text(), QStringLiteral("Default"));
    EXPECT_EQ(section->presetBadge().color(), VLColor::success());
    EXPECT_FALSE(section->fineTune().isExpanded());
    EXPECT_FALSE(section->temperatureSlider().isVisible());

    // Opened by clicking the header, as a user would, where the next test uses setExpanded.
    section->fineTune().header().click();
    EXPECT_EQ(section->temperatureSlider().readout().text(), QStringLiteral("0.0"));
    EXPECT_EQ(section->beamMenu().currentText(), QStringLiteral("Greedy (fast)"));
    EXPECT_EQ(section->entropySlider().readout().text(), QStringLiteral("2.4"));
    EXPECT_EQ(section->entropySlider().slider().value(), 24);
    EXPECT_EQ(section->entropySlider().slider().accessibleName(), QStringLiteral("Entropy"));
    // Showing the defaults and expanding the group must not store them. A file here would mean
    // that merely looking at the page had written settings.
    EXPECT_FALSE(QFile::exists(defaults->filePath()));
}

TEST_F(AdvancedEngineSettingsSectionTest,
       PresetsBeamsAndSlidersStoreWhatTheNextTranscriptionReads) {
    const auto section = makeShown();
    section->fineTune().setExpanded(true);

    // One click has to reach four places: the stored number, the readout, the slider (1.5 is 15
    // tenths) and the badge.
    preset(*section, QStringLiteral("Strict (1.5)")).click();
    EXPECT_EQ(defaults->storedNumber(Keys::whisperEntropyThreshold), 1.5);
    EXPECT_EQ(section->entropySlider().readout().text(), QStringLiteral("1.5"));
    EXPECT_EQ(section->entropySlider().slider().value(), 15);
    EXPECT_EQ(section->presetBadge().text(), QStringLiteral("Custom"));
    EXPECT_EQ(section->presetBadge().color(), VLColor::warning());
    // With the other two settings untouched, returning to 2.4 is enough to bring the badge back to
    // Default.
    preset(*section, QStringLiteral("Normal (2.4)")).click();
    EXPECT_EQ(section->presetBadge().text(), QStringLiteral("Default"));

    pickBeams(section->beamMenu(), QStringLiteral("5 beams (accurate)"));
    EXPECT_EQ(defaults->object(QString(Keys::whisperBeamSize)), QVariant(qint64{5}));
    // Slider step 3 stands for 0.3.
    section->temperatureSlider().slider().setValue(3);
    EXPECT_EQ(defaults->storedNumber(Keys::whisperTemperature), 0.3);
    // Looks for rounding noise in the file itself. 3 * 0.1 in double gives 0.30000000000000004 and
    // a float 0.3 widened to double gives 0.300000012, and both contain the searched text.
    EXPECT_FALSE(fileBytes().contains("0.30000")) << fileBytes().toStdString();
    EXPECT_EQ(section->summaryLine().text(),
              QStringLiteral("Temperature 0.3 \u00B7 Beam 5 \u00B7 Entropy 2.4"));
    fit(*section);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("WhisperEngineCustom")));

    // Reads the store back through the engine's own parameter type, which holds floats. The
    // literals need the F suffix, since 0.3F and the double 0.3 are different numbers.
    const WhisperAdvancedParams next = WhisperAdvancedParams::from(*defaults, false);
    EXPECT_EQ(next.temperature, 0.3F);
    EXPECT_EQ(next.beamSize, 5);
    EXPECT_EQ(next.entropyThreshold, 2.4F);
}

TEST_F(AdvancedEngineSettingsSectionTest, ResetWritesAllThreeKeysEvenWhenTheyHoldTheDefaults) {
    const auto section = makeShown();
    QStringList written;
    // Connected after the section is built, so the list holds what the reset wrote and nothing
    // from construction. The comparison also fixes the order of the three writes.
    QObject::connect(defaults.get(), &UserDefaultsStore::valueChanged,
                     [&written](const QString& key) { written.append(key); });
    section->resetButton().click();
    EXPECT_EQ(written,
              (QStringList{"whisperTemperature", "whisperBeamSize", "whisperEntropyThreshold"}));
    // A second store on the same file shows that the values reached the disk and not just the
    // memory of the first store.
    const UserDefaultsStore reopened(defaults->filePath());
    EXPECT_EQ(reopened.object(QString(Keys::whisperTemperature)), QVariant(0.0));
    EXPECT_EQ(reopened.object(QString(Keys::whisperBeamSize)), QVariant(qint64{0}));
    EXPECT_EQ(reopened.object(QString(Keys::whisperEntropyThreshold)), QVariant(2.4));
    EXPECT_EQ(section->presetBadge().text(), QStringLiteral("Default"));
}

TEST_F(AdvancedEngineSettingsSectionTest, ABeamCountOutsideTheMenuIsShownAndKept) {
    // Three values the controls cannot represent: 3 is not a menu entry, 7.5 lies past the end of
    // the slider, and "hot" is not a number and is shown as 0.0.
    defaults->setInteger(Keys::whisperBeamSize, 3);
    defaults->setNumber(Keys::whisperEntropyThreshold, 7.5);
    defaults->setString(Keys::whisperTemperature, QStringLiteral("hot"));
    const QByteArray before = fileBytes();
    const auto section = makeShown();
    section->fineTune().setExpanded(true);

    // No entry is selected, so the menu does not pretend that a nearby beam count is in use.
    EXPECT_EQ(section->beamMenu().currentIndex(), -1);
    EXPECT_EQ(section->summaryLine().text(),
              QStringLiteral("Temperature 0.0 \u00B7 Beam 3 \u00B7 Entropy 7.5"));
    EXPECT_EQ(section->presetBadge().text(), QStringLiteral("Custom"));
    // The slider stops at 50, which is 5.0, while the readout beside it still gives the stored
    // 7.5.
    EXPECT_EQ(section->entropySlider().slider().value(), 50);
    EXPECT_EQ(section->entropySlider().readout().text(), QStringLiteral("7.5"));
    // Placing the slider at its end must not write back, or opening the page would turn 7.5 into
    // 5.0.
    EXPECT_EQ(fileBytes(), before);

    // The data reset removes the keys: the defaults show again.
    for (const QLatin1StringView key :
         {Keys::whisperTemperature, Keys::whisperBeamSize, Keys::whisperEntropyThreshold}) {
        defaults->removeObject(key);
    }
    // The open section follows the removals by itself; it is not rebuilt.
    EXPECT_EQ(section->summaryLine().text(), defaultSummary);
    EXPECT_EQ(section->beamMenu().currentText(), QStringLiteral("Greedy (fast)"));
}

TEST_F(AdvancedEngineSettingsSectionTest, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    // The section is created inside the callback so that its number formatting runs under the
    // changed locale. Formatting that followed the locale would give "0,7".
    test::underDecimalCommaLocale([this] {
        defaults->setNumber(Keys::whisperTemperature, 0.7);
        const auto section = makeShown();
        EXPECT_EQ(section->summaryLine().text(),
                  QStringLiteral("Temperature 0.7 \u00B7 Beam Greedy \u00B7 Entropy 2.4"));
        EXPECT_EQ(section->temperatureSlider().readout().text(), QStringLiteral("0.7"));
    });
}

} // namespace
} // namespace velmora
