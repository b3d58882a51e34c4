/*
 * Exercises the vocabulary settings: the list of replacements with its add row, the cards for
 * corrections the learner has noticed, and the auto-learn switch. Editor, learner and tests share
 * one preferences store, where the replacements are a JSON object under a single key, so rows
 * shown are checked against the JSON stored. The learner counts repeated edits and adopts one when
 * its threshold is reached; before that the edit is a card to keep or dismiss. Cards follow the
 * learner at once, but the list of rows takes in an adopted entry only when it reloads, for
 * example at the next add.
 */
#include "Services/PrivateDisplayRerun.h"
#include "SpeechSectionTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/Speech/VocabularyEditor.h"
#include "Velmora/Views/Settings/Speech/VocabularySettingsSection.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;
using Entry = CustomReplacementsStore::Entry;

class VocabularySettingsSectionTest : public test::SpeechSectionTest {
protected:
    // The learner is a parameter because one test brings its own with a higher threshold. The
    // section gets a bare pointer to it, so the learner is declared before the section and
    // outlives it.
    std::unique_ptr<VocabularySettingsSection> makeShown(AutoVocabularyLearner& learner) {
        auto section = make<VocabularySettingsSection>(environment(), &learner);
        section->show();
        return section;
    }

    // Types both texts and presses Add.
    static void add(VocabularyEditor& editor, const QString& heard, const QString& replacement) {
        // The texts have to be set before the click: the button is disabled while both fields are
        // empty, and Qt ignores click on a disabled button.
        editor.heardField().setText(heard);
        editor.replacementField().setText(replacement);
        editor.addButton().click();
    }

    // The heard texts of the rows shown, in order.
    static QStringList shownHeard(const VocabularyEditor& editor) {
        // Takes the order of the labels in the object tree as the order of the rows, since
        // findChildren walks the children in that order.
        QStringList heard;
        for (const VLLabel* label :
             editor.replacementList().findChildren<VLLabel*>(QStringLiteral("heardText"))) {
            heard.append(label->text());
        }
        return heard;
    }

    // Tests call this again after a card was kept or dismissed instead of holding on to earlier
    // pointers, because the set of cards has changed by then.
    static QList<QWidget*> cards(const VocabularyEditor& editor) {
        return editor.corrections().findChildren<QWidget*>(QStringLiteral("correctionCard"));
    }

    // Reads the store directly and bypasses the editor. A missing key, broken JSON and JSON that
    // is not an object give the same empty result, so emptiness alone does not tell them apart.
    QJsonObject stored() const {
        const std::optional<QByteArray> data = defaults->data(Keys::customReplacements);
        return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
    }

    // Adopts a correction at its second sighting. It works on the fixture's own store, so what it
    // adopts lands in the same JSON object that the editor saves.
    AutoVocabularyLearner learner{defaults, 2};
};

