/*
 * Checks the language, translation, output format and text processing sections against the
 * preferences store they share with the tests. User actions go in through the real controls and
 * are read back as stored keys, while changes made directly in the store must show up in the
 * controls. Absent and wrongly typed keys are displayed as defaults without being written, which
 * the checks on the settings file prove. The translation tests also step the fixture's clock by
 * hand to carry the target row through its animation, and cover reduced motion separately.
 */
#include "SpeechSectionTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "Velmora/Views/Settings/Speech/TranscriptionLanguageSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionOutputFormatSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionTextProcessingSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionTranslationSection.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QVBoxLayout>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;

// Picks entry `index` of a menu as the user does.
void pick(SettingsChoiceMenu& menu, int index) {
    // Changing the index from code does not send activated, which Qt keeps for choices made by the
    // user, so both steps are needed for a handler that listens to that signal.
    menu.setCurrentIndex(index);
    Q_EMIT menu.activated(index);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. With a missing
// label the failure is recorded, -1 is returned and the calling test carries on with it.
int indexOf(const SettingsChoiceMenu& menu, const QString& label) {
    const int index = menu.findText(label);
    EXPECT_GE(index, 0) << label.toStdString();
    return index;
}

class TranscriptionSectionsTest : public test::SpeechSectionTest {};

TEST_F(TranscriptionSectionsTest, AFreshInstallationShowsTheDefaultsAndWritesNothing) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* language = new TranscriptionLanguageSection(environment());
    auto* translation = new TranscriptionTranslationSection(environment());
    auto* format = new TranscriptionOutputFormatSection(environment());
    auto* processing = new TranscriptionTextProcessingSection(environment());
    for (QWidget* section : {static_cast<QWidget*>(language), static_cast<QWidget*>(translation),
                             static_cast<QWidget*>(format), static_cast<QWidget*>(processing)}) {
        // The layout is installed on page, so addWidget makes page the parent of the section. The
        // page deletes its children at the end of the test, which is why the sections are created
        // with new and not deleted here.
        column->addWidget(section);
    }
    // The size hint is read after the sections were added, so the height takes them into account.
    page.resize(640, page.sizeHint().height());
    page.show();

    EXPECT_EQ(language->section().title(), QStringLiteral("Language"));
    EXPECT_EQ(language->section().footerLabel()->text(),
              QStringLiteral("Whisper can auto-detect the spoken language. Pin one if you always "
                             "dictate in the same language."));
    // Auto-detect and 20 languages make 21 entries, so index 20 below is the last one.
    EXPECT_EQ(language->languageMenu().count(), 21);
    EXPECT_EQ(language->languageMenu().currentText(), QStringLiteral("Auto-detect"));
    EXPECT_EQ(language->languageMenu().itemText(20), QStringLiteral("Ukrainian"));

    EXPECT_EQ(translation->section().footerLabel()->text(),
              QStringLiteral("With local Whisper and English target, Dantrel uses Whisper "
                             "built-in translate-to-English. Other targets use the configured AI "
                             "translation provider. Modes with own output language handle "
                             "translation through AI prompt."));
    EXPECT_EQ(translation->translationToggle().checkBox().text(),
              QStringLiteral("Translate final transcript"));
    EXPECT_EQ(translation->translationToggle().toolTip(),
              QStringLiteral("Translate the transcription into another language after "
                             "processing"));
    EXPECT_FALSE(translation->translationToggle().isOn());
    EXPECT_FALSE(translation->targetGroup().isVisible());
    // The target menu is filled and has its choice while its group is still hidden, so it can be
    // read without switching translation on.
    EXPECT_EQ(translation->targetMenu().count(), 20);
    EXPECT_EQ(translation->targetMenu().currentText(), QStringLiteral("English"));

    EXPECT_EQ(format->formatRow().checkedValue(), QStringLiteral("plain"));
    // Segments are looked up by the stored value, bullets, which differs from the label shown to
    // the user.
    EXPECT_EQ(format->formatRow().segment(QStringLiteral("bullets"))->text(),
              QStringLiteral("Bullet Points"));

    struct Toggle {
        QString label;
        QString tooltip;
        bool on;
    };
    // Listed in the order of toggles(), since the loop pairs the two by index. Two of the three
    // are on by default, so an absent key must not simply be read as false.
    const Toggle toggles[] = {
        {"Remove filler words (um, uh, like)",
         "Remove um, uh, like, you know, and similar filler words before output", false},
        {"Auto-capitalize sentences",
         "Capitalize the first word after periods, question marks, and exclamation marks", true},
        {"Auto-punctuate", "Insert punctuation based on speech pauses and intonation patterns",
         true},
    };
    // Stops the test before the loop could index past the end of a shorter list.
    ASSERT_EQ(processing->toggles().size(), 3);
    for (int index = 0; index < 3; ++index) {
        const SToggle& shown = *processing->toggles().at(index);
        EXPECT_EQ(shown.checkBox().text(), toggles[index].label);
        EXPECT_EQ(shown.toolTip(), toggles[index].tooltip);
        EXPECT_EQ(shown.isOn(), toggles[index].on) << index;
    }

    EXPECT_FALSE(QFile::exists(defaults->filePath())) << "opening the page wrote settings";
    EXPECT_TRUE(dantrel::test::saveScreenshot(page, QStringLiteral("DictationLanguageSections")));
}

