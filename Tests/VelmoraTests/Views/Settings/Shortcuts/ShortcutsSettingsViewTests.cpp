/*
 * Exercises the shortcuts settings page against fake event monitors, a hand-driven clock and
 * fixture-owned stores, so a recorded chord can be followed from button click to stored value
 * within one call. The first fixture covers the page itself: a click or toggle arms one capture
 * target, key events sent through the monitors either finish or cancel it, and the result is read
 * back from the defaults, the action stores and the button labels. The second fixture adds a stub
 * that reports how the hotkey reaches the program; tests set its fields, emit its changed signal
 * and then check which rows, notes and choices the page shows. Both share the static
 * ShortcutCaptureState, which has to be false again once a recording ends.
 */
#include "Services/PrivateDisplayRerun.h"
#include "ShortcutsPageFixture.h"
#include "Support/WidgetScreenshot.h"
#include "Support/WidgetTexts.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/Shortcuts/HotkeyRoadSection.h"
#include "Velmora/Views/Settings/Shortcuts/ShortcutActionSettingsSection.h"
#include "Velmora/Views/Settings/Shortcuts/ShortcutKeyButton.h"
#include "Velmora/Views/Settings/Shortcuts/ShortcutsTipsSection.h"
#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;
using Mask = ShortcutCaptureMonitorCoordinator::EventMask;

// Modifier masks, one bit each, so they combine with | and their sum is what ends up in the
// defaults. For example control | option is 0x40000 + 0x80000 = 0xC0000, stored as 786432.
constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;
constexpr quint64 option = 0x80000;
constexpr quint64 command = 0x100000;

// Starts from the built-in voice mode so the other fields hold usable values, then replaces what
// identifies it. The fresh id matters because mode rows and mode shortcuts are keyed by id;
// keeping the copied one would make two modes share a row and a chord.
TranscriptionMode shortcutCustomMode(const QString& name) {
    TranscriptionMode mode = BuiltInModes::voice();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.isBuiltIn = false;
    return mode;
}

// GoogleTest builds a new instance for each test, so the defaults, stores and monitors in the
// fixture start afresh. Pages are locals of the test bodies and are therefore destroyed before the
// members they point into.
class ShortcutsSettingsViewTest : public testing::Test {
protected:
    // The capturing flag is static and outlives the fixture. A test that stops early with a
    // recording still armed would otherwise hand a true flag to the next test.
    void TearDown() override { ShortcutCaptureState::setCapturing(false); }

    // The page in a scrolling window, as the settings show it.
    void saveScreenshot(ShortcutsSettingsView& shown, const QString& name) {
        // The height comes from the size hint, so the picture holds the full page at a fixed width
        // of 640 instead of a scrolled part of it.
        shown.resize(640, shown.sizeHint().height());
        dantrel::test::saveScreenshot(shown, name);
    }

    // The recording hotkey as stored: key code, modifiers, display.
    std::tuple<qint64, qint64, std::optional<QString>> storedHotkey() const {
        // The three values are written by one capture, so comparing them as a tuple catches a
        // chord whose code, modifiers and text disagree. Tests that need to know whether anything
        // was written at all ask object(key).isValid() instead.
        return {fixture.defaults->integer(Keys::hotkeyKeyCode),
                fixture.defaults->integer(Keys::hotkeyModifiers),
                fixture.defaults->string(QString(ShortcutsSettingsView::hotkeyDisplayKey))};
    }
    // The same triple for the command mode chord, which lives under its own keys. Comparing it
    // separately from storedHotkey() shows that a capture reached the field that was armed and not
    // the other one.
    std::tuple<qint64, qint64, std::optional<QString>> storedCommandMode() const {
        return {fixture.defaults->integer(Keys::commandModeKeyCode),
                fixture.defaults->integer(Keys::commandModeModifiers),
                fixture.defaults->string(QString(ShortcutsSettingsView::commandModeDisplayKey))};
    }

    // findChildren searches the widget tree recursively, so sections nested in containers are
    // found too. The titles follow the order of the object tree, not the positions on screen, so
    // creating the sections in another order changes the result even if the layout looks the same.
    static QStringList sectionTitles(const QWidget& page) {
        QStringList titles;
        for (const SSection* section : page.findChildren<SSection*>()) {
            titles.append(section->title());
        }
        return titles;
    }

    // Declared before the fixture because members are built in declaration order and destroyed in
    // reverse: the design scope is in place before the fixture exists and is released after it.
    const test::DesignSystemScope design;
    test::ShortcutsPageFixture fixture;
};

