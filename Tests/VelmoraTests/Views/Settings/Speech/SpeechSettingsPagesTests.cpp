/*
 * Builds the dictation sections and the advanced engine section together over one settings store
 * and checks what they read from and write to the settings file. Opening the pages must not alter
 * a byte of it, even when stored values don't fit the controls. Edits made through the widgets
 * must reach the file and come back when a second store and a second set of pages are opened on
 * the same path. Each test gets its own temporary configuration folder from the base fixture.
 */
#include "SpeechSectionTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Advanced/AdvancedEngineSettingsSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsDisclosureGroup.h"
#include "Velmora/Views/Settings/SettingsScaleSlider.h"
#include "Velmora/Views/Settings/SettingsSectionCatalog.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "Velmora/Views/Settings/SettingsSegmentedPicker.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "Velmora/Views/Settings/Speech/TranscriptionExperimentalSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionLanguageSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionOutputFormatSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionRecordingLimitsSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionTextProcessingSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionTranslationSection.h"
#include "Velmora/Views/Settings/Speech/VocabularyEditor.h"
#include "Velmora/Views/Settings/Speech/VocabularySettingsSection.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

// Every section of the Dictation page this code owns, and the Whisper
// Engine section of the Advanced page, in one scrolling column.
struct Pages {
    // Creates the sections without parents, hands them to the column layout and then puts the
    // content into the scroll area. The order of the list is the order on the page.
    Pages(const SpeechSectionEnvironment& environment, AutoVocabularyLearner& learner) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        language = new TranscriptionLanguageSection(environment);
        translation = new TranscriptionTranslationSection(environment);
        format = new TranscriptionOutputFormatSection(environment);
        processing = new TranscriptionTextProcessingSection(environment);
        limits = new TranscriptionRecordingLimitsSection(environment);
        experimental = new TranscriptionExperimentalSection(environment);
        vocabulary = new VocabularySettingsSection(environment, &learner);
        engine = new AdvancedEngineSettingsSection(environment);
        for (QWidget* section : QList<QWidget*>{language, translation, format, processing, limits,
                                                experimental, vocabulary, engine}) {
            column->addWidget(section);
        }
        // The scroll area takes ownership of the content widget, which by now is the parent of
        // every section. Nothing here needs an explicit delete.
        window.setWidget(content);
        window.setWidgetResizable(true);
        window.resize(660, 900);
        window.show();
        // Both groups are opened after the window is shown, so their rows are laid out and appear
        // in the screenshot. Expanding must not write to the settings either, since the byte
        // comparison runs after it.
        limits->fineTune().setExpanded(true);
        engine->fineTune().setExpanded(true);
    }

    // Owns the whole widget tree. The section pointers below only refer into it and are valid as
    // long as this window lives.
    QScrollArea window;
    TranscriptionLanguageSection* language;
    TranscriptionTranslationSection* translation;
    TranscriptionOutputFormatSection* format;
    TranscriptionTextProcessingSection* processing;
    TranscriptionRecordingLimitsSection* limits;
    TranscriptionExperimentalSection* experimental;
    VocabularySettingsSection* vocabulary;
    AdvancedEngineSettingsSection* engine;
};

class SpeechSettingsPagesTest : public test::SpeechSectionTest {
protected:
    // Shares the store of the base fixture. Base members are built before this one, so the store
    // already exists here.
    AutoVocabularyLearner learner{defaults, 2};
};

TEST_F(SpeechSettingsPagesTest, ThePagesPlaceTheseSectionsInsteadOfPlaceholders) {
    namespace name = SettingsSectionName;
    // Asks the catalogue for each name without building a widget, so a section that lost its
    // registration is reported by name.
    for (const QString& section :
         {name::transcriptionLanguage, name::transcriptionTranslation,
          name::transcriptionOutputFormat, name::transcriptionTextProcessing,
          name::transcriptionRecordingLimits, name::transcriptionExperimental,
          name::vocabularySettings, name::advancedEngineSettings}) {
        EXPECT_TRUE(SettingsSectionCatalog::standard().contains(section)) << section.toStdString();
    }
}