TEST_F(TranscriptionSectionsTest, ChoosingALanguageStoresItsCodeAndAutoDetectStoresAuto) {
    // The section is not shown in this test: its menu stores choices and follows the store while
    // hidden.
    const auto section = make<TranscriptionLanguageSection>(environment());
    SettingsChoiceMenu& menu = section->languageMenu();

    pick(menu, indexOf(menu, QStringLiteral("German")));
    // The language code is stored, not the label, so the setting does not depend on the text in
    // the menu.
    EXPECT_EQ(defaults->object(QString(Keys::selectedLanguage)), QVariant(QStringLiteral("de")));
    pick(menu, indexOf(menu, QStringLiteral("Auto-detect")));
    // Auto-detect is written as a value of its own; going back to it does not remove the key.
    EXPECT_EQ(defaults->object(QString(Keys::selectedLanguage)), QVariant(QStringLiteral("auto")));

    // Changed elsewhere: the menu follows.
    defaults->setString(Keys::selectedLanguage, QStringLiteral("ja"));
    EXPECT_EQ(menu.currentText(), QStringLiteral("Japanese"));
}

TEST_F(TranscriptionSectionsTest, HidingTheTargetKeepsItAndTheRowMovesInWithTheQuickSpring) {
    // False leaves motion on. The reduced motion test passes true, and there no transition is
    // running after the click.
    const auto section = make<TranscriptionTranslationSection>(environment(false));
    section->show();
    QCheckBox& box = section->translationToggle().checkBox();
    auto* visibility = section->targetGroup().findChild<VLAnimatedVisibility*>();
    // findChild returns null when there is no such child, so this guards the calls through the
    // pointer below.
    ASSERT_NE(visibility, nullptr);

    box.click();
    EXPECT_EQ(defaults->object(QString(Keys::translationEnabled)), QVariant(true));
    // Has to be read before the clock is advanced, because two seconds later the transition is
    // over.
    EXPECT_TRUE(visibility->isTransitioning()) << "the row animates in";
    EXPECT_TRUE(visibility->transition().moveEdge == VLTransition::Edge::top);
    // The clock moves when the test advances it, so the spring runs to its end without real
    // waiting.
    clock.advance(2s);
    EXPECT_FALSE(visibility->isTransitioning());
    EXPECT_TRUE(section->targetGroup().isVisible());
    fit(*section);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("TranslationOn")));

    pick(section->targetMenu(), indexOf(section->targetMenu(), QStringLiteral("French")));
    EXPECT_EQ(defaults->object(QString(Keys::translationTargetLanguage)),
              QVariant(QStringLiteral("fr")));

    box.click();
    // Runs the way out to its end as well, so the next checks see the settled state.
    clock.advance(2s);
    EXPECT_FALSE(section->targetGroup().isVisible());
    // Switching translation off leaves the target key alone. That is what lets French come back
    // below when the switch is set again.
    EXPECT_EQ(defaults->object(QString(Keys::translationTargetLanguage)),
              QVariant(QStringLiteral("fr")));

    // Switched on elsewhere: the row comes back with the target chosen before.
    defaults->setBoolean(Keys::translationEnabled, true);
    clock.advance(2s);
    EXPECT_TRUE(section->translationToggle().isOn());
    EXPECT_TRUE(section->targetGroup().isVisible());
    EXPECT_EQ(section->targetMenu().currentText(), QStringLiteral("French"));
}