// Pins what the page shows with an untouched store, including texts, order and object names. Other
// tests rely on these starting values, for instance on the Alt+Space label coming back after an
// abandoned recording.
TEST_F(ShortcutsSettingsViewTest, AFreshPageShowsTheDefaultsInEightSections) {
    const auto page = fixture.makePage();
    page->show();
    EXPECT_EQ(
        sectionTitles(*page),
        (QStringList{"Global Hotkey", "Command Mode", "Workspace Shortcuts", "Workflow Shortcuts",
                     "Interface Shortcuts", "Transcripts Shortcuts", "Mode Shortcuts", "Tips"}));
    // Labels use the key names of the desktop, where option reads as Alt and command as Super. The
    // stored display text keeps the symbols instead, so the two must not be compared with each
    // other.
    EXPECT_EQ(page->hotkeyButton().label(), QStringLiteral("Alt+Space"));
    EXPECT_EQ(page->hotkeyButton().accessibleName(), QStringLiteral("Set keyboard shortcut"));
    EXPECT_EQ(page->activationPicker().currentText(), QStringLiteral("Hold or Toggle"));
    EXPECT_EQ(page->hotkeyHint().text(),
              QStringLiteral("Auto-detects: tap to toggle, or hold to dictate while pressed."));
    EXPECT_EQ(page->commandModeButton().label(), QStringLiteral("Alt+Super+C"));
    EXPECT_FALSE(page->tipsSection().urlRecordingToggle().isOn());
    QStringList presets;
    // Presets are looked up by object name, so renaming one of these buttons breaks the lookup
    // here and in the tests that click them. Text and tooltip are joined with a bar to let one
    // list comparison cover both.
    for (const char* name :
         {"presetOptionSpace", "presetControlOptionR", "presetCommandShiftPeriod"}) {
        const auto* button = page->findChild<QPushButton*>(QString::fromLatin1(name));
        // Has to be an ASSERT, as the next line dereferences the button; an EXPECT would carry on
        // into a null pointer.
        ASSERT_NE(button, nullptr) << name;
        presets.append(button->text() + u'|' + button->toolTip());
    }
    EXPECT_EQ(presets, (QStringList{
                           "Alt+Space|Alt+Space — the most common dictation shortcut",
                           "Ctrl+Alt+R|Ctrl+Alt+R — avoids conflicts with most apps",
                           "Shift+Super+.|Shift+Super+. — easy one-hand reach",
                       }));
    QStringList tips;
    // Symbol and text are paired in one string, so a tip that keeps its words but gets its
    // neighbour's symbol still fails. The list comparison also fixes the number of tips at five
    // for this fixture.
    for (const VLSymbolLabel* tip : page->tipsSection().tips()) {
        tips.append(tip->symbol() + u'|' + tip->text());
    }
    EXPECT_EQ(tips, (QStringList{
                        "escape|Press Escape to cancel recording",
                        "arrow.2.squarepath|Click mode icon in pill to cycle modes",
                        "doc.badge.plus|Drop audio/video files in menu to transcribe",
                        "sparkles|Say \"hey whisper\" + command in Agent mode",
                        "link|Use dantrel:// URL scheme for automation (velmora:// also works)",
                    }));
    EXPECT_EQ(page->tipsSection().urlRecordingToggle().descriptionLabel().text(),
              QStringLiteral("When enabled, dantrel://record can start microphone capture from "
                             "another app. dantrel://stop can still end an active recording. "
                             "(velmora://record and velmora://stop still work as a legacy "
                             "alias.)"));
    // Gives back an empty string for a label that does not exist, which turns a missing caption
    // into a failed comparison and lets the remaining checks run.
    const auto caption = [&](const char* name) {
        const auto* label = page->findChild<VLLabel*>(QString::fromLatin1(name));
        return label == nullptr ? QString() : label->text();
    };
    EXPECT_EQ(caption("automationHeading"), QStringLiteral("Direct edition automation examples"));
    EXPECT_EQ(caption("automationExample"),
              QStringLiteral("A desktop launcher, a custom keyboard shortcut of your desktop, or "
                             "a script can run xdg-open 'dantrel://record' — xdg-open "
                             "'velmora://record' still works identically as a legacy alias."));
    EXPECT_EQ(caption("automationActions"),
              QStringLiteral("Actions: dantrel://record, dantrel://stop, dantrel://mode/<name>, "
                             "dantrel://transcribe?file=<file-url>. The velmora:// scheme still "
                             "works identically, e.g. velmora://transcribe?file=<file-url>."));
    // Nothing is written until the user changes something.
    EXPECT_FALSE(fixture.defaults->object(Keys::hotkeyInteractionBehavior).isValid());
    // Checks for the presence of a value, not its content: the page shows Alt+Space while the key
    // is still absent, so the default comes from reading and is not saved by opening the page.
    EXPECT_FALSE(fixture.defaults->object(Keys::hotkeyKeyCode).isValid());
    saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_default"));
}

// Uses a second, local fixture because the distribution channel is given at construction. Against
// the five tips of the default fixture this one shows three, while the URL switch and the
// automation example remain.
TEST_F(ShortcutsSettingsViewTest, AStoreBuildWithoutAgentModeShowsThreeTipsAndTheURLRows) {
    test::ShortcutsPageFixture appStore({}, AppDistributionChannel::appStore);
    const auto page = appStore.makePage();
    EXPECT_EQ(page->tipsSection().tips().size(), 3);
    EXPECT_NE(page->findChild<SToggle*>(QStringLiteral("urlRecordingToggle")), nullptr);
    EXPECT_NE(page->findChild<VLLabel*>(QStringLiteral("automationExample")), nullptr);
}

// Follows one recording through its states: armed on the hotkey, moved to command mode, then
// disarmed by a second click on the same button. No key is pressed along the way, so neither chord
// may be stored.
TEST_F(ShortcutsSettingsViewTest, ButtonsArmDisarmAndMoveTheRecording) {
    const auto page = fixture.makePage();
    page->show();
    page->hotkeyButton().click();
    EXPECT_TRUE(page->isRecordingGlobalHotkey());
    EXPECT_TRUE(ShortcutCaptureState::isCapturing());
    // Arming has three effects that must go together: the page's target, the static capturing flag
    // and four installed monitors. The end of the test checks that the three are undone together
    // as well.
    EXPECT_EQ(page->captureCoordinator().installedMonitorCount(), 4);
    EXPECT_EQ(page->hotkeyButton().label(), ShortcutKeyButton::recordingText);
    EXPECT_EQ(page->hotkeyButton().backgroundColor(),
              VLColor::withOpacity(VLColor::primary(), 0.12));
    EXPECT_EQ(page->hotkeyHint().text(),
              QStringLiteral("Press your desired shortcut (e.g., Alt+Space, Ctrl+Alt+R)"));
    EXPECT_EQ(page->hotkeyHint().color(), VLColor::primary());
    // The new hint fades in.
    EXPECT_EQ(page->hotkeyHintOpacity(), 0.0);
    // The fade runs on the fixture's clock, so opacity stays at exactly 0.0 until the clock is
    // moved by hand. One second is enough to bring it to exactly 1.0, and the screenshot comes
    // after that so the hint is visible in it.
    fixture.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(page->hotkeyHintOpacity(), 1.0);
    saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_hotkeyArmed"));

    // Clicking a second field while the first records moves the target directly. The abandoned
    // button has to return to its previous label, since there is one target for the whole page.
    page->commandModeButton().click();
    EXPECT_FALSE(page->isRecordingGlobalHotkey());
    EXPECT_TRUE(page->isRecordingCommandMode());
    EXPECT_EQ(page->hotkeyButton().label(), QStringLiteral("Alt+Space"));
    EXPECT_EQ(page->commandModeButton().label(), ShortcutKeyButton::recordingText);
    // Re-targeting keeps the same four monitors.
    EXPECT_EQ(fixture.monitors.log.size(), 4);

    // A click on the button that is already recording means cancel, so the target empties, the
    // flag drops and the monitors go.
    page->commandModeButton().click();
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    EXPECT_EQ(page->captureCoordinator().installedMonitorCount(), 0);
    EXPECT_FALSE(fixture.defaults->object(Keys::hotkeyKeyCode).isValid());
    EXPECT_FALSE(fixture.defaults->object(Keys::commandModeKeyCode).isValid());
}