TEST_F(SpeechSettingsPagesTest, OpeningBothPagesLeavesTheFileByteForByteUnchanged) {
    // Values of every kind the sections meet: defaults, values outside the
    // options, wrongly typed ones and unreadable replacements.
    defaults->setString(Keys::selectedLanguage, QStringLiteral("xx"));
    // Seeded before any section exists, so the sections meet these values while they are being
    // built and not as later changes.
    defaults->setBoolean(Keys::translationEnabled, true);
    defaults->setInteger(Keys::translationTargetLanguage, 7);
    defaults->setString(Keys::outputFormat, QStringLiteral("html"));
    defaults->setString(Keys::autoCapitalize, QStringLiteral("no"));
    defaults->setBoolean(Keys::silenceAutoStop, true);
    defaults->setNumber(Keys::silenceDuration, 4);
    defaults->setNumber(Keys::silenceThreshold, 0.5);
    defaults->setNumber(Keys::maxRecordingDuration, 45);
    // Streaming is on while the backend stored below is not Whisper. The streaming toggle is
    // disabled in that state, and its stored value must still survive.
    defaults->setBoolean(Keys::streamingEnabled, true);
    defaults->setString(Keys::selectedBackend, QStringLiteral("Groq"));
    defaults->setInteger(Keys::whisperBeamSize, 3);
    defaults->setNumber(Keys::whisperTemperature, 0.26);
    defaults->setString(Keys::whisperEntropyThreshold, QStringLiteral("2.4"));
    defaults->setData(Keys::customReplacements, "[1, 2]");
    // Taken after the last seed value, so a later difference can only come from opening, showing
    // or closing the pages.
    const QByteArray before = fileBytes();

    {
        const Pages pages(environment(), learner);
        // The stored 0.5 is shown at position 20. Moving the slider there while loading must not
        // count as an edit, or the file would lose the 0.5.
        EXPECT_EQ(pages.limits->thresholdSlider().slider().value(), 20);
        EXPECT_EQ(pages.engine->temperatureSlider().readout().text(), QStringLiteral("0.3"))
            << "shown as stored, to one decimal";
        // The stored 0.26 falls between two slider steps: the readout rounds it to 0.3 and the
        // slider stands at 3. Writing that position back would replace 0.26, which the byte
        // comparison would catch.
        EXPECT_EQ(pages.engine->temperatureSlider().slider().value(), 3);
        EXPECT_EQ(fileBytes(), before);
    }
    // Compared once more after the pages are destroyed, to catch a section that saves while it is
    // being torn down.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(SpeechSettingsPagesTest, EditsAreInTheFileAndShownWhenThePagesOpenAgain) {
    {
        // This first set of pages lives in its own block, so its widgets are gone before the file
        // is opened again.
        Pages pages(environment(), learner);
        QWidget& content = *pages.window.widget();
        // The window is only 900 high and scrolls. Giving the content its full height lets the
        // screenshot show the page down to its end.
        content.resize(640, content.sizeHint().height());
        EXPECT_TRUE(dantrel::test::saveScreenshot(content, QStringLiteral("DictationPageFresh")));
        pages.translation->translationToggle().checkBox().click();
        pages.format->formatRow()
            .findChild<QAbstractButton*>(QStringLiteral("segment_bullets"))
            ->click();
        pages.limits->autoStopToggle().checkBox().click();
        // Segments count from zero, so this is the fourth one. It is stored as 5.0, which is
        // checked after reopening.
        pages.limits->silenceDurationPicker().segment(3)->click();
        pages.limits->thresholdSlider().slider().setValue(3);
        pages.experimental->diarizationToggle().checkBox().click();
        // The two fields are only filled in here; the click on the add button turns them into an
        // entry.
        VocabularyEditor& editor = pages.vocabulary->editor();
        editor.heardField().setText(QStringLiteral("teh"));
        editor.replacementField().setText(QStringLiteral("the"));
        editor.addButton().click();
        pages.engine->entropyPresets().at(2)->click();
    }

    // A second store on the same path has to read the file. Reusing the first store could pass on
    // values that were held in memory and not saved.
    const auto reopenedDefaults = std::make_shared<UserDefaultsStore>(defaults->filePath());
    AutoVocabularyLearner reopenedLearner(reopenedDefaults, 2);
    const Pages pages({reopenedDefaults, true, &clock}, reopenedLearner);
    EXPECT_TRUE(pages.translation->translationToggle().isOn());
    // The target group has to be visible as soon as the page opens with translation on, without
    // another click on the toggle.
    EXPECT_TRUE(pages.translation->targetGroup().isVisible());
    EXPECT_EQ(reopenedDefaults->string(Keys::outputFormat), QStringLiteral("bullets"));
    EXPECT_EQ(pages.limits->silenceDurationPicker().checkedIndex(), 3);
    EXPECT_EQ(reopenedDefaults->storedNumber(Keys::silenceDuration), 5.0);
    EXPECT_EQ(pages.limits->thresholdSlider().readout().text(), QStringLiteral("0.015"));
    // Compared exactly: slider position 3 must store the same double as the literal 0.015, not
    // just a value that is shown as 0.015.
    EXPECT_EQ(reopenedDefaults->storedNumber(Keys::silenceThreshold), 0.015);
    EXPECT_TRUE(pages.experimental->diarizationToggle().isOn());
    EXPECT_EQ(pages.vocabulary->editor().replacements(),
              (QList<CustomReplacementsStore::Entry>{{"teh", "the"}}));
    // The third preset was clicked, and its 4.0 must show in the slider's readout as well as in
    // the store.
    EXPECT_EQ(pages.engine->entropySlider().readout().text(), QStringLiteral("4.0"));
    EXPECT_EQ(reopenedDefaults->storedNumber(Keys::whisperEntropyThreshold), 4.0);
}

} // namespace
} // namespace velmora
