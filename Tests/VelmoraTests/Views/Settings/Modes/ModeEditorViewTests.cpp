/*
 * Drives the mode editor page with mouse and key events and checks the result both in the widgets
 * and in the settings file. An edit travels from the detail editor to the save scheduler, and
 * reaches the manager, the file and the sidebar row only after the clock has been advanced.
 * Adding, deleting and reordering are stored at once, so those tests read the file without moving
 * the clock. Where a test depends on replaced widgets really being gone, it sends the deferred
 * delete events itself, because no event loop runs between its steps.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Modes/ModeDetailEditor.h"
#include "Velmora/Views/Settings/Modes/ModeDetailReadOnly.h"
#include "Velmora/Views/Settings/Modes/ModeEditorView.h"
#include "Velmora/Views/Settings/Modes/ModeRow.h"
#include "Velmora/Views/Settings/Modes/ModeSidebarList.h"
#include "Velmora/Views/Settings/SettingsSectionCatalog.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Copies Voice, so that the fields not set here have valid values. The new id keeps the copy apart
// from Voice and from other custom modes, even those with the same name, and clearing isBuiltIn is
// what makes the page treat it as editable.
TranscriptionMode customMode(const QString& name) {
    TranscriptionMode mode = BuiltInModes::voice();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.icon = QStringLiteral("star");
    mode.isBuiltIn = false;
    return mode;
}

QStringList namesOf(const QList<TranscriptionMode>& modes) {
    QStringList names;
    for (const TranscriptionMode& mode : modes) {
        names.append(mode.name);
    }
    return names;
}

// A real mode manager over a temporary settings file, its save scheduler on
// a manual clock, and the page shown on the test display.
class ModeEditorViewTests : public testing::Test {
protected:
    std::unique_ptr<ModeEditorView> makeView() {
        auto view = std::make_unique<ModeEditorView>(manager, scheduler,
                                                     AppDistributionChannel::direct, clock);
        view->resize(900, 640);
        view->show();
        // Rows need their final geometry before a test can click on them.
        QCoreApplication::processEvents();
        return view;
    }

    // The modes as a manager opened afresh on the same file finds them.
    QList<TranscriptionMode> storedModes() const {
        // The second manager has its own store and so sees only what was written to the file, not
        // what the fixture's manager holds in memory.
        const ModeManager reopened(std::make_shared<UserDefaultsStore>(path),
                                   AppDistributionChannel::direct);
        return reopened.modes();
    }

    QStringList storedCustomNames() const {
        QList<TranscriptionMode> modes = storedModes();
        // The reopened manager lists the built-in modes too; they are dropped, and the rest keep
        // their stored order.
        modes.removeIf([](const TranscriptionMode& mode) { return mode.isBuiltIn; });
        return namesOf(modes);
    }

    static QStringList headers(const ModeEditorView& view) {
        QStringList titles;
        const ModeSidebarList& list = view.modeList();
        for (int row = 0; row < list.count(); ++row) {
            // An item without a mode id is a section header.
            if (!ModeSidebarList::modeId(*list.item(row))) {
                titles.append(list.item(row)->text());
            }
        }
        return titles;
    }

    // Gives the row's rectangle in viewport coordinates, after pending layout work has run. An
    // unknown id fails the test and gives an empty rectangle, so the caller does not dereference
    // null.
    static QRect rowRect(const ModeEditorView& view, const QUuid& id) {
        QCoreApplication::processEvents();
        const ModeSidebarList& list = view.modeList();
        QListWidgetItem* item = list.itemForMode(id);
        EXPECT_NE(item, nullptr);
        return item != nullptr ? list.visualItemRect(item) : QRect();
    }

    static void clickRow(const ModeEditorView& view, const QUuid& id) {
        // An item view takes its mouse events on the viewport, not on the list itself. The row has
        // to be scrolled into view first, or its centre lies outside.
        QTest::mouseClick(view.modeList().viewport(), Qt::LeftButton, {},
                          rowRect(view, id).center());
    }

    static ModeRow* row(const ModeEditorView& view, const QUuid& id) {
        const ModeSidebarList& list = view.modeList();
        return qobject_cast<ModeRow*>(list.itemWidget(list.itemForMode(id)));
    }

    // Null when the detail area shows the read-only page or the empty state, which is how the
    // tests tell an editor from those.
    static ModeDetailEditor* editor(const ModeEditorView& view) {
        return qobject_cast<ModeDetailEditor*>(view.detail());
    }

    // The keys go in at the cursor, and the tests count on that being the end of the existing
    // name: typing "ed" into "Draft" gives "Drafted".
    static void typeName(ModeDetailEditor& editor, const QString& text) {
        QTest::keyClicks(&editor.field(ModeDetailEditor::Field::name), text);
    }

    // Compares the complete button text and gives null if no button has it.
    static QPushButton* alertButton(const QMessageBox& alert, const QString& text) {
        for (QAbstractButton* button : alert.buttons()) {
            if (button->text() == text) {
                return qobject_cast<QPushButton*>(button);
            }
        }
        return nullptr;
    }

    // Reads the message as the user sees it. The informative text is interpreted as HTML, so a
    // mode name put in without escaping would lose its tags here and the comparison would fail.
    static QString alertMessage(const QMessageBox& alert) {
        QTextDocument shown;
        shown.setHtml(alert.informativeText());
        return shown.toPlainText();
    }

    // The order of these members matters. The path needs the folder, the manager needs the path,
    // and the scheduler needs the manager and the clock; destruction runs the other way, so the
    // scheduler goes before what it uses.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("com.dantrel.direct.json"));
    ModeManager manager{std::make_shared<UserDefaultsStore>(path), AppDistributionChannel::direct};
    dantrel::test::ManualClock clock;
    ModeSaveScheduler scheduler{manager, clock};
    const test::DesignSystemScope design;
};

TEST_F(ModeEditorViewTests, OpensOnTheEmptyStateWithTheBuiltInModesOnly) {
    const auto view = makeView();
    EXPECT_EQ(headers(*view), QStringList{QStringLiteral("Built-in")});
    // The extra row is the "Built-in" header. The "Custom" header does not appear until there is a
    // custom mode.
    EXPECT_EQ(view->modeList().count(), 1 + BuiltInModes::allBuiltIn().size());
    EXPECT_EQ(view->selectedModeId(), std::nullopt);
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->objectName(), QStringLiteral("modeEmptyState"));
    EXPECT_EQ(view->detail()->findChild<VLLabel*>(QStringLiteral("modeEmptyStateText"))->text(),
              QStringLiteral("Select a mode to view or edit"));
    EXPECT_EQ(view->detail()->findChild<QPushButton*>(QStringLiteral("modeCreateButton"))->text(),
              QStringLiteral("Create Custom Mode"));
    EXPECT_TRUE(view->addButton().isVisible());
    EXPECT_FALSE(view->deleteButton().isVisible());

    QWidget* sidebar = view->splitter().widget(0);
    EXPECT_EQ(sidebar->minimumWidth(), ModeEditorView::sidebarMinimumWidth);
    EXPECT_EQ(sidebar->maximumWidth(), ModeEditorView::sidebarMaximumWidth);
    // The starting width is the ideal one, which lies between the two limits checked above.
    EXPECT_EQ(view->splitter().sizes().constFirst(), ModeEditorView::sidebarIdealWidth);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("ModeEditorEmptyState")));
}

TEST_F(ModeEditorViewTests, AddingAppendsStoresAndSelectsANewModeEachTime) {
    const auto view = makeView();
    view->detail()->findChild<QPushButton*>(QStringLiteral("modeCreateButton"))->click();
    // Carries out any deletion the first click left for later, since that click replaced the page
    // its own button sat on. The second add then runs without the old page.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view->addButton().click();

    const QList<TranscriptionMode> customs = view->customModes();
    ASSERT_EQ(customs.size(), 2);
    // Both modes are called "New Mode", so the id is all that tells them apart.
    EXPECT_NE(customs.at(0).id, customs.at(1).id);
    EXPECT_EQ(view->selectedModeId(), customs.at(1).id);
    EXPECT_EQ(headers(*view), (QStringList{QStringLiteral("Built-in"), QStringLiteral("Custom")}));
    // The id is random and is taken from the result; all other fields are spelled out, so a
    // changed default shows up here. Auto-paste is the only switch that starts on.
    const TranscriptionMode expected{
        .id = customs.at(1).id,
        .name = QStringLiteral("New Mode"),
        .icon = QStringLiteral("sparkles"),
        .isBuiltIn = false,
        .aiEnabled = false,
        .aiPrompt = QString(),
        .aiProvider = std::nullopt,
        .aiModel = std::nullopt,
        .useSelectedTextContext = false,
        .useApplicationContext = false,
        .useClipboardContext = false,
        .autoPaste = true,
        .language = QStringLiteral("auto"),
        .promptHints = std::nullopt,
        .examples = {},
        .outputLanguage = std::nullopt,
    };
    EXPECT_EQ(customs.at(1), expected);
    ASSERT_NE(editor(*view), nullptr);
    EXPECT_EQ(editor(*view)->draft(), expected);
    EXPECT_TRUE(view->deleteButton().isVisible());
    // The clock has not moved, so both modes were stored without waiting for the scheduler.
    EXPECT_EQ(storedCustomNames(),
              (QStringList{QStringLiteral("New Mode"), QStringLiteral("New Mode")}));
    EXPECT_EQ(manager.activeModeId(), BuiltInModes::voice().id) << "adding activates nothing";
}

TEST_F(ModeEditorViewTests, TheDetailFollowsTheSelection) {
    const TranscriptionMode first = customMode(QStringLiteral("First"));
    const TranscriptionMode second = customMode(QStringLiteral("Second"));
    manager.addMode(first);
    manager.addMode(second);
    const auto view = makeView();

    clickRow(*view, BuiltInModes::agent().id);
    auto* readOnly = qobject_cast<ModeDetailReadOnly*>(view->detail());
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(readOnly->mode(), BuiltInModes::agent());
    EXPECT_FALSE(view->deleteButton().isVisible());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("ModeEditorAgent")));
    clickRow(*view, BuiltInModes::voice().id);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("ModeEditorVoice")));

    clickRow(*view, first.id);
    ASSERT_NE(editor(*view), nullptr);
    EXPECT_TRUE(view->deleteButton().isVisible());
    typeName(*editor(*view), QStringLiteral(" A"));
    // The clock has stood still since the typing, so the first edit is still pending when its
    // editor is replaced.
    clickRow(*view, second.id);
    ASSERT_NE(editor(*view), nullptr);
    EXPECT_EQ(editor(*view)->draft(), second) << "a fresh editor for the newly selected mode";
    typeName(*editor(*view), QStringLiteral(" B"));
    // One step lands both edits. They belong to different modes, so the later one must not replace
    // the earlier one in the scheduler.
    clock.advance(400ms);
    EXPECT_EQ(storedCustomNames(),
              (QStringList{QStringLiteral("First A"), QStringLiteral("Second B")}))
        << "the first edit is saved although its editor has gone";

    // Clicking a section header changes nothing.
    QTest::mouseClick(view->modeList().viewport(), Qt::LeftButton, {},
                      view->modeList().visualItemRect(view->modeList().item(0)).center());
    EXPECT_EQ(view->selectedModeId(), second.id);
}

TEST_F(ModeEditorViewTests, ALandedSaveUpdatesItsRowInPlaceAndKeepsTheEditor) {
    const TranscriptionMode mode = customMode(QStringLiteral("Draft"));
    manager.addMode(mode);
    const auto view = makeView();
    clickRow(*view, mode.id);
    ModeDetailEditor* shown = editor(*view);
    ModeRow* shownRow = row(*view, mode.id);
    QLineEdit& name = shown->field(ModeDetailEditor::Field::name);
    typeName(*shown, QStringLiteral("ed"));
    // The row shows the stored name, not the draft, until the save lands.
    EXPECT_EQ(shownRow->nameLabel().text(), QStringLiteral("Draft"));
    clock.advance(400ms);
    // If the save had replaced the row or the editor, the old widget would be deleted here, before
    // the pointers are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row(*view, mode.id), shownRow);
    EXPECT_EQ(shownRow->nameLabel().text(), QStringLiteral("Drafted"));
    EXPECT_EQ(editor(*view), shown);
    // The same field object must survive, because a rebuilt editor would lose the cursor and the
    // focus while the user is typing.
    EXPECT_EQ(&shown->field(ModeDetailEditor::Field::name), &name);
    EXPECT_EQ(view->selectedModeId(), mode.id);
    EXPECT_TRUE(view->modeList().itemForMode(mode.id)->isSelected());
}

TEST_F(ModeEditorViewTests, DeletingAsksFirstAndCancelKeepsEverything) {
    const TranscriptionMode kept = customMode(QStringLiteral("Kept"));
    const TranscriptionMode other = customMode(QStringLiteral("Other"));
    manager.addMode(kept);
    manager.addMode(other);
    // The mode to be deleted is the active one and also has an app rule, so the checks at the end
    // can show what deletion does to each.
    manager.setActiveMode(other);
    manager.setMode(other, QStringLiteral("org.example.Editor"));
    const auto view = makeView();
    clickRow(*view, kept.id);

    // The click returns while the question is still open, so the test can look at the alert and
    // press its buttons.
    view->deleteButton().click();
    QMessageBox* alert = view->deleteConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Delete Mode"));
    EXPECT_EQ(
        alertMessage(*alert),
        QStringLiteral("Are you sure you want to delete \"Kept\"? This action cannot be undone."));
    EXPECT_EQ(view->modeToDelete(), kept);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*alert, QStringLiteral("ModeEditorDeleteAlert")));
    alertButton(*alert, QStringLiteral("Cancel"))->click();
    // Cancelling clears the mode held for deletion, so a later question starts afresh.
    EXPECT_EQ(view->modeToDelete(), std::nullopt);
    EXPECT_EQ(view->customModes().size(), 2);

    // The other row's menu asks about that mode; the selection stays.
    Q_EMIT view->modeList().customContextMenuRequested(rowRect(*view, other.id).center());
    ASSERT_NE(view->contextMenu(), nullptr);
    QAction* remove = view->contextMenu()->actions().constFirst();
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    // Choosing the item: it acts, and the menu closes.
    remove->trigger();
    view->contextMenu()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The alert is fetched again because the earlier pointer belongs to the question that was
    // cancelled.
    alert = view->deleteConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(
        alertMessage(*alert),
        QStringLiteral("Are you sure you want to delete \"Other\"? This action cannot be undone."));
    alertButton(*alert, QStringLiteral("Delete"))->click();
    EXPECT_EQ(namesOf(view->customModes()), QStringList{QStringLiteral("Kept")});
    // The deleted mode was not the selected one, so the selection and its editor stay.
    EXPECT_EQ(view->selectedModeId(), kept.id);
    EXPECT_NE(editor(*view), nullptr);
    EXPECT_EQ(manager.activeModeId(), BuiltInModes::voice().id) << "the active mode fell back";
    EXPECT_EQ(manager.appModeMap().value(QStringLiteral("org.example.Editor")), other.id)
        << "rules naming it stay";

    // Built-in rows have no menu.
    Q_EMIT view->modeList().customContextMenuRequested(
        rowRect(*view, BuiltInModes::voice().id).center());
    // Null also shows that the menu closed earlier is no longer handed out.
    EXPECT_EQ(view->contextMenu(), nullptr);
}

TEST_F(ModeEditorViewTests, DeletingTheSelectedModeWhileItsEditIsPendingLeavesItDeleted) {
    // The name contains tags, an ampersand and an argument mark, so it would come out changed if
    // it were put into the message unescaped or used as a format.
    TranscriptionMode mode = customMode(QStringLiteral("<b>Bold</b> & %1"));
    manager.addMode(mode);
    const auto view = makeView();
    clickRow(*view, mode.id);
    typeName(*editor(*view), QStringLiteral("!"));
    view->deleteButton().click();
    QMessageBox* alert = view->deleteConfirmation();
    ASSERT_NE(alert, nullptr);
    // The typed "!" is missing from the question, because that edit has not been saved and the
    // message uses the stored name.
    EXPECT_EQ(alertMessage(*alert),
              QStringLiteral("Are you sure you want to delete \"<b>Bold</b> & "
                             "%1\"? This action cannot be undone."))
        << "the name is shown as written";
    alertButton(*alert, QStringLiteral("Delete"))->click();
    EXPECT_EQ(view->selectedModeId(), std::nullopt);
    EXPECT_EQ(view->detail()->objectName(), QStringLiteral("modeEmptyState"));
    EXPECT_FALSE(view->deleteButton().isVisible());
    EXPECT_EQ(headers(*view), QStringList{QStringLiteral("Built-in")});
    // One second is well past the 400 ms the other tests wait, so a save still pending would have
    // landed by now. It must not bring the deleted mode back.
    clock.advance(1s);
    EXPECT_TRUE(view->customModes().isEmpty());
    EXPECT_TRUE(storedCustomNames().isEmpty());
}

TEST_F(ModeEditorViewTests, AModeDeletedElsewhereEmptiesTheDetailAndItsLateSaveDoesNothing) {
    const TranscriptionMode mode = customMode(QStringLiteral("Elsewhere"));
    manager.addMode(mode);
    const auto view = makeView();
    clickRow(*view, mode.id);
    typeName(*editor(*view), QStringLiteral("!"));
    // The page is not involved in this deletion. It has to react to the manager's change at once,
    // as no events are processed before the checks.
    manager.deleteMode(mode);
    EXPECT_EQ(view->detail()->objectName(), QStringLiteral("modeEmptyState"));
    EXPECT_FALSE(view->deleteButton().isVisible());
    clock.advance(1s);
    EXPECT_TRUE(storedCustomNames().isEmpty());
}

TEST_F(ModeEditorViewTests, AnEditIsSavedAfterThePageCloses) {
    const TranscriptionMode mode = customMode(QStringLiteral("Closing"));
    manager.addMode(mode);
    auto view = makeView();
    clickRow(*view, mode.id);
    typeName(*editor(*view), QStringLiteral(" soon"));
    // The scheduler belongs to the fixture and outlives the page, so the pending edit does not go
    // with the editor.
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.advance(400ms);
    EXPECT_EQ(storedCustomNames(), QStringList{QStringLiteral("Closing soon")});
}

TEST_F(ModeEditorViewTests, DraggingTheLastCustomModeToTheTopStoresTheNewOrder) {
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        manager.addMode(customMode(QString::fromLatin1(name)));
    }
    const auto view = makeView();
    const QUuid gamma = view->customModes().at(2).id;
    const QUuid alpha = view->customModes().at(0).id;
    QWidget* viewport = view->modeList().viewport();

    const QPoint start = rowRect(*view, gamma).center();
    // Two pixels below the top edge of Alpha lies in the upper part of its row, so the drop goes
    // before Alpha and not after it.
    const QPoint target = rowRect(*view, alpha).topLeft() + QPoint(20, 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The pointer first moves 10 pixels, Qt's default drag distance, and then jumps to the target.
    QTest::mouseMove(viewport, start - QPoint(0, 10));
    QTest::mouseMove(viewport, target);
    // This has to be checked before the button is released, as the release ends the drag.
    EXPECT_TRUE(view->modeList().isDragging());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, target);
    QCoreApplication::processEvents();

    EXPECT_EQ(
        namesOf(view->customModes()),
        (QStringList{QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // Reordering custom modes must leave the built-in ones in front, in their own order.
    EXPECT_EQ(manager.modes().mid(0, BuiltInModes::allBuiltIn().size()),
              BuiltInModes::allBuiltIn());
    EXPECT_EQ(storedCustomNames(), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Alpha"),
                                                QStringLiteral("Beta")}))
        << "the order survives a restart";
    EXPECT_EQ(view->selectedModeId(), gamma) << "the dragged row was pressed, so it is selected";

    // A built-in row cannot be dragged among the custom ones.
    const QPoint voice = rowRect(*view, BuiltInModes::voice().id).center();
    // After the first drag, the custom row at index 2 is Beta.
    const QPoint last = rowRect(*view, view->customModes().at(2).id).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, voice);
    QTest::mouseMove(viewport, last);
    EXPECT_FALSE(view->modeList().isDragging());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, last);
    EXPECT_EQ(manager.modes().constFirst(), BuiltInModes::voice());
    EXPECT_EQ(storedCustomNames(), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Alpha"),
                                                QStringLiteral("Beta")}));
}

TEST_F(ModeEditorViewTests, ThreeHundredCustomModesAreListedAndTheLastCanBeEdited) {
    // The list starts with the manager's own modes, so the built-in ones are kept when the
    // complete list is set below.
    QList<TranscriptionMode> modes = manager.modes();
    for (int index = 0; index < 300; ++index) {
        modes.append(customMode(QStringLiteral("Mode %1").arg(index)));
    }
    manager.setModesAndStore(modes);
    const auto view = makeView();
    // The list already includes the built-in modes, so only the two section headers are added to
    // its size.
    EXPECT_EQ(view->modeList().count(), 2 + modes.size());
    const QUuid last = modes.constLast().id;
    // The last row lies far below the visible part, and a click reaches it only once it has been
    // scrolled into view.
    view->modeList().scrollToItem(view->modeList().itemForMode(last));
    clickRow(*view, last);
    ASSERT_NE(editor(*view), nullptr);
    EXPECT_EQ(editor(*view)->draft().name, QStringLiteral("Mode 299"));
}

TEST_F(ModeEditorViewTests, TheSettingsPagesMakeThisPageForTheModesSlot) {
    // This asks only whether the standard catalog has an entry for the section; no page is built.
    EXPECT_TRUE(SettingsSectionCatalog::standard().contains(SettingsSectionName::modeEditor));
}

} // namespace
} // namespace velmora