// Runs four captures on one page, each armed again by hand because a finished chord ends its
// recording. The first two overwrite the same hotkey, the others go to command mode and to an
// action store.
TEST_F(ShortcutsSettingsViewTest, CapturedChordsAreStoredForTheArmedField) {
    const auto page = fixture.makePage();
    page->toggleGlobalCapture();
    // Key code 2 is D here, and control | option is 0xC0000, so the stored triple is 2, 786432 and
    // "⌃⌥ D". The button turns the same chord into "Ctrl+Alt+D".
    fixture.monitors.keyDown(2, control | option);
    EXPECT_EQ(storedHotkey(), std::tuple(2, 786432, std::optional<QString>("⌃⌥ D")));
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    EXPECT_EQ(page->hotkeyButton().label(), QStringLiteral("Ctrl+Alt+D"));
    EXPECT_EQ(page->hotkeyHint().text(),
              QStringLiteral("Auto-detects: tap to toggle, or hold to dictate while pressed."));

    page->toggleGlobalCapture();
    // A modifier on its own arrives as two flag changes, down with its bit set and up with 0. The
    // stored modifiers are those of the press: 0x100000, or 1048576, although the last event
    // carried none.
    fixture.monitors.flagsChanged(54, command);
    fixture.monitors.flagsChanged(54, 0);
    EXPECT_EQ(storedHotkey(), std::tuple(54, 1048576, std::optional<QString>("Right Command")));
    EXPECT_EQ(page->hotkeyButton().label(), QStringLiteral("Right Super"));

    page->toggleCommandModeCapture();
    // shift | command is 0x20000 + 0x100000 = 0x120000, stored as 1179648. A captured chord lists
    // ⇧ before ⌘ in its display text.
    fixture.monitors.keyDown(15, shift | command);
    EXPECT_EQ(storedCommandMode(), std::tuple(15, 1179648, std::optional<QString>("⇧⌘ R")));
    EXPECT_EQ(page->commandModeButton().label(), QStringLiteral("Shift+Super+R"));

    // A modifier key alone is a chord for an action too.
    page->toggleHistoryCapture(HistoryShortcutAction::focusSearch);
    // Action shortcuts are read back from their store object and not from the defaults, as a
    // ModeShortcut of code, modifiers and display. The modifiers again come from the press, not
    // from the release with 0.
    fixture.monitors.flagsChanged(61, option);
    fixture.monitors.flagsChanged(61, 0);
    EXPECT_EQ(fixture.historyShortcuts.shortcut(HistoryShortcutAction::focusSearch),
              (ModeShortcut{61, option, "Right Option"}));
}

// Separates two outcomes that both leave the store empty: an unusable key keeps the recording
// going, while Escape ends it.
TEST_F(ShortcutsSettingsViewTest, EscapeAndPlainKeysChangeNothing) {
    const auto page = fixture.makePage();
    page->toggleWorkspaceCapture(WorkspaceShortcutAction::home);
    // A key without a modifier is ignored and the field stays armed.
    EXPECT_EQ(fixture.monitors.keyDown(0, 0), std::nullopt);
    // Checked between the two key presses, because after Escape the target is empty in any case
    // and a recording that had ended too early would go unnoticed.
    EXPECT_TRUE(page->isRecordingWorkspaceShortcut(WorkspaceShortcutAction::home));
    // Key code 53 is Escape, sent here with command held. It still cancels and is not taken as a
    // chord, even though a modifier plus a key would normally complete one.
    EXPECT_EQ(fixture.monitors.keyDown(53, command), std::nullopt);
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    EXPECT_TRUE(fixture.workspaceShortcuts.shortcuts().isEmpty());
    EXPECT_EQ(page->workspaceSection().shortcutButton("home")->label(),
              QStringLiteral("Set Shortcut"));
}

// Presets and the reset button write without a capture, yet they must also stop whatever recording
// is running, including one for a different field.
TEST_F(ShortcutsSettingsViewTest, PresetsAndResetEndAnyRecordingAndWriteOnlyTheirChord) {
    const auto page = fixture.makePage();
    // Command mode is armed on purpose before a hotkey preset is clicked. The preset has to end
    // this recording and write the hotkey, leaving the command mode key absent.
    page->toggleCommandModeCapture();
    page->findChild<QPushButton*>(QStringLiteral("presetCommandShiftPeriod"))->click();
    // Same modifier value as a captured shift and command chord, 1179648, but the preset's display
    // text puts ⌘ first. The button text has the order Shift+Super in both cases, so it does not
    // depend on the stored symbols.
    EXPECT_EQ(storedHotkey(), std::tuple(47, 1179648, std::optional<QString>("⌘⇧ .")));
    EXPECT_FALSE(fixture.defaults->object(Keys::commandModeKeyCode).isValid());
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());

    page->toggleCommandModeCapture();
    // Stores a different chord first, so that the reset has something to replace and cannot pass
    // by leaving the default untouched.
    fixture.monitors.keyDown(2, control);
    // Arms a workflow action so that the reset meets a recording that belongs to another section.
    page->toggleWorkflowCapture(WorkflowShortcutAction::importTranscriptionFile);
    page->findChild<QPushButton*>(QStringLiteral("resetCommandModeButton"))->click();
    // The default is written out as a real value, not removed: key code 8 with 0x100000 + 0x80000
    // = 0x180000, which is 1572864.
    EXPECT_EQ(storedCommandMode(), std::tuple(8, 1572864, std::optional<QString>("⌘⌥ C")));
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_EQ(page->commandModeButton().label(), QStringLiteral("Alt+Super+C"));
}

TEST_F(ShortcutsSettingsViewTest, TheBehaviourMenuReadsUnknownValuesAsAutomaticWithoutWriting) {
    // Written before the page is made, so the page meets the unknown value on its first read. It
    // falls back to automatic in what it shows but must leave the raw string alone, as the check
    // further down confirms.
    fixture.defaults->setString(Keys::hotkeyInteractionBehavior, QStringLiteral("sideways"));
    // The legacy key is not consulted.
    fixture.defaults->setString(Keys::recordingMode, QStringLiteral("push"));
    const auto page = fixture.makePage();
    EXPECT_EQ(page->activationPicker().currentText(), QStringLiteral("Hold or Toggle"));
    EXPECT_EQ(page->hotkeyBehavior(), HotkeyInteractionBehavior::automatic);
    EXPECT_EQ(fixture.defaults->string(Keys::hotkeyInteractionBehavior),
              QStringLiteral("sideways"));

    QStringList titles;
    // Pins the order of the entries as well as their names, because the test picks an entry by
    // position below.
    for (int index = 0; index < page->activationPicker().count(); ++index) {
        titles.append(page->activationPicker().itemText(index));
    }
    EXPECT_EQ(titles, (QStringList{"Hold or Toggle", "Toggle", "Hold", "Double Tap"}));

    page->activationPicker().setCurrentIndex(2);
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand. Index 2 is "Hold", which is stored as "pushToTalk".
    Q_EMIT page->activationPicker().activated(2);
    EXPECT_EQ(fixture.defaults->string(Keys::hotkeyInteractionBehavior),
              QStringLiteral("pushToTalk"));
    EXPECT_EQ(page->hotkeyHint().text(), QStringLiteral("Records only while you hold the keys."));

    // A change made elsewhere shows at once.
    fixture.defaults->setString(Keys::hotkeyInteractionBehavior, QStringLiteral("doubleTap"));
    // Read straight after the write without running the event loop, so the page has to take over
    // the change within the setString call. Picker and hint must move together.
    EXPECT_EQ(page->activationPicker().currentText(), QStringLiteral("Double Tap"));
    EXPECT_EQ(page->hotkeyHint().text(),
              QStringLiteral("Tap the keys twice quickly to start or stop."));
}