TEST_F(VocabularySettingsSectionTest, AFreshEditorShowsOnlyTheEmptyListAndTheAddRow) {
    const auto section = makeShown(learner);
    const VocabularyEditor& editor = section->editor();
    EXPECT_EQ(section->section().footerLabel()->text(),
              QStringLiteral("Auto-learn adds corrections after seeing the same edit twice."));
    EXPECT_FALSE(section->autoLearnToggle().isOn());
    EXPECT_FALSE(editor.corrections().isVisible());
    auto* empty = editor.findChild<VLLabel*>(QStringLiteral("noReplacementsLabel"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No custom replacements yet."));
    EXPECT_FALSE(editor.addButton().isEnabled());
    EXPECT_EQ(editor.heardField().placeholderText(), QStringLiteral("Heard"));
    EXPECT_EQ(editor.replacementField().placeholderText(), QStringLiteral("Replace with"));
    // Checked before the first click, because the click below writes the switch.
    EXPECT_FALSE(QFile::exists(defaults->filePath()));

    section->autoLearnToggle().checkBox().click();
    EXPECT_EQ(defaults->object(QString(Keys::autoLearnVocabulary)), QVariant(true));
}

TEST_F(VocabularySettingsSectionTest, ReturnInHeardMovesOnAndReturnInReplaceWithAdds) {
    // When this returns false the test ends here without a failure. The checks below need a window
    // that can become active and take keyboard focus.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }

    const auto section = makeShown(learner);
    VocabularyEditor& editor = section->editor();
    section->activateWindow();
    // Qt gives keyboard focus to widgets of the active window, so the hasFocus checks would fail
    // if the test did not wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(section.get()));
    editor.heardField().setFocus();

    editor.heardField().setText(QStringLiteral("teh"));
    QTest::keyClick(&editor.replacementField(), Qt::Key_Return);
    EXPECT_FALSE(defaults->object(QString(Keys::customReplacements)).isValid())
        << "an empty field adds nothing";
    editor.replacementField().setText(QStringLiteral("the"));
    // Both fields are filled by now, so an add would be possible. Return in Heard still just moves
    // the focus and leaves the store alone.
    QTest::keyClick(&editor.heardField(), Qt::Key_Return);
    EXPECT_TRUE(editor.replacementField().hasFocus());
    EXPECT_FALSE(defaults->object(QString(Keys::customReplacements)).isValid())
        << "Return in Heard saved";
    EXPECT_TRUE(editor.addButton().isEnabled());

    QTest::keyClick(&editor.replacementField(), Qt::Key_Return);
    EXPECT_EQ(stored(), (QJsonObject{{"teh", "the"}}));
    auto* row = editor.replacementList().findChild<VLLabel*>(QStringLiteral("heardText"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible()) << "the new row shows at once";
    // After an add both fields are cleared and the focus returns to Heard, so the next pair can be
    // typed without the mouse. The empty fields also disable the button again.
    EXPECT_TRUE(editor.heardField().text().isEmpty());
    EXPECT_TRUE(editor.replacementField().text().isEmpty());
    EXPECT_TRUE(editor.heardField().hasFocus());
    EXPECT_FALSE(editor.addButton().isEnabled());
}

TEST_F(VocabularySettingsSectionTest, TheListIsSortedByCodePointAndOneRowPerHeardText) {
    const auto section = makeShown(learner);
    VocabularyEditor& editor = section->editor();
    // The same visible word in two forms: here e followed by the combining accent U+0301, below
    // the single character U+00E9.
    const QString decomposed = QStringLiteral("cafe\u0301");
    const QString composed = QStringLiteral("caf\u00E9");
    add(editor, QStringLiteral("teh"), QStringLiteral("the"));
    add(editor, QStringLiteral("Teh"), QStringLiteral("The"));
    add(editor, QStringLiteral("apple"), QStringLiteral("Apple"));
    add(editor, QStringLiteral("Zed"), QStringLiteral("zed"));
    // The spaces belong to the heard text and have to survive, so the editor must not trim it.
    add(editor, QStringLiteral(" on "), QStringLiteral("upon"));
    add(editor, decomposed, QStringLiteral("Café"));
    add(editor, QStringLiteral("\U0001F600"), QStringLiteral("smile"));
    add(editor, QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("hello"));
    // Repeats a heard text exactly, so it replaces the value of the first row. Teh differs in case
    // and stays a row of its own.
    add(editor, QStringLiteral("teh"), QStringLiteral("THE"));
    // Counts as the same text as the decomposed form, so it takes over that row, and its own
    // spelling becomes the stored key.
    add(editor, composed, QStringLiteral("CAFÉ"));

    // The first characters decide the order: space U+0020, T U+0054, Z U+005A, a U+0061, c U+0063,
    // t U+0074, then U+05E9 and U+1F600. That is why Zed comes before apple, unlike in a
    // dictionary.
    const QStringList order{QStringLiteral(" on "),
                            QStringLiteral("Teh"),
                            QStringLiteral("Zed"),
                            QStringLiteral("apple"),
                            composed,
                            QStringLiteral("teh"),
                            QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
                            QStringLiteral("\U0001F600")};
    EXPECT_EQ(shownHeard(editor), order);
    // Ten adds, two of which replaced an existing row, leave eight.
    EXPECT_EQ(editor.replacements().size(), 8);
    EXPECT_EQ(stored().value(QStringLiteral("teh")).toString(), QStringLiteral("THE"));
    EXPECT_EQ(stored().value(composed).toString(), QStringLiteral("CAFÉ"));
    EXPECT_FALSE(stored().contains(decomposed)) << "two spellings of one text stored";
    EXPECT_EQ(stored().value(QStringLiteral(" on ")).toString(), QStringLiteral("upon"));
}

TEST_F(VocabularySettingsSectionTest, DeletingTheOnlyRowLeavesAnEmptyObject) {
    const auto section = makeShown(learner);
    VocabularyEditor& editor = section->editor();
    add(editor, QStringLiteral("jon"), QStringLiteral("John"));
    auto* remove =
        editor.replacementList().findChild<QToolButton*>(QStringLiteral("deleteReplacementButton"));
    ASSERT_NE(remove, nullptr);
    // The pointer is not used after the click, as the row it belongs to is gone by then.
    remove->click();
    EXPECT_TRUE(editor.replacements().isEmpty());
    ASSERT_NE(editor.replacementList().findChild<VLLabel*>(QStringLiteral("noReplacementsLabel")),
              nullptr);
    // The key stays, holding an empty object; deleting the last entry does not remove it.
    EXPECT_EQ(defaults->data(Keys::customReplacements), QByteArray("{}"));
}

TEST_F(VocabularySettingsSectionTest, UnreadableStoredValuesShowEmptyAndAreReplacedByTheFirstAdd) {
    const QString key = Keys::customReplacements;
    // Three ways in which the value cannot be read as replacements: good JSON stored as text
    // instead of data, JSON that breaks off, and valid JSON that is an array and not an object.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a text",
         [&] {
             defaults->setString(key, QStringLiteral(R"({"a":"b"})"));
         }},
        {"broken JSON",
         [&] {
             defaults->setData(key, "{\"a\":");
         }},
        {"an array",
         [&] {
             defaults->setData(key, R"(["a"])");
         }},
    };
    for (const auto& [name, write] : cases) {
        // Overwrites the entry saved in the previous round, so the cases do not build on each
        // other. It runs before makeShown so that the new editor meets the bad value on its first
        // read.
        write();
        const auto section = makeShown(learner);
        VocabularyEditor& editor = section->editor();
        EXPECT_TRUE(editor.replacements().isEmpty()) << name;
        add(editor, QStringLiteral("new"), QStringLiteral("entry"));
        // stored() reads the key as data, so in the first case this also proves that the text
        // value was replaced by data.
        EXPECT_EQ(stored(), (QJsonObject{{"new", "entry"}})) << name;
        EXPECT_EQ(editor.replacements(), (QList<Entry>{{"new", "entry"}})) << name;
    }
}

TEST_F(VocabularySettingsSectionTest, CardsAreKeptOrDismissedThroughTheLearner) {
    defaults->setBoolean(Keys::autoLearnVocabulary, true);
    // With a threshold of 5, three sightings leave the correction pending as a card. The fixture's
    // learner would have adopted it at the second one.
    AutoVocabularyLearner patient(defaults, 5);
    for (int sighting = 0; sighting < 3; ++sighting) {
        // The learner is given whole texts and picks out the word that differs: call jon against
        // call john becomes jon to john.
        patient.learnFromCorrection(QStringLiteral("call jon"), QStringLiteral("call john"));
    }
    patient.learnFromCorrection(QStringLiteral("see sam"), QStringLiteral("see pam"));
    const auto section = makeShown(patient);
    VocabularyEditor& editor = section->editor();
    add(editor, QStringLiteral("zed"), QStringLiteral("Zed"));

    ASSERT_EQ(cards(editor).size(), 2);
    EXPECT_TRUE(editor.corrections().isVisible());
    const QWidget& first = *cards(editor).at(0);
    EXPECT_EQ(first.findChild<VLLabel*>(QStringLiteral("correctionText"))->text(),
              QStringLiteral("Replace \"jon\" with \"john\""));
    EXPECT_EQ(first.findChild<VLLabel*>(QStringLiteral("correctionCount"))->text(),
              QStringLiteral("Seen 3x"));
    fit(*section);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("VocabularyWithCards")));

    // Keeping adopts the correction at three of five sightings. It is saved and the list reloads,
    // so jon appears ahead of zed.
    cards(editor).at(0)->findChild<QPushButton*>(QStringLiteral("keepCorrectionButton"))->click();
    ASSERT_EQ(cards(editor).size(), 1);
    EXPECT_EQ(shownHeard(editor), (QStringList{"jon", "zed"}));
    EXPECT_EQ(stored(), (QJsonObject{{"jon", "john"}, {"zed", "Zed"}}));

    // The cards are looked up again because the first one is gone. Dismissing drops the card
    // without touching the stored entries, and with no card left the whole corrections area hides.
    cards(editor)
        .at(0)
        ->findChild<QPushButton*>(QStringLiteral("dismissCorrectionButton"))
        ->click();
    EXPECT_TRUE(cards(editor).isEmpty());
    EXPECT_FALSE(editor.corrections().isVisible());
    EXPECT_EQ(shownHeard(editor), (QStringList{"jon", "zed"}));
    EXPECT_EQ(stored(), (QJsonObject{{"jon", "john"}, {"zed", "Zed"}}));
}

