/*
 * Operates the widgets of the mode detail editor and checks what ends up in the settings file. A
 * change goes into the editor's draft at once and then to the save scheduler, which hands the mode
 * to the manager after 400 ms without further changes. That time passes only when a test advances
 * the manual clock, so edits made without an advance between them share one save. The tests look
 * at the draft for the immediate effect, at the counter for the number of saves, and at a freshly
 * opened manager for what was written.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Modes/ModeDetailEditor.h"
#include "Velmora/Views/Settings/Modes/ModeIconTile.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A real mode manager over a temporary settings file with one custom mode,
// the save scheduler on a manual clock, and a count of the manager's list
// changes (each save is one).
class ModeDetailEditorTests : public testing::Test {
protected:
    ModeDetailEditorTests() {
        // The mode is a copy of a built-in one, so it needs an id of its own; stored() finds it by
        // that id.
        custom.id = QUuid::createUuid();
        custom.name = QStringLiteral("Standup");
        custom.icon = QStringLiteral("star");
        custom.isBuiltIn = false;
        // The editor has no controls for provider and model. They are set so that a test can see
        // them survive a save.
        custom.aiProvider = QStringLiteral("OpenAI");
        custom.aiModel = QStringLiteral("gpt-4o-mini");
        manager.addMode(custom);
        // Connected after addMode, so adding the mode is not counted as a save.
        QObject::connect(&manager, &ModeManager::modesChanged, [this] { ++saves; });
    }

    // Reads custom at the time of the call. A test that changes custom first gets an editor with
    // those values, while the manager keeps the mode as the constructor added it until a save
    // lands.
    std::unique_ptr<ModeDetailEditor> makeEditor(bool offersAutoPaste = true) {
        auto editor =
            std::make_unique<ModeDetailEditor>(custom, scheduler, offersAutoPaste, nullptr, clock);
        editor->resize(600, 900);
        return editor;
    }

    // The mode as stored in the settings file, read by a manager opened
    // afresh.
    TranscriptionMode stored() const {
        // A second store on the same path shows what has reached the file, not what the first
        // manager holds in memory.
        const ModeManager reopened(std::make_shared<UserDefaultsStore>(path),
                                   AppDistributionChannel::direct);
        for (const TranscriptionMode& mode : reopened.modes()) {
            if (mode.id == custom.id) {
                return mode;
            }
        }
        // With no matching id the result is a default mode, so a lost mode shows up as differing
        // values.
        return {};
    }

    // Searches all descendants and gives null for an unknown name.
    static SSection* section(const QWidget& editor, const QString& objectName) {
        return editor.findChild<SSection*>(objectName);
    }

    // Finds a check box by its exact text, so a changed label makes it return null.
    static QCheckBox* toggle(const QWidget& editor, const QString& label) {
        for (QCheckBox* box : editor.findChildren<QCheckBox*>()) {
            if (box->text() == label) {
                return box;
            }
        }
        return nullptr;
    }

    static void choose(QComboBox& picker, const QString& text) {
        const int index = picker.findText(text);
        // A failed assertion leaves only this helper; the calling test goes on without a choice
        // made.
        ASSERT_GE(index, 0) << text.toStdString();
        picker.setCurrentIndex(index);
        // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so it
        // is emitted by hand. It is sent even when the index was already current, as when a user
        // picks the same entry again.
        Q_EMIT picker.activated(index);
    }

    static void typeInto(QPlainTextEdit& editor, const QString& text) {
        // With everything selected, the insertion replaces the old text as one edit.
        editor.selectAll();
        editor.insertPlainText(text);
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("com.dantrel.direct.json"));
    // The order of these members matters: the path needs the folder, the manager needs the path,
    // and the scheduler needs the manager and the clock.
    ModeManager manager{std::make_shared<UserDefaultsStore>(path), AppDistributionChannel::direct};
    dantrel::test::ManualClock clock;
    ModeSaveScheduler scheduler{manager, clock};
    // Starts as the built-in voice mode; the constructor then overwrites the fields that make it a
    // custom one.
    TranscriptionMode custom = BuiltInModes::voice();
    int saves = 0;
    const test::DesignSystemScope design;
};

TEST_F(ModeDetailEditorTests, FiveKeystrokesATenthApartAreOneSaveAQuietPeriodAfterTheLast) {
    const auto editor = makeEditor();
    editor->show();
    QLineEdit& name = editor->field(ModeDetailEditor::Field::name);
    name.setFocus();
    // Longer than the quiet period, so a save caused merely by opening or focusing would have
    // landed by now.
    clock.advance(1s);
    EXPECT_EQ(saves, 0) << "opening the editor saves nothing";

    // The keys fall at 0, 100, 200, 300 and 400 ms and the loop ends at 500. A timer that did not
    // restart with each key would have fired at 400, inside the loop.
    for (const char key : {'!', ' ', 'a', 'b', 'c'}) {
        QTest::keyClick(&name, key);
        clock.advance(100ms);
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(manager.modes().last().name, QStringLiteral("Standup"))
        << "the list changes only when the save lands";
    // 100 ms have passed since the last key. These 299 make 399, just short of the quiet period,
    // and the next one completes the 400.
    clock.advance(299ms);
    EXPECT_EQ(saves, 0);
    clock.advance(1ms);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().name, QStringLiteral("Standup! abc"));
    EXPECT_EQ(stored().aiProvider, custom.aiProvider) << "fields without controls are kept";
    EXPECT_EQ(stored().aiModel, custom.aiModel);
    // Compares addresses: the field must be the same widget as before the save, or the user would
    // lose focus and caret while typing.
    EXPECT_EQ(&editor->field(ModeDetailEditor::Field::name), &name)
        << "the landed save rebuilt nothing";
    EXPECT_EQ(name.cursorPosition(), name.text().size());
}

TEST_F(ModeDetailEditorTests, NameAndIconAreStoredAsTypedAndReturnMovesToTheIcon) {
    // The test depends on real keyboard focus. When the helper returns false, the rest of the body
    // is not run here.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }

    const auto editor = makeEditor();
    editor->show();
    editor->activateWindow();
    // hasFocus() is true only in the active window, so the focus check below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    QLineEdit& name = editor->field(ModeDetailEditor::Field::name);
    QLineEdit& icon = editor->field(ModeDetailEditor::Field::icon);
    EXPECT_EQ(icon.placeholderText(), QStringLiteral("Icon name"));
    name.setFocus();
    name.selectAll();
    // Empties the selected name. The empty name is stored as it is, with no return to the old one.
    QTest::keyClick(&name, Qt::Key_Backspace);
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_TRUE(icon.hasFocus());

    auto* tile = editor->findChild<ModeIconTile*>();
    icon.selectAll();
    QTest::keyClick(&icon, Qt::Key_Backspace);
    // An empty icon name shows a placeholder symbol, but only in the tile.
    EXPECT_EQ(tile->symbol(), QStringLiteral("questionmark.square.dashed"));
    EXPECT_TRUE(tile->showsSymbol());
    // Blanks are not trimmed or treated as empty: the tile takes them as the name and then has
    // nothing to draw.
    QTest::keyClicks(&icon, QStringLiteral("  "));
    EXPECT_EQ(tile->symbol(), QStringLiteral("  "));
    EXPECT_FALSE(tile->showsSymbol()) << "spaces are a name, of nothing";
    // The clock has stood still during the edits to both fields, so they are saved together.
    clock.advance(400ms);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().name, QString());
    EXPECT_EQ(stored().icon, QStringLiteral("  "));
}

TEST_F(ModeDetailEditorTests, AChangeUndoneWithinTheQuietPeriodIsStillOneSaveAndNoChangeIsNone) {
    const auto editor = makeEditor();
    QCheckBox* paste = toggle(*editor, QStringLiteral("Insert transcription automatically"));
    ASSERT_NE(paste, nullptr);
    auto* language = editor->findChild<QComboBox*>(QStringLiteral("modeLanguagePicker"));
    // The entry is already current, but the helper still reports a choice; the editor has to
    // notice that the value is the same.
    choose(*language, QStringLiteral("Auto-detect"));
    clock.advance(1s);
    EXPECT_EQ(saves, 0) << "choosing the language already chosen changes nothing";

    paste->click();
    // The second click comes at 200 ms and restarts the wait, so the save lands at 600. It happens
    // although the switch is back where it began: the draft is not compared with the stored mode.
    clock.advance(200ms);
    paste->click();
    clock.advance(400ms);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().autoPaste, custom.autoPaste);
}

TEST_F(ModeDetailEditorTests, PickersWriteCodesAndSameAsInputMeansNone) {
    // Set before the editor is built, since the pickers take their first state from this copy.
    custom.language = QStringLiteral("xx");
    custom.outputLanguage = QString();
    const auto editor = makeEditor();
    auto* language = editor->findChild<QComboBox*>(QStringLiteral("modeLanguagePicker"));
    auto* output = editor->findChild<QComboBox*>(QStringLiteral("modeOutputLanguagePicker"));
    EXPECT_EQ(language->count(), 21);
    EXPECT_EQ(language->itemText(0), QStringLiteral("Auto-detect"));
    EXPECT_EQ(language->currentIndex(), -1) << "a code no entry stands for: nothing chosen";
    EXPECT_EQ(output->count(), 21);
    // An empty output language is shown like a missing one.
    EXPECT_EQ(output->currentText(), QStringLiteral("Same as input"));
    clock.advance(1s);
    // The unknown code is left alone: showing no selection must not write anything back.
    EXPECT_EQ(saves, 0);

    choose(*language, QStringLiteral("German"));
    choose(*output, QStringLiteral("French"));
    clock.advance(400ms);
    EXPECT_EQ(stored().language, QStringLiteral("de"));
    EXPECT_EQ(stored().outputLanguage, QStringLiteral("fr"));
    choose(*output, QStringLiteral("Same as input"));
    clock.advance(400ms);
    // Stored as no value at all, which is different from an empty string.
    EXPECT_EQ(stored().outputLanguage, std::nullopt);
}

TEST_F(ModeDetailEditorTests, ProcessingShowsItsSectionsAndSwitchingOffKeepsWhatWasWritten) {
    const auto editor = makeEditor();
    // isVisible() is false as long as a parent is hidden, so without this the later checks for
    // visible sections could not succeed.
    editor->show();
    SSection* examples = section(*editor, QStringLiteral("modeEditorExamples"));
    // The widgets can be looked up while processing is off, so they exist from the start and are
    // only hidden.
    SSection* context = section(*editor, QStringLiteral("modeEditorContext"));
    auto* prompts = editor->findChild<QWidget*>(QStringLiteral("modeProcessingEditors"));
    EXPECT_FALSE(examples->isVisible());
    EXPECT_FALSE(context->isVisible());
    EXPECT_FALSE(prompts->isVisible());

    toggle(*editor, QStringLiteral("Enable AI processing"))->click();
    // Lets the save for switching on land by itself; it is the first of the two counted below.
    clock.advance(1s);
    EXPECT_TRUE(examples->isVisible());
    EXPECT_TRUE(context->isVisible());
    EXPECT_TRUE(prompts->isVisible());
    // A long prompt, to show that its full length gets through to the file.
    typeInto(*editor->findChild<QPlainTextEdit*>(QStringLiteral("modePromptEditor")),
             QString(10000, QLatin1Char('p')));
    auto* hints = editor->findChild<QPlainTextEdit*>(QStringLiteral("modePromptHintsEditor"));
    typeInto(*hints, QStringLiteral("  \n\t "));
    // The draft is read without advancing the clock, so the blank text is turned into no value
    // during the edit, not at the save.
    EXPECT_EQ(editor->draft().promptHints, std::nullopt) << "blank hints are none";
    typeInto(*hints, QStringLiteral("  say Yuki \n"));
    // Hints with any real text keep their outer blanks and line break.
    EXPECT_EQ(editor->draft().promptHints, QStringLiteral("  say Yuki \n"));

    // Follows the text edits with no time between, so the edits and the switch make up the second
    // save.
    toggle(*editor, QStringLiteral("Enable AI processing"))->click();
    clock.advance(1s);
    EXPECT_FALSE(examples->isVisible());
    EXPECT_FALSE(prompts->isVisible());
    EXPECT_EQ(saves, 2) << "one save per pause: after switching on, after the last edits";
    const TranscriptionMode saved = stored();
    EXPECT_FALSE(saved.aiEnabled);
    // Prompt and hints stay in the saved mode although processing is off, so switching it on again
    // can bring them back.
    EXPECT_EQ(saved.aiPrompt.size(), 10000);
    EXPECT_EQ(saved.promptHints, QStringLiteral("  say Yuki \n"));
}

TEST_F(ModeDetailEditorTests, FootersFollowTheChannelAndTheContextSwitches) {
    const QString anyContext =
        QStringLiteral("Extra signals the AI uses to better understand your intent.");
    const struct {
        bool offersAutoPaste;
        const char* behaviorFooter;
    } channels[] = {
        {true, "Controls direct insertion and language detection for this mode."},
        {false, "Controls language detection for this mode."},
    };
    for (const auto& channel : channels) {
        const auto editor = makeEditor(channel.offersAutoPaste);
        EXPECT_EQ(section(*editor, QStringLiteral("modeEditorBehavior"))->footerLabel()->text(),
                  QString::fromUtf8(channel.behaviorFooter));
        EXPECT_NE(toggle(*editor, QStringLiteral("Insert transcription automatically")), nullptr)
            << "the switch is there whatever the footer says";
    }

    const auto editor = makeEditor();
    const VLLabel* footer = section(*editor, QStringLiteral("modeEditorContext"))->footerLabel();
    EXPECT_EQ(footer->text(), anyContext);
    const struct {
        // Each row names the switch to click and the state of all three afterwards. The clicks add
        // up: after the second row both clipboard and selected text are on.
        const char* toggle;
        bool selected, application, clipboard;
    } steps[] = {
        {"Use clipboard as context", false, false, true},
        {"Use selected text as context", true, false, true},
        {"Use active application as context", true, true, true},
    };
    for (const auto& step : steps) {
        toggle(*editor, QString::fromUtf8(step.toggle))->click();
        // The clock does not move in this test, so the footer has to follow the switch itself and
        // not a save.
        EXPECT_EQ(footer->text(), AIContextPrivacyDisclosure::modeFooter(
                                      step.selected, step.application, step.clipboard))
            << step.toggle;
    }
    for (const char* label : {"Use clipboard as context", "Use selected text as context",
                              "Use active application as context"}) {
        // A second click on each switch turns it off, which must bring back the general text.
        toggle(*editor, QString::fromUtf8(label))->click();
    }
    EXPECT_EQ(footer->text(), anyContext);
}

TEST_F(ModeDetailEditorTests, ExamplesAreAddedRemovedAndRenumberedInPlace) {
    // With processing already on when the editor is built, the examples show without a click on
    // the switch.
    custom.aiEnabled = true;
    custom.aiPrompt = QStringLiteral("Tidy up the transcript.");
    const auto editor = makeEditor();
    editor->show();
    auto* hint = editor->findChild<QWidget*>(QStringLiteral("modeExamplesHint"));
    auto* add = editor->findChild<QPushButton*>(QStringLiteral("modeAddExampleButton"));
    EXPECT_TRUE(hint->isVisible());
    add->click();
    add->click();
    add->click();
    EXPECT_FALSE(hint->isVisible());
    ASSERT_EQ(editor->exampleCards().size(), 3);
    // Looks the card up by position on each call, so after a removal the same number reaches the
    // card that has moved there.
    const auto write = [&](int card, ModeExampleField field, const QString& text) {
        editor->exampleCards().at(card)->field(field).setPlainText(text);
    };
    // The first card gets no output and the third no input, so the comparison below also covers
    // half-filled examples.
    write(0, ModeExampleField::input, QStringLiteral("first in"));
    write(1, ModeExampleField::input, QStringLiteral("second in"));
    write(1, ModeExampleField::output, QStringLiteral("second\nout"));
    write(2, ModeExampleField::output, QStringLiteral("third out"));

    // Kept from before the removal, to check that the card moving up is the same object and not a
    // rebuilt one.
    ModeExampleEditorCard* second = editor->exampleCards().at(1);
    editor->exampleCards().at(0)->removeButton().click();
    // Deferred deletions wait for the event loop, which is not running here, so they are delivered
    // by hand before the cards are examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(editor->exampleCards().size(), 2);
    EXPECT_EQ(editor->exampleCards().at(0), second) << "the other cards stay";
    QStringList titles;
    for (const ModeExampleEditorCard* card : editor->exampleCards()) {
        titles.append(card->title().text());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Example 1"), QStringLiteral("Example 2")}));
    EXPECT_EQ(editor->draft().examples,
              (QList<ModeExample>{{QStringLiteral("second in"), QStringLiteral("second\nout")},
                                  {QString(), QStringLiteral("third out")}}));
    // This card was created as the third and now stands second. Its text must go to index 1, not
    // to the index it had when it was added.
    write(1, ModeExampleField::input, QStringLiteral("third in"));
    EXPECT_EQ(editor->draft().examples.at(1).input, QStringLiteral("third in"));

    // A position that no longer exists reads as empty and takes no writes.
    EXPECT_EQ(editor->exampleText(2, ModeExampleField::input), QString());
    EXPECT_EQ(editor->exampleText(-1, ModeExampleField::output), QString());
    // A copy taken before the write to the missing position, so that any change to the draft would
    // show.
    const TranscriptionMode before = editor->draft();
    editor->setExampleText(2, ModeExampleField::input, QStringLiteral("lost"));
    EXPECT_EQ(editor->draft(), before);

    clock.advance(400ms);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().examples, before.examples);
    // Lets pending layout work finish before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*editor, QStringLiteral("ModeDetailEditorAIOnTwoExamples")));
}

} // namespace
} // namespace velmora