// Walks the four sections with fixed rows in one loop. The mode section is not in the table, since
// its rows depend on the modes present and its clear texts are worded differently.
TEST_F(ShortcutsSettingsViewTest, ActionSectionsShowTheirRowsAndClearLabels) {
    const auto page = fixture.makePage();
    // The expected rows are strings of id, title and help text joined by bars. clearWord is the
    // noun in the clear button's texts and can differ from the section's name: the Transcripts
    // section uses "library".
    struct Expected {
        ShortcutActionSettingsSection* section;
        QString footer;
        QStringList rows;
        QString clearWord;
    };
    const Expected sections[] = {
        {&page->workspaceSection(),
         "Assign your own shortcuts for switching between Dictation, Audio Devices, Meetings, "
         "Transcripts, and Setup.",
         {"home|Dictation|Open live dictation.", "audioSources|Audio Devices|Open Audio Devices.",
          "meetings|Meetings|Open the meetings workspace.",
          "history|Transcripts|Open the Transcripts workspace.",
          "setup|Setup|Open app setup settings."},
         "workspace"},
        {&page->workflowSection(),
         "Assign your own shortcuts for meeting capture and file transcription.",
         {"toggleMeetingCapture|Toggle live meeting capture|Starts or stops live meeting capture "
          "from anywhere in the app.",
          "importTranscriptionFile|Import and transcribe file|Opens the file picker for audio or "
          "video transcription."},
         "workflow"},
        {&page->interfaceSection(),
         "Assign your own shortcuts for menu actions and Transcripts editing.",
         {"openSettings|Open settings|Open app settings from the tray.",
          "copyLatestTranscription|Copy latest transcription|Copy the latest transcription from "
          "the tray card.",
          "saveEditedHistoryRecord|Save edited Library record|Save changes in the Library edit "
          "sheet."},
         "interface"},
        {&page->historySection(),
         "Assign your own shortcuts for searching, copying, and deleting in Transcripts.",
         {"focusSearch|Focus search|Focus Library search immediately.",
          "copySelected|Copy selected record|Copy the selected transcription to clipboard.",
          "deleteSelected|Delete selected record|Delete the selected transcription."},
         "library"},
    };
    for (const Expected& expected : sections) {
        // Names the section in a failure message, which would otherwise give the same source
        // position for the four passes.
        SCOPED_TRACE(expected.section->section().title().toStdString());
        EXPECT_EQ(expected.section->section().footerLabel()->text(), expected.footer);
        QStringList rows;
        for (const auto& row : expected.section->rows()) {
            rows.append(row.id + u'|' + row.title + u'|' + row.helpText);
            const ShortcutKeyButton* button = expected.section->shortcutButton(row.id);
            // An ASSERT because the button is dereferenced next. It also proves that the row id is
            // accepted as the key for the button lookup.
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->label(), QStringLiteral("Set Shortcut"));
            EXPECT_EQ(button->toolTip(), row.helpText);
            const QAbstractButton* clear = expected.section->clearButton(row.id);
            ASSERT_NE(clear, nullptr);
            // isHidden() asks whether the button itself was hidden. The page is not shown in this
            // test, so isVisible() would be false for any child and would prove nothing.
            EXPECT_TRUE(clear->isHidden());
            EXPECT_EQ(clear->toolTip(), "Clear this " + expected.clearWord + " shortcut");
            EXPECT_EQ(clear->accessibleName(), "Clear " + expected.clearWord + " shortcut");
        }
        // Compares the collected list after the inner loop, which catches missing, extra and
        // reordered rows that the checks per row cannot see.
        EXPECT_EQ(rows, expected.rows);
    }
}

// A chord is unique within one store but not between stores. Two workspace actions cannot share
// Super+1, while the recording hotkey and a workspace action can.
TEST_F(ShortcutsSettingsViewTest, AChordMovesBetweenActionsOfOneStoreButNotAcrossStores) {
    const auto page = fixture.makePage();
    page->show();
    ShortcutActionSettingsSection& workspace = page->workspaceSection();
    workspace.shortcutButton("home")->click();
    fixture.monitors.keyDown(18, command);
    EXPECT_EQ(workspace.shortcutButton("home")->label(), QStringLiteral("Super+1"));
    EXPECT_FALSE(workspace.clearButton("home")->isHidden());

    workspace.shortcutButton("meetings")->click();
    // The identical chord is recorded for a second action. The later assignment wins: meetings
    // gets it, home becomes empty, and home's label and clear button must follow even though home
    // was not the row being recorded.
    fixture.monitors.keyDown(18, command);
    EXPECT_EQ(fixture.workspaceShortcuts.shortcut(WorkspaceShortcutAction::home), std::nullopt);
    EXPECT_EQ(fixture.workspaceShortcuts.shortcut(WorkspaceShortcutAction::meetings),
              (ModeShortcut{18, command, "⌘ 1"}));
    EXPECT_EQ(workspace.shortcutButton("home")->label(), QStringLiteral("Set Shortcut"));
    EXPECT_TRUE(workspace.clearButton("home")->isHidden());
    EXPECT_EQ(workspace.shortcutButton("meetings")->label(), QStringLiteral("Super+1"));

    // The same chord for the recording hotkey leaves the workspace binding.
    page->toggleGlobalCapture();
    fixture.monitors.keyDown(18, command);
    // Looks at the key code alone; that the chord arrived in the hotkey field is enough here, as
    // the full triple is covered by the capture test.
    EXPECT_EQ(std::get<0>(storedHotkey()), 18);
    // Tests for presence: an optional converts to true when it holds a value. Before this capture
    // the store was shown to hold exactly this chord for meetings.
    EXPECT_TRUE(fixture.workspaceShortcuts.shortcut(WorkspaceShortcutAction::meetings));
    saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_bound"));
}

TEST_F(ShortcutsSettingsViewTest, ClearingARecordingRowKeepsItRecording) {
    // Bound before the page exists, so the row starts with a chord and a visible purpose for its
    // clear button, without going through a capture first.
    fixture.workflowShortcuts.setShortcut(ModeShortcut{3, control, "⌃ F"},
                                          WorkflowShortcutAction::toggleMeetingCapture);
    const auto page = fixture.makePage();
    ShortcutActionSettingsSection& workflow = page->workflowSection();
    workflow.shortcutButton("toggleMeetingCapture")->click();
    // Another section's button takes the recording, and back.
    page->interfaceSection().shortcutButton("openSettings")->click();
    EXPECT_TRUE(page->isRecordingInterfaceShortcut(InterfaceShortcutAction::openSettings));
    // The row that lost the recording shows its stored chord again, Ctrl+F, and not the text for
    // an empty row.
    EXPECT_EQ(workflow.shortcutButton("toggleMeetingCapture")->label(), QStringLiteral("Ctrl+F"));
    workflow.shortcutButton("toggleMeetingCapture")->click();

    // Clearing touches the store and not the recording. Afterwards the clear button is hidden
    // because nothing is bound, while the label still shows the recording text because the row
    // remains the capture target.
    workflow.clearButton("toggleMeetingCapture")->click();
    EXPECT_EQ(fixture.workflowShortcuts.shortcut(WorkflowShortcutAction::toggleMeetingCapture),
              std::nullopt);
    EXPECT_TRUE(workflow.clearButton("toggleMeetingCapture")->isHidden());
    EXPECT_TRUE(page->isRecordingWorkflowShortcut(WorkflowShortcutAction::toggleMeetingCapture));
    EXPECT_EQ(workflow.shortcutButton("toggleMeetingCapture")->label(),
              ShortcutKeyButton::recordingText);
}