TEST_F(VocabularySettingsSectionTest, AnEntryTheLearnerAdoptsMeanwhileSurvivesTheNextAdd) {
    const auto section = makeShown(learner);
    VocabularyEditor& editor = section->editor();
    add(editor, QStringLiteral("teh"), QStringLiteral("the"));
    section->autoLearnToggle().checkBox().click();

    learner.learnFromCorrection(QStringLiteral("ask jon"), QStringLiteral("ask john"));
    EXPECT_EQ(cards(editor).size(), 1) << "seen once: pending";
    learner.learnFromCorrection(QStringLiteral("ask jon"), QStringLiteral("ask john"));
    EXPECT_TRUE(cards(editor).isEmpty()) << "seen twice: adopted";
    EXPECT_EQ(shownHeard(editor), (QStringList{"teh"})) << "the list reloads at the next add";

    // At this point the rows shown lack jon, which is already stored. The add has to start from
    // the stored object: saving the rows shown plus the new one would wipe out what the learner
    // adopted.
    add(editor, QStringLiteral("wnat"), QStringLiteral("want"));
    EXPECT_EQ(stored(), (QJsonObject{{"teh", "the"}, {"jon", "john"}, {"wnat", "want"}}));
    EXPECT_EQ(shownHeard(editor), (QStringList{"jon", "teh", "wnat"}));
}

} // namespace
} // namespace velmora
