/*
 * Sends real key presses to the history view and its edit sheet and checks which of them act on
 * the selected record and which belong to a text field. Keys go to whatever window is active, so
 * each test activates the window and sets the focus before pressing. Key handling is asynchronous:
 * an expected effect is waited for, and its absence is checked only after a later key has visibly
 * taken effect.
 */
#include "HistoryViewTestSupport.h"
#include "Velmora/Views/Transcripts/HistoryEditSheet.h"
#include "Velmora/Views/Transcripts/HistoryRecordList.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/TranscriptDetailView.h"
#include "VelmoraTests/Services/PrivateDisplayRerun.h"
#include "VelmoraTests/Views/XdotoolKeys.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// Real key presses on a display of the test's own, with a window manager.
class HistoryViewKeyboardTest : public test::HistoryViewFixture {
protected:
    // The window manager grants activation later, if at all, so this waits for it; keys pressed
    // earlier could go to another window.
    bool activate(QWidget& window) {
        window.activateWindow();
        return runEventLoopUntil([&] { return window.isActiveWindow(); });
    }
    // Looks only through the widgets the list reports as visible and returns null if none has
    // exactly this text. The list itself must be on screen.
    HistoryRow* row(const QString& text) const {
        for (QWidget* widget : visible<HistoryRecordList>("historyRecordList")->visibleWidgets()) {
            auto* candidate = qobject_cast<HistoryRow*>(widget);
            if (candidate && candidate->inputs().record.text == text) {
                return candidate;
            }
        }
        return nullptr;
    }
    QLineEdit* searchField() const { return visible<QLineEdit>("historySearchField"); }
    // Ctrl+F, then waits for the search field to take the focus: every key
    // pressed before it has been handled by then.
    bool focusSearchByKeyboard() const {
        return test::pressKeys({"ctrl+f"}) &&
               runEventLoopUntil([this] { return searchField()->hasFocus(); });
    }
};

TEST_F(HistoryViewKeyboardTest, LibraryChordsActOnTheSelectionAndYieldToTextFields) {
    // Where this is false, the body is not run in this process.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    openLibrary();
    const TranscriptionRecord first = add("First note", now.addSecs(-60));
    add("Second note", now.addSecs(-120));
    showView();
    ASSERT_TRUE(activate(*view));
    // Puts the focus on the view itself, so that no text field takes the chords.
    view->setFocus();

    // Nothing selected: Ctrl+C and Delete do nothing.
    ASSERT_TRUE(test::pressKeys({"ctrl+c", "Delete"}));
    // That nothing happened cannot be waited for, so this later key marks the point at which the
    // earlier two have been handled.
    ASSERT_TRUE(focusSearchByKeyboard());
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(visible<QMessageBox>("deleteTranscriptionConfirmation"), nullptr);

    // Select the first record (its panel opens; close it again).
    row("First note")->contextMenu()->actions()[2]->trigger();
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return visible<TranscriptDetailView>("transcriptDetailSheet") != nullptr; }));
    visible<TranscriptDetailView>("transcriptDetailSheet")
        ->findChild<QWidget*>("transcriptDetailCloseButton")
        ->setFocus();
    qobject_cast<QAbstractButton*>(visible<TranscriptDetailView>("transcriptDetailSheet")
                                       ->findChild<QWidget*>("transcriptDetailCloseButton"))
        ->click();
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return visible<TranscriptDetailView>("transcriptDetailSheet") == nullptr; }));
    ASSERT_TRUE(activate(*view));
    view->setFocus();
    // Closing the panel keeps the selection, which the chords below depend on.
    EXPECT_EQ(view->selectedRecordID(), first.id);

    // Inside the search field Ctrl+C and Delete are the field's.
    ASSERT_TRUE(focusSearchByKeyboard());
    // Escape comes last and takes the focus out of the field, so losing the focus shows that the
    // two keys before it were handled.
    ASSERT_TRUE(test::pressKeys({"ctrl+c", "Delete", "Escape"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !searchField()->hasFocus(); }));
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(visible<QMessageBox>("deleteTranscriptionConfirmation"), nullptr);

    view->setFocus();
    ASSERT_TRUE(test::pressKeys({"ctrl+c"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !copied.isEmpty(); }));
    EXPECT_EQ(copied, QStringList{"First note"});
    ASSERT_TRUE(test::pressKeys({"Delete"}));
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return visible<QMessageBox>("deleteTranscriptionConfirmation") != nullptr; }));
    // Delete only asks: the record is still pending here, and cancelling has to leave it in the
    // library.
    EXPECT_EQ(view->recordToDeleteID(), first.id);
    visible<QMessageBox>("deleteTranscriptionConfirmation")
        ->findChild<QPushButton*>("deleteCancelButton")
        ->click();
    EXPECT_TRUE(manager->record(first.id).has_value());

    // A configured chord replaces the built-in one of its action only.
    ASSERT_TRUE(activate(*view));
    view->setFocus();
    // The combination pressed below as Ctrl+Shift+K; Delete is another action and is not changed
    // by it.
    historyShortcuts.setShortcut(ModeShortcut{40, 0x40000 | 0x20000, QStringLiteral("K")},
                                 HistoryShortcutAction::copySelected);
    ASSERT_TRUE(test::pressKeys({"ctrl+c", "ctrl+shift+k"}));
    // One copy was made before, so only one of the two chords may add to it. A Ctrl+C that still
    // worked would give three entries, and the search chord below leaves time for a late one to
    // show.
    ASSERT_TRUE(runEventLoopUntil([&] { return copied.size() == 2; }));
    ASSERT_TRUE(focusSearchByKeyboard());
    EXPECT_EQ(copied, (QStringList{"First note", "First note"}));
}

TEST_F(HistoryViewKeyboardTest, TheSaveChordOfTheEditSheetSavesNonBlankText) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    openLibrary();
    const TranscriptionRecord record = add("Draft words", now.addSecs(-60));
    showView();
    ASSERT_TRUE(activate(*view));
    row("Draft words")->contextMenu()->actions()[5]->trigger();
    HistoryEditSheet* sheet = nullptr;
    // Waits until the sheet is active as well as visible, since the save chord goes to the active
    // window.
    ASSERT_TRUE(runEventLoopUntil([&] {
        sheet = visible<HistoryEditSheet>("historyEditSheet");
        return sheet != nullptr && sheet->isActiveWindow();
    }));
    auto* editor = sheet->findChild<QPlainTextEdit*>("historyEditText");
    editor->setFocus();
    editor->setPlainText("Final words");
    ASSERT_TRUE(test::pressKeys({"ctrl+Return"}));
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return visible<HistoryEditSheet>("historyEditSheet") == nullptr; }));
    // The sheet has closed by now, and the new text is stored under the same record id.
    EXPECT_EQ(manager->record(record.id)->text, "Final words");
}

} // namespace
} // namespace velmora