// Mode rows are generated from the mode manager, so the test checks them against its list and not
// against fixed texts. It also covers a mode that disappears while its own row is recording.
TEST_F(ShortcutsSettingsViewTest, ModeRowsFollowTheModesAndTheirStore) {
    const TranscriptionMode custom = shortcutCustomMode(QStringLiteral("Standup"));
    fixture.modeManager.addMode(custom);
    const auto page = fixture.makePage();
    page->show();
    ShortcutActionSettingsSection& modes = page->modeSection();
    // Guards the loop below, which uses one index for both lists and would run past the end of the
    // shorter one. It relies on rows having the same order as the modes.
    ASSERT_EQ(modes.rows().size(), fixture.modeManager.modes().size());
    for (qsizetype index = 0; index < modes.rows().size(); ++index) {
        const TranscriptionMode& mode = fixture.modeManager.modes().at(index);
        const auto& row = modes.rows().at(index);
        // Rows are found by the canonical string form of the id, whereas captures and the store
        // take the QUuid itself. Lookups have to use the same string form, as customId does
        // further down.
        EXPECT_EQ(row.id, UUIDStringSupport::canonicalString(mode.id));
        EXPECT_EQ(row.symbol, mode.icon);
        EXPECT_EQ(modes.shortcutButton(row.id)->toolTip(),
                  "Click to record a shortcut for switching to " + mode.name + " mode");
        EXPECT_EQ(modes.clearButton(row.id)->toolTip(),
                  QStringLiteral("Clear this mode's shortcut"));
        EXPECT_EQ(modes.clearButton(row.id)->accessibleName(),
                  QStringLiteral("Clear mode shortcut"));
    }

    const QUuid first = fixture.modeManager.modes().first().id;
    page->toggleModeCapture(first);
    // Key code 17 with control | shift gives "⌃⇧ T" in the store and "Ctrl+Shift+T" on the button.
    fixture.monitors.keyDown(17, control | shift);
    EXPECT_EQ(fixture.modeShortcuts.shortcut(first), (ModeShortcut{17, control | shift, "⌃⇧ T"}));
    // The same chord for another mode moves it there.
    page->toggleModeCapture(custom.id);
    saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_modeRowArmed"));
    fixture.monitors.keyDown(17, control | shift);
    // The mode store follows the same rule as the action stores: giving the chord to a second mode
    // takes it from the first, so one chord cannot select two modes.
    EXPECT_EQ(fixture.modeShortcuts.shortcut(first), std::nullopt);
    EXPECT_TRUE(fixture.modeShortcuts.shortcut(custom.id));
    const QString customId = UUIDStringSupport::canonicalString(custom.id);
    EXPECT_EQ(modes.shortcutButton(customId)->label(), QStringLiteral("Ctrl+Shift+T"));
    EXPECT_FALSE(modes.clearButton(customId)->isHidden());
    saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_modeRows"));

    // Deleting the mode whose row records ends the recording with the row.
    page->toggleModeCapture(custom.id);
    // The rows are expected to be rebuilt before deleteMode returns. Button pointers obtained
    // earlier may no longer be valid then, so the test looks the row up again and expects null for
    // an id that is gone.
    fixture.modeManager.deleteMode(custom);
    EXPECT_EQ(modes.rows().size(), fixture.modeManager.modes().size());
    EXPECT_EQ(modes.shortcutButton(customId), nullptr);
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    // With the row gone there would be no button left to cancel the recording, so the monitors
    // must be released at this point too.
    EXPECT_EQ(page->captureCoordinator().installedMonitorCount(), 0);
}

TEST_F(ShortcutsSettingsViewTest, TheURLSwitchWritesItsSetting) {
    const auto page = fixture.makePage();
    // Clicks the inner check box to go through the same path as a user. The switch starts off, as
    // the test of the default page shows, so a single click has to store true.
    page->tipsSection().urlRecordingToggle().checkBox().click();
    EXPECT_TRUE(fixture.defaults->boolean(Keys::externalURLRecordingEnabled));
}