TEST_F(TranscriptionSectionsTest, UnderReducedMotionTheTargetRowComesAtOnce) {
    const auto section = make<TranscriptionTranslationSection>(environment(true));
    section->show();
    section->translationToggle().checkBox().click();
    auto* visibility = section->targetGroup().findChild<VLAnimatedVisibility*>();
    ASSERT_NE(visibility, nullptr);
    // Read straight after the click, with the clock not advanced. With motion on, the same moment
    // reports a running transition.
    EXPECT_FALSE(visibility->isTransitioning());
    EXPECT_TRUE(section->targetGroup().isVisible());
}

TEST_F(TranscriptionSectionsTest, ValuesMatchingNoOptionShowNoneChosenAndStayStored) {
    // None of these three texts is an option in its section. They are stored before the sections
    // are built, so the first read already meets them.
    defaults->setString(Keys::selectedLanguage, QStringLiteral("xx"));
    defaults->setString(Keys::translationTargetLanguage, QStringLiteral("zz"));
    defaults->setBoolean(Keys::translationEnabled, true);
    defaults->setString(Keys::outputFormat, QStringLiteral("html"));
    const QByteArray before = fileBytes();

    const auto language = make<TranscriptionLanguageSection>(environment());
    const auto translation = make<TranscriptionTranslationSection>(environment());
    const auto format = make<TranscriptionOutputFormatSection>(environment());
    language->show();
    translation->show();
    format->show();

    // An unknown code leaves the menu without a choice. Falling back to an entry such as
    // Auto-detect would show a setting that is not the stored one.
    EXPECT_EQ(language->languageMenu().currentIndex(), -1);
    EXPECT_EQ(translation->targetMenu().currentIndex(), -1);
    EXPECT_EQ(format->formatRow().checkedValue(), std::nullopt);
    // Another key changes: the sections read again and still write nothing.
    defaults->setBoolean(Keys::autoCapitalize, false);
    // Setting the key and removing it again brings the store back to its earlier content, so the
    // bytes can still be compared with those taken before.
    defaults->removeObject(Keys::autoCapitalize);
    EXPECT_EQ(language->languageMenu().currentIndex(), -1);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(TranscriptionSectionsTest, WronglyTypedValuesReadAsTheDefaults) {
    // The values have the wrong type: a number where text is expected, and text where a boolean
    // is. A text that matches no option shows nothing chosen, but a wrong type is treated like an
    // absent key and shows the default.
    defaults->setInteger(Keys::selectedLanguage, 5);
    defaults->setString(Keys::removeFillerWords, QStringLiteral("yes"));
    defaults->setInteger(Keys::outputFormat, 1);
    const QByteArray before = fileBytes();

    const auto language = make<TranscriptionLanguageSection>(environment());
    const auto processing = make<TranscriptionTextProcessingSection>(environment());
    const auto format = make<TranscriptionOutputFormatSection>(environment());
    EXPECT_EQ(language->languageMenu().currentText(), QStringLiteral("Auto-detect"));
    // The first toggle removes filler words and is off by default, so the text yes is not taken
    // for true.
    EXPECT_FALSE(processing->toggles().at(0)->isOn());
    EXPECT_EQ(format->formatRow().checkedValue(), QStringLiteral("plain"));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(TranscriptionSectionsTest, FormatAndCleanUpWriteTheirKeysAndFollowChangesElsewhere) {
    const auto format = make<TranscriptionOutputFormatSection>(environment());
    const auto processing = make<TranscriptionTextProcessingSection>(environment());

    format->formatRow().segment(QStringLiteral("markdown"))->click();
    EXPECT_EQ(defaults->object(QString(Keys::outputFormat)), QVariant(QStringLiteral("markdown")));
    // Removing the key makes the row go from markdown back to its default, without a click.
    defaults->removeObject(Keys::outputFormat);
    EXPECT_EQ(format->formatRow().checkedValue(), QStringLiteral("plain"));

    // Same order as toggles(), because the loop matches key, expected value and toggle by index.
    const QLatin1StringView keys[] = {Keys::removeFillerWords, Keys::autoCapitalize,
                                      Keys::autoPunctuate};
    // One click flips a toggle away from its default: filler words from off to true, the other two
    // from on to false.
    const bool written[] = {true, false, false};
    for (int index = 0; index < 3; ++index) {
        processing->toggles().at(index)->checkBox().click();
        // Switching off must store an explicit false. For the last two keys an absent value means
        // on, so removing the key would undo the click.
        EXPECT_EQ(defaults->object(QString(keys[index])), QVariant(written[index])) << index;
    }
    defaults->removeObject(Keys::autoPunctuate);
    EXPECT_TRUE(processing->toggles().at(2)->isOn()) << "the data reset shows the default again";
}

} // namespace
} // namespace velmora