// Covers two separate ways in which a page goes away. A recording that outlived it would leave the
// static flag set and monitors installed with no page to receive their events.
TEST_F(ShortcutsSettingsViewTest, HidingOrDestroyingThePageEndsTheRecording) {
    auto page = fixture.makePage();
    page->show();
    page->toggleGlobalCapture();
    page->hide();
    EXPECT_EQ(page->captureTarget(), std::nullopt);
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    EXPECT_TRUE(fixture.monitors.installed.empty());

    // Armed while the page is still hidden, so no further hide can end this recording and the
    // cleanup seen below has to come from the destruction.
    page->toggleModeCapture(fixture.modeManager.modes().first().id);
    EXPECT_TRUE(ShortcutCaptureState::isCapturing());
    // The monitors belong to the fixture and not to the page, so it is valid to inspect them after
    // the page has been destroyed.
    page.reset();
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    EXPECT_TRUE(fixture.monitors.installed.empty());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace shortcutsRoadTests {

using namespace std::chrono_literals;

// A road as the composition root reports it, with the program's own
// clipboard behind Copy and the requests for the desktop's dialog counted.
class RoadStub final : public HotkeyRoadStatus {
public:
    // The getters return plain public fields, and changing a field notifies nobody. A test has to
    // emit changed() after its last assignment, or the page keeps showing the earlier state.
    HotkeyRoad road() const override { return roadInUse; }
    Reason reason() const override { return roadReason; }
    HotkeySourceCapabilities capabilities() const override { return sourceCapabilities; }
    bool onlyTapsArrive() const override { return tapsOnly; }
    QString currentDesktop() const override { return desktop; }
    bool isKdeDesktop() const override { return kde; }
    QString desktopTrigger() const override { return trigger; }
    bool compositorBindingSeen() const override { return bindingSeen; }
    bool modifierAloneArrives() const override { return arrives; }
    void modifierArrivalChecked(bool arrived) override { checks.append(arrived); }
    void changeShortcut(std::function<void(bool)> done) override {
        ++changeRequests;
        // Answers before returning, so a test can read the result text directly after the click. A
        // refusal is simulated by setting desktopAcceptsChange to false beforehand.
        done(desktopAcceptsChange);
    }
    bool copyToClipboard(const QString& text) override {
        clipboard.setString(text);
        // Reads the text back and reports success only when it matches, so a write that did not
        // take effect is not announced as copied.
        return clipboard.string() == text;
    }

    HotkeyRoad roadInUse = HotkeyRoad::x11KeyGrab;
    Reason roadReason = Reason::none;
    // The second flag is the one that varies in the table of cases: it is false in the two portal
    // rows, which are also the rows that expect the buttons for a lone modifier to be disabled.
    HotkeySourceCapabilities sourceCapabilities{true, true, true};
    bool tapsOnly = false;
    bool kde = false;
    QString desktop;
    QString trigger;
    bool bindingSeen = false;
    bool arrives = false;
    // What each "Press it now" check told the road.
    QList<bool> checks;
    bool desktopAcceptsChange = true;
    int changeRequests = 0;
    QtClipboardPasteboard clipboard;
};

// One row of the road table: the first fields are what the stub reports, those after the inner
// comment are what the page must make of it. The initialisers are positional, and neighbouring
// bools would swap without a compiler error, so a new field needs care in each row.
struct RoadCase {
    const char* name;
    HotkeyRoad road;
    HotkeySourceCapabilities capabilities;
    bool tapsOnly;
    bool kde;
    const char* trigger;
    // What the page shows.
    const char* title;
    // Covers the recorder row and the presets row together, as they are shown and hidden as a
    // pair. In the table it is the opposite of desktopBindingShown: either the page records the
    // hotkey or the desktop binds it.
    bool recorderShown;
    bool desktopBindingShown;
    // Compared only when the desktop binding row is shown. An empty trigger must appear as "Not
    // bound by the desktop yet", which is why this is kept apart from the reported trigger.
    const char* shownTrigger;
    // Zero stands for two things: no copy buttons exist and the box around them is hidden.
    int copyButtons;
    bool modifiersEnabled;
    bool kdeCheckShown;
    // Applies to the automatic behaviour as well as to push to talk, since automatic has to tell a
    // tap from a hold. The row with tapsOnly set is the one that withholds both.
    bool holdOffered;
    bool cancelNoteShown;
};

// Other tests pick rows by position: 0 is X11, 1 the portal on KDE and 3 the compositor binding.
// Inserting or moving a row would silently change what they run against, so new cases belong at
// the end.
const RoadCase roadCases[] = {
    {"x11",
     HotkeyRoad::x11KeyGrab,
     {true, true, true},
     false,
     false,
     "",
     "X11 key grab",
     true,
     false,
     "",
     0,
     true,
     false,
     true,
     false},
    {"portalKde",
     HotkeyRoad::desktopShortcutPortal,
     {true, false, true},
     false,
     true,
     "Ctrl+Alt+D",
     "Desktop shortcut (portal)",
     false,
     true,
     "Ctrl+Alt+D",
     0,
     false,
     true,
     true,
     true},
    {"portalUnbound",
     HotkeyRoad::desktopShortcutPortal,
     {true, false, true},
     false,
     false,
     "",
     "Desktop shortcut (portal)",
     false,
     true,
     "Not bound by the desktop yet",
     0,
     false,
     false,
     true,
     true},
    {"compositorGnome",
     HotkeyRoad::compositorKeyBinding,
     {true, true, true},
     true,
     false,
     "",
     "Compositor key binding",
     true,
     false,
     "",
     6,
     true,
     false,
     false,
     false},
};

class ShortcutsRoadTest : public testing::Test {
protected:
    // Resets the same static flag as in the first fixture, since one of the tests here arms a
    // recording too.
    void TearDown() override { ShortcutCaptureState::setCapturing(false); }

    // Assembles the environment itself so that the stub can be passed as the road. The fields are
    // positional and must follow the order of the struct. Several of them are raw pointers into
    // the fixture, so the page must not outlive it.
    std::unique_ptr<ShortcutsSettingsView> makePage() {
        auto page = std::make_unique<ShortcutsSettingsView>(ShortcutsSettingsView::Environment{
            fixture.defaults,
            &fixture.modeManager,
            &fixture.modeShortcuts,
            &fixture.workflowShortcuts,
            &fixture.workspaceShortcuts,
            &fixture.historyShortcuts,
            &fixture.interfaceShortcuts,
            fixture.channel,
            fixture.monitors.operations(),
            &fixture.clock,
            road,
        });
        page->resize(640, page->sizeHint().height());
        return page;
    }

    // Copies the reported half of a row into the stub. The reason, the desktop name and
    // bindingSeen are not touched and keep their earlier values, so a test that depends on those
    // has to set them itself.
    void use(const RoadCase& row) {
        road->roadInUse = row.road;
        road->sourceCapabilities = row.capabilities;
        road->tapsOnly = row.tapsOnly;
        road->kde = row.kde;
        road->trigger = QString::fromUtf8(row.trigger);
        // Comes last so that the page, which reacts during the emit, reads a complete set of
        // values and not a mixture of two roads.
        Q_EMIT road->changed();
    }

    // Finds the entry by its stored raw value and not by its title or position, so rewording or
    // reordering the menu does not affect it. Unavailable behaviours are expected to stay in the
    // list as disabled items.
    static bool offered(const ShortcutsSettingsView& page, HotkeyInteractionBehavior behavior) {
        const auto* items = qobject_cast<QStandardItemModel*>(page.activationPicker().model());
        const int index = page.activationPicker().findData(toRawValue(behavior));
        // The order of the conditions matters: findData returns -1 for an unknown value, and
        // item(-1) would be null. A missing entry therefore counts as not offered and does not
        // crash.
        return items != nullptr && index >= 0 && items->item(index)->isEnabled();
    }

    const test::DesignSystemScope design;
    test::ShortcutsPageFixture fixture;
    // The pointer is const but the stub behind it is not, so tests can change its fields. It is
    // shared with the page through the environment, which keeps the stub alive for as long as
    // either holds it.
    const std::shared_ptr<RoadStub> road = std::make_shared<RoadStub>();
};

// Takes a single page through the four roads in turn. Each step therefore also checks that the
// previous road's rows are withdrawn, for instance that the recorder comes back when the
// compositor row follows the portal rows.
TEST_F(ShortcutsRoadTest, ThePageNamesEachRoadAndOffersOnlyWhatItCanHonour) {
    const auto page = makePage();
    page->show();
    for (const RoadCase& row : roadCases) {
        SCOPED_TRACE(row.name);
        use(row);
        HotkeyRoadSection* section = page->roadSection();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->roadTitle().text(), QString::fromUtf8(row.title));
        // Compares the label with the section's own guide, which ties the two together without
        // repeating the wording here. The next check is needed because two empty strings would be
        // equal.
        EXPECT_EQ(section->allows().text(), section->guide().allows);
        EXPECT_FALSE(section->allows().text().isEmpty());
        // isVisible() is true only when the ancestors are visible too, which is why the page is
        // shown before the loop.
        EXPECT_EQ(page->hotkeyRecorderRow().isVisible(), row.recorderShown);
        EXPECT_EQ(page->hotkeyPresetsRow().isVisible(), row.recorderShown);
        EXPECT_EQ(section->desktopBindingRow().isVisible(), row.desktopBindingShown);
        if (row.desktopBindingShown) {
            EXPECT_EQ(section->desktopTrigger().text(), QString::fromUtf8(row.shownTrigger));
            EXPECT_EQ(section->changeShortcutButton().text(), QStringLiteral("Change shortcut"));
        }
        EXPECT_EQ(section->bindingsBox().isVisible(), row.copyButtons > 0);
        EXPECT_EQ(section->copyButtons().size(), row.copyButtons);
        for (const QPushButton* button : section->modifierButtons()) {
            EXPECT_EQ(button->isEnabled(), row.modifiersEnabled) << button->text().toStdString();
        }
        // The explanation and the disabled buttons must appear together, so that a disabled button
        // does not stand there without a reason.
        EXPECT_EQ(section->modifierAloneRefusal().isVisible(), !row.modifiersEnabled);
        if (!row.modifiersEnabled) {
            EXPECT_EQ(section->modifierAloneRefusal().text(),
                      QStringLiteral("On this desktop a shortcut needs a key such as Ctrl+Alt+D "
                                     "or F9; a modifier on its own can't be used."));
        }
        EXPECT_EQ(section->kdeBox().isVisible(), row.kdeCheckShown);
        EXPECT_EQ(section->holdToTalkReason().isVisible(), !row.holdOffered);
        EXPECT_EQ(offered(*page, HotkeyInteractionBehavior::pushToTalk), row.holdOffered);
        EXPECT_EQ(offered(*page, HotkeyInteractionBehavior::automatic), row.holdOffered);
        // Toggle and double tap need nothing but taps, so they stay available on the four roads,
        // including the one that reports tapsOnly.
        EXPECT_TRUE(offered(*page, HotkeyInteractionBehavior::toggle));
        EXPECT_TRUE(offered(*page, HotkeyInteractionBehavior::doubleTap));
        EXPECT_EQ(section->cancelNote().isVisible(), row.cancelNoteShown);
        if (row.cancelNoteShown) {
            EXPECT_EQ(section->cancelNote().text(), HotkeyRoadGuide::portalCancelNote);
        }
        // The number of visible rows differs between roads, so the size hint is taken again before
        // each picture.
        page->resize(640, page->sizeHint().height());
        dantrel::test::saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_road_") +
                                                 QString::fromUtf8(row.name));
    }
}

// Checks the explanatory notes: why this road was chosen, where the desktop binds the key, and
// whether the hotkey reaches the program at all. These depend on the reason and desktop fields
// that the road table leaves out.
TEST_F(ShortcutsRoadTest, ThePageSaysWhyTheHotkeyComesThisWayAndWhereTheDesktopBindsIt) {
    using Reason = HotkeyRoadStatus::Reason;
    const struct {
        const char* name;
        HotkeyRoad road;
        Reason reason;
        const char* desktop;
        QString reasonNote;
        QString desktopNote;
        // Nothing is known to run the command: the page says the hotkey
        // does not reach Dantrel.
        bool unboundShown;
        // Has a default so that rows can leave it out; the GNOME row that sets it differs from the
        // one above it in this field and in the expected note. Once the command has been seen, the
        // warning goes although the desktop is the same.
        bool commandSeen = false;
    } cases[] = {
        {"noSessionBus",
         HotkeyRoad::compositorKeyBinding,
         Reason::noSessionBus,
         "sway",
         HotkeyRoadGuide::noSessionBusNote,
         {},
         false},
        {"declinedOnKde", HotkeyRoad::compositorKeyBinding, Reason::portalDeclined, "KDE",
         HotkeyRoadGuide::portalDeclinedNote, HotkeyRoadGuide::kdeCompositorNote, true},
        {"compositorGnome",
         HotkeyRoad::compositorKeyBinding,
         Reason::none,
         "ubuntu:GNOME",
         {},
         HotkeyRoadGuide::gnomeCompositorNote,
         true},
        {"compositorGnomeCommandRan",
         HotkeyRoad::compositorKeyBinding,
         Reason::none,
         "ubuntu:GNOME",
         {},
         HotkeyRoadGuide::gnomeCompositorNote,
         false,
         true},
        {"portalKde",
         HotkeyRoad::desktopShortcutPortal,
         Reason::none,
         "KDE",
         {},
         HotkeyRoadGuide::kdePortalNote,
         false},
        {"portalGnome",
         HotkeyRoad::desktopShortcutPortal,
         Reason::none,
         "GNOME",
         {},
         HotkeyRoadGuide::gnomePortalNote,
         false},
        {"portalHyprland",
         HotkeyRoad::desktopShortcutPortal,
         Reason::none,
         "Hyprland",
         {},
         HotkeyRoadGuide::hyprlandPortalNoteFor(
             AppStoreHotkeyCoordinator::recordingShortcutIdOf(QStringLiteral("ALT+space"))),
         false},
        {"x11", HotkeyRoad::x11KeyGrab, Reason::none, "KDE", {}, {}, false},
    };
    const auto page = makePage();
    page->show();
    // Taken once as a reference, so the section has to update in place. If a change of road
    // replaced the widget, this reference would dangle.
    HotkeyRoadSection& section = *page->roadSection();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        road->roadInUse = row.road;
        road->roadReason = row.reason;
        // The value may be a list separated by colons, as in "ubuntu:GNOME", so the page has to
        // recognise the desktop inside it and not just compare the full string.
        road->desktop = QString::fromUtf8(row.desktop);
        road->bindingSeen = row.commandSeen;
        Q_EMIT road->changed();
        EXPECT_EQ(section.unboundNote().isVisible(), row.unboundShown);
        // Checked in every pass because this text stays set while the label is hidden. The reason
        // and desktop notes behave differently: their text must be empty when they are not shown.
        EXPECT_EQ(section.unboundNote().text(), HotkeyRoadGuide::unboundNote);
        EXPECT_EQ(section.reasonNote().isVisible(), !row.reasonNote.isEmpty());
        EXPECT_EQ(section.reasonNote().text(), row.reasonNote);
        EXPECT_EQ(section.desktopNote().isVisible(), !row.desktopNote.isEmpty());
        EXPECT_EQ(section.desktopNote().text(), row.desktopNote);
        // The user's words: how the hotkey reaches Dantrel, never a road.
        bool titled = false;
        // Goes through the texts of the section and rejects the word "road" in any case of
        // letters. It is a substring match, so a word such as "broad" in a new text would fail as
        // well.
        for (const dantrel::test::WidgetText& shown : dantrel::test::widgetTexts(section)) {
            titled = titled || shown.text == HotkeyRoadSection::sectionTitle;
            EXPECT_FALSE(shown.text.contains(QStringLiteral("road"), Qt::CaseInsensitive))
                << shown.source.toStdString() << ": " << shown.text.toStdString();
        }
        // Proves that the loop met at least the section's title. Without it, a search that
        // returned no texts would satisfy the check inside the loop.
        EXPECT_TRUE(titled);
    }
}

// Switching to the portal road takes away the recorder row, so a running capture has to end with
// it. From then on changes go through a request to the desktop.
TEST_F(ShortcutsRoadTest, ThePortalRoadEndsARecordingOfTheHotkeyAndAsksTheDesktopToChangeIt) {
    const auto page = makePage();
    page->toggleGlobalCapture();
    ASSERT_TRUE(page->isRecordingGlobalHotkey());
    use(roadCases[1]);
    EXPECT_FALSE(page->isRecordingGlobalHotkey());
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());

    HotkeyRoadSection& section = *page->roadSection();
    section.changeShortcutButton().click();
    EXPECT_EQ(road->changeRequests, 1);
    // An accepted request shows no message; text appears only after a refusal. The counter
    // confirms that a second click asks again and does not reuse the first answer.
    EXPECT_TRUE(section.changeShortcutResult().text().isEmpty());
    road->desktopAcceptsChange = false;
    section.changeShortcutButton().click();
    EXPECT_EQ(road->changeRequests, 2);
    EXPECT_EQ(section.changeShortcutResult().text(), HotkeyRoadSection::changeRefusedText);
}

TEST_F(ShortcutsRoadTest, EachCompositorLineIsCopiedToTheClipboardAndFollowsTheStoredHotkey) {
    // The stub writes to the program's own clipboard, so the test is limited to a private display
    // where it cannot overwrite what the user has copied. Elsewhere it returns at once and counts
    // as passed.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }

    const auto page = makePage();
    page->show();
    use(roadCases[3]);
    HotkeyRoadSection& section = *page->roadSection();
    ASSERT_EQ(section.copyButtons().size(), 6);
    // In the order of the copy buttons: a press and release pair in bindsym form, the same pair in
    // bind form, then two entries that copy the bare tap command. The stored Alt+Space becomes
    // Mod1+space in the first form and ALT, space in the second.
    const QStringList expected{
        QStringLiteral("bindsym --no-repeat Mod1+space exec dantrel --hotkey press"),
        QStringLiteral("bindsym --release Mod1+space exec dantrel --hotkey release"),
        QStringLiteral("bind = ALT, space, exec, dantrel --hotkey press"),
        QStringLiteral("bindr = ALT, space, exec, dantrel --hotkey release"),
        QStringLiteral("dantrel --hotkey tap"),
        QStringLiteral("dantrel --hotkey tap"),
    };
    for (int index = 0; index < expected.size(); ++index) {
        // Asks for the list again in each pass and does not keep it, so the test makes no
        // assumption that the buttons survive a refresh.
        section.copyButtons().at(index)->click();
        EXPECT_EQ(road->clipboard.string(), expected.at(index));
        EXPECT_EQ(section.copyResult().text(), HotkeyRoadSection::copiedText);
        EXPECT_TRUE(section.copyResult().isVisible());
    }

    // Stores a new hotkey without the road reporting a change, so the lines must follow the stored
    // value too. Ctrl+Alt+R has to come out as Ctrl+Mod1+r, with the key in lower case.
    page->findChild<QPushButton*>(QStringLiteral("presetControlOptionR"))->click();
    ASSERT_EQ(section.copyButtons().size(), 6);
    section.copyButtons().first()->click();
    EXPECT_EQ(road->clipboard.string(),
              QStringLiteral("bindsym --no-repeat Ctrl+Mod1+r exec dantrel --hotkey press"));
}

TEST_F(ShortcutsRoadTest, AModifierAloneIsStoredWhereTheRoadSeesIt) {
    const auto page = makePage();
    use(roadCases[0]);
    HotkeyRoadSection& section = *page->roadSection();
    ASSERT_EQ(section.modifierButtons().size(), 2);
    EXPECT_EQ(section.modifierButtons().first()->text(), QStringLiteral("Right Alt"));
    // Stores the chord directly, with no recording and no key event. The result is code 61 with
    // the plain option mask, 0x80000, the same pair that a captured right option key gives in the
    // first fixture.
    section.modifierButtons().first()->click();
    EXPECT_EQ(fixture.defaults->integer(Keys::hotkeyKeyCode), 61);
    EXPECT_EQ(fixture.defaults->integer(Keys::hotkeyModifiers), static_cast<qint64>(option));
}

// Takes the arrival check through its three outcomes: the modifier arrives, the time runs out, or
// watching is refused. After each of them the button must be usable again or the monitors gone, so
// that another check can start.
TEST_F(ShortcutsRoadTest, PressItNowSaysWhetherAModifierArrivedAtTheX11Source) {
    const auto page = makePage();
    page->show();
    use(roadCases[1]);
    HotkeyRoadSection& section = *page->roadSection();
    // Carries a bit beyond the option mask, so the check has to test for the modifier within the
    // flags and cannot compare them with the bare mask.
    const quint64 rightOptionDown = option | 0x40;

    section.pressItNowButton().click();
    EXPECT_EQ(section.pressItNowResult().text(), ModifierArrivalCheck::waitingText);
    // Disabled while waiting, so a second check cannot start on top of the first.
    EXPECT_FALSE(section.pressItNowButton().isEnabled());
    // A plain key and a release are not a modifier going down.
    fixture.monitors.global(Mask::flagsChanged, {61, 0, false});
    EXPECT_EQ(section.pressItNowResult().text(), ModifierArrivalCheck::waitingText);
    fixture.monitors.global(Mask::flagsChanged, {61, rightOptionDown, false});
    EXPECT_EQ(section.pressItNowResult().text(), ModifierArrivalCheck::arrivedText);
    EXPECT_TRUE(section.pressItNowButton().isEnabled());
    // The check installs its own monitors and must remove them as soon as it has an answer, here
    // without waiting for the time limit.
    EXPECT_TRUE(fixture.monitors.installed.empty());
    dantrel::test::saveScreenshot(*page, QStringLiteral("ShortcutsSettingsView_road_pressItNow"));

    section.pressItNowButton().click();
    // Together with the next step this brackets the limit: still waiting at 4.9 seconds, given up
    // by 5.1. The clock is moved by hand, so the test takes no real time.
    fixture.clock.advance(4900ms);
    EXPECT_EQ(section.pressItNowResult().text(), ModifierArrivalCheck::waitingText);
    fixture.clock.advance(200ms);
    EXPECT_EQ(section.pressItNowResult().text(), ModifierArrivalCheck::didNotArriveText);
    EXPECT_TRUE(fixture.monitors.installed.empty());

    // With the global monitor refused, the check reports at once and does not run into the time
    // limit, and the button stays enabled for another try.
    fixture.monitors.refuseGlobal = true;
    section.pressItNowButton().click();
    EXPECT_EQ(section.pressItNowResult().text(), ModifierArrivalCheck::cannotWatchText);
    EXPECT_TRUE(section.pressItNowButton().isEnabled());
    // The road hears what the checks saw; one that could not watch saw
    // nothing of the desktop.
    EXPECT_EQ(road->checks, (QList<bool>{true, false}));
}

} // namespace shortcutsRoadTests
} // namespace velmora
