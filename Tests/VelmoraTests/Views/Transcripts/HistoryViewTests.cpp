/*
 * Uses the Transcripts view as a person would: records go into a real library, clicks and key
 * presses go to its widgets, and the outcome is read from what is visible, from the manager and
 * from the view's own ids. Delays run on the manual clock, so a test can look at the last
 * millisecond before something is due and at the moment itself. Work that Qt posts to the event
 * loop is waited for separately with runEventLoopUntil(). Some steps need both, first the clock
 * and then the loop.
 */
#include "HistoryViewTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/HoverChip.h"
#include "Velmora/Design/StatBadge.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Transcripts/HistoryEditSheet.h"
#include "Velmora/Views/Transcripts/HistoryRecordList.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/HistorySectionHeader.h"
#include "Velmora/Views/Transcripts/TranscriptDetailView.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;

class HistoryViewTest : public test::HistoryViewFixture {
protected:
    // Reads the drawn text of the headers, in list order, which is where the capitals appear.
    QStringList sectionTitles() const {
        QStringList titles;
        for (QWidget* widget : visible<HistoryRecordList>("historyRecordList")->visibleWidgets()) {
            if (auto* header = qobject_cast<HistorySectionHeader*>(widget)) {
                titles.append(header->text());
            }
        }
        return titles;
    }
    HistoryEditSheet* editSheet() const { return visible<HistoryEditSheet>("historyEditSheet"); }
    // A button's click, or a press and release of the left button near the
    // widget's top right corner.
    static void click(QWidget* widget) {
        // ASSERT returns from this helper and not from the test, so a missing widget is recorded
        // as a failure and the test goes on to its next line.
        ASSERT_NE(widget, nullptr);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->click();
            return;
        }
        const QPointF point(widget->width() - 4, 4);
        const QPointF global = widget->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent() delivers to this widget directly, without looking for a child under the
        // point. The release below carries no pressed buttons, because Qt reports the state after
        // the event.
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }
    // The field inserts the text that each event carries, so the key code can stay unknown and the
    // field needs no focus.
    static void type(QWidget* field, const QString& text) {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(field, &press);
        }
    }
    QString statValue(const QString& name) const { return visible<StatBadge>(name)->value(); }
};

TEST_F(HistoryViewTest, AnEmptyLibraryShowsTipsAndTheFirstRecordBringsTheBarsIn) {
    openLibrary();
    showView();
    QWidget* empty = visible<QWidget>("historyEmptyState");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(visible<QLabel>("historyEmptyStateTitle")->text(), "No transcripts yet");
    QStringList tips;
    // Collects all labels with text except the title, so a tip added to the empty state later
    // fails the comparison below and has to be listed there.
    for (QLabel* label : empty->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->objectName() != "historyEmptyStateTitle") {
            tips.append(label->text());
        }
    }
    EXPECT_EQ(tips, (QStringList{"Press Alt+Space for live dictation",
                                 "Import one-off audio/video files here",
                                 "Meeting recordings with summaries live in Meetings"}));
    // Null means that the bar is not on screen, not that it does not exist.
    EXPECT_EQ(visible<QWidget>("historyStatsBar"), nullptr);
    EXPECT_EQ(visible<QWidget>("historyFilterChips"), nullptr);
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-empty"));

    // Added while the view is open, so the view has to follow the library by itself.
    add("First words", now.addSecs(-60));
    // The empty state shrinks away while the bars come in.
    clock.advance(1s);
    EXPECT_EQ(visible<QWidget>("historyEmptyState"), nullptr);
    EXPECT_NE(visible<QWidget>("historyStatsBar"), nullptr);
    EXPECT_NE(visible<QWidget>("historyFilterChips"), nullptr);
    EXPECT_EQ(statValue("historyTotalBadge"), "1");
}

TEST_F(HistoryViewTest, RecordsAreGroupedByDayUnderCapitalisedHeaders) {
    openLibrary();
    // The week ends at a moment, not at midnight. With now at 15:00 on 30 April, this note falls
    // at 14:00 on 23 April, more than seven days back, and the next one at 16:00 on that same day,
    // just inside them. They land in different sections.
    add("Earlier note", now.addDays(-7).addSecs(-3600), {.duration = 4500});
    add("Week note", now.addDays(-6).addSecs(-23 * 3600),
        {.audio = QStringLiteral("file:///nowhere/x.wav"),
         .revisionSummary = "Retranscribed with Whisper"});
    add("Yesterday note", now.addDays(-1), {.quality = TranscriptQualityState::lowConfidence});
    add("Today note", now.addSecs(-600),
        {.rawText = "today note um",
         .modeName = "Clean up",
         .isAIEnhanced = true,
         .isFavorite = true});
    showView();

    EXPECT_EQ(sectionTitles(), (QStringList{"TODAY", "YESTERDAY", "THIS WEEK", "EARLIER"}));
    QStringList order;
    for (HistoryRow* candidate : rows()) {
        order.append(candidate->inputs().record.text);
    }
    // The records were added oldest first, so this order comes from their dates and not from the
    // order of insertion.
    EXPECT_EQ(order, (QStringList{"Today note", "Yesterday note", "Week note", "Earlier note"}));
    EXPECT_EQ(statValue("historyTotalBadge"), "4");
    // Four texts of two words each. The raw text of "Today note" has three words and would give 9
    // if it were counted instead.
    EXPECT_EQ(statValue("historyWordsBadge"), "8");
    // One record of 4500 seconds and three of the default 30 make 4590 seconds, or 1.275 hours,
    // shown with one decimal.
    EXPECT_EQ(statValue("historyTimeBadge"), "1.3h");
    EXPECT_EQ(row("Today note")->accessibleName(), "Transcription: Today note");
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-list"));
}

TEST_F(HistoryViewTest, SectionsKeepTheirContentWidth) {
    openLibrary();
    add("A note", now.addSecs(-60));
    // Window width and expected content width. The content is 64 narrower than the window at 800
    // and 96 narrower at 1100. At 1400 it stops at 1120, and at 300 it keeps 320, wider than the
    // window itself.
    const std::pair<int, int> widths[] = {{800, 736}, {1100, 1004}, {1400, 1120}, {300, 320}};
    showView();
    for (const auto& [window, content] : widths) {
        view->resize(window, 600);
        // The structured binding is copied in under its own name, because not every compiler lets
        // a lambda capture one directly.
        ASSERT_TRUE(runEventLoopUntil([&, content = content] {
            return visible<QWidget>("historySearchBar")->width() == content;
        })) << window;
        EXPECT_EQ(visible<QWidget>("historyStatsBar")->width(), content);
        // The list reaches past the content's edges by its rows' padding.
        EXPECT_EQ(visible<QWidget>("historyRecordList")->width(),
                  content + 2 * HistoryRow::horizontalPadding);
    }
}

// The list's text, its day titles and its rows, starts at the left edge of
// the heading, the search field and the chips above it, at every width.
TEST_F(HistoryViewTest, TheListLinesUpWithTheHeadingTheSearchFieldAndTheChips) {
    openLibrary();
    add("Yesterday note", now.addDays(-1));
    add("Today note", now.addSecs(-600));
    showView();
    // Measures where a widget's contents begin, in the view's coordinates. Using contentsRect()
    // leaves out the widget's own margins, so a row or header that reaches further left can still
    // line up by its text.
    const auto leftOf = [this](const QWidget* widget) {
        return widget->mapTo(view.get(), widget->contentsRect().topLeft()).x();
    };
    for (const int width : {800, 1100, 1440}) {
        SCOPED_TRACE(width);
        view->resize(width, 600);
        // Layout requests wait in the event queue after a resize; delivering them now keeps the
        // positions measured below from being those of the previous width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(runEventLoopUntil([&] { return rows().size() == 2; }));
        const int edge = leftOf(visible<QWidget>("historyTitle"));
        EXPECT_EQ(leftOf(visible<QWidget>("historySearchBar")), edge);
        EXPECT_EQ(leftOf(visible<QWidget>("historyDateChip_all")), edge);
        for (QWidget* entry : visible<HistoryRecordList>("historyRecordList")->visibleWidgets()) {
            if (auto* header = qobject_cast<HistorySectionHeader*>(entry)) {
                EXPECT_EQ(leftOf(header), edge) << header->title().toStdString();
            }
        }
        for (HistoryRow* candidate : rows()) {
            const auto* preview = candidate->findChild<QWidget*>("historyRowPreview");
            EXPECT_EQ(leftOf(preview), edge) << candidate->inputs().record.text.toStdString();
        }
        EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("transcripts-left-edge-%1").arg(width)));
    }
}

TEST_F(HistoryViewTest, FiltersThatHideEverythingOfferToClearThemAndTheSearch) {
    openLibrary();
    add("Old favourite", now.addDays(-3), {.isFavorite = true});
    add("Old plain", now.addDays(-2));
    showView();

    // Both records are older than today, so the date filter alone empties the list.
    click(visible<HoverChip>("historyDateChip_today"));
    ASSERT_NE(visible<QWidget>("historyNoMatchView"), nullptr);
    EXPECT_NE(visible<QWidget>("historyStatsBar"), nullptr) << "the bars follow the library";
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-no-match"));

    // The week brings both records back and the favourites chip then leaves one: the two filters
    // apply together, and the export follows them.
    click(visible<HoverChip>("historyDateChip_week"));
    click(visible<HoverChip>("historyFavoritesChip"));
    EXPECT_EQ(visible<HoverChip>("historyFavoritesChip")->toolTip(), "Show all transcriptions");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->inputs().record.text, "Old favourite");
    EXPECT_EQ(view->recordsForExport().size(), 1);

    click(visible<HoverChip>("historyDateChip_today"));
    // "Old" matches both records, so it is the date filter that keeps the list empty and the
    // button on screen. The button then has three things to undo: the date, the favourites and
    // this search.
    manager->setSearchQuery("Old");
    click(visible<QPushButton>("clearFiltersButton"));
    EXPECT_EQ(view->dateFilter(), HistoryDateFilter::all);
    EXPECT_FALSE(view->showFavoritesOnly());
    EXPECT_EQ(manager->searchQuery(), "");
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(view->recordsForExport().size(), 2);
}

TEST_F(HistoryViewTest, ASearchThatFindsNothingShowsTheSearchVariantAndEscapeClearsIt) {
    openLibrary();
    add("Quarterly roadmap", now.addSecs(-60));
    showView();
    auto* field = visible<QLineEdit>("historySearchField");
    EXPECT_EQ(field->placeholderText(), "Search transcriptions...");
    EXPECT_EQ(visible<QWidget>("clearSearchButton"), nullptr);

    type(field, "zebra");
    // The query changes with the typing; the fetch waits for the clock to move 300 ms.
    EXPECT_EQ(manager->searchQuery(), "zebra");
    EXPECT_NE(visible<QWidget>("clearSearchButton"), nullptr);
    clock.advance(300ms);
    ASSERT_NE(visible<QWidget>("historySearchEmptyState"), nullptr);
    EXPECT_EQ(visible<QLabel>("historyEmptyStateHint")->text(), "Try a different search term");
    EXPECT_EQ(visible<QWidget>("historySearchEmptyState")->accessibleName(),
              "No results found for zebra");
    // No filter is set, so the search variant offers no button for clearing filters.
    EXPECT_EQ(visible<QWidget>("clearFiltersButton"), nullptr);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape);
    // An accepted event is not passed on to the field's parents, so Escape clears the search here
    // without also acting on what lies around it.
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_EQ(manager->searchQuery(), "");
    EXPECT_FALSE(field->hasFocus());
    // The record is back without the clock being moved: an emptied search does not wait the 300 ms
    // that a typed one does.
    EXPECT_EQ(rows().size(), 1);
}

// Typing leaves the rows as they stand until the search is fetched; the
// matches' rows then read what a record can be transcribed again with
// once for the whole list, not once a row (each reading asks the keyring).
TEST_F(HistoryViewTest, TypingKeepsTheRowsUntilTheFetchAndTheNewRowsReadTheTargetsOnce) {
    openLibrary();
    // Odd minutes are road trips, so 1, 3 and 5 match "road". Minute 1 is the newest, which puts a
    // match in the first row before the search as well.
    for (int minute = 1; minute <= 6; ++minute) {
        add((minute % 2 == 0 ? QStringLiteral("Budget review %1") : QStringLiteral("Road trip %1"))
                .arg(minute),
            now.addSecs(-60 * minute));
    }
    int readings = 0;
    HistoryView::Environment settings = environment();
    // The outer call is the costly reading and is counted; the function it returns is asked per
    // record and is not.
    settings.retranscriptionTargets = [&readings] {
        ++readings;
        return [](const TranscriptionRecord&) {
            return QList<HistoryRetranscriptionTarget>{};
        };
    };
    showView(std::move(settings));
    ASSERT_EQ(rows().size(), 6);
    // A QPointer turns null when its row is destroyed, so the comparisons below notice a rebuilt
    // row even if a new one were placed at the same address.
    const QPointer<HistoryRow> newest = rows().first();
    const int readingsBeforeTyping = readings;

    type(visible<QLineEdit>("historySearchField"), "road");
    EXPECT_EQ(manager->searchQuery(), "road");
    QCoreApplication::processEvents();
    EXPECT_EQ(newest, rows().first());
    EXPECT_EQ(readings, readingsBeforeTyping);

    // One millisecond short of the delay: the old rows must still stand, the very same objects.
    clock.advance(299ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(newest, rows().first()) << "the search waits 0.3 s after the last key";
    EXPECT_EQ(rows().size(), 6);

    clock.advance(1ms);
    ASSERT_TRUE(runEventLoopUntil([&] { return rows().size() == 3; }));
    for (HistoryRow* row : rows()) {
        EXPECT_TRUE(row->inputs().record.text.startsWith("Road trip"))
            << row->inputs().record.text.toStdString();
    }
    // One reading more for three new rows. A reading per row would give three.
    EXPECT_EQ(readings, readingsBeforeTyping + 1);
}

TEST_F(HistoryViewTest, TheDetailPanelHandsEditOverAfterItClosesAndSavesNonBlankText) {
    openLibrary();
    // The raw text differs from the text, so the panel has an original to disclose. The length is
    // chosen for its rounding: 59.5 seconds must read "1m 0s", not "59s" or "60s". The raw text
    // has seven words, so the "5 words" below come from the cleaned text.
    const TranscriptionRecord record = add("Move the launch to Tuesday.", now.addSecs(-3600),
                                           {.rawText = "um move the launch to uh tuesday",
                                            .duration = 59.5,
                                            .modeName = "Clean up",
                                            .isAIEnhanced = true});
    showView();
    click(row("Move the launch to Tuesday."));
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(view->selectedRecordID(), record.id);
    EXPECT_EQ(detail()->size(), TranscriptDetailView::fixedSheetSize);
    QStringList metadata;
    for (QLabel* label : detail()->findChildren<QLabel*>("metadataItem")) {
        metadata.append(label->text());
    }
    EXPECT_EQ(metadata, (QStringList{"Whisper", "Clean up", "5 words", "1m 0s", "EN"}));
    EXPECT_NE(detail()->findChild<QWidget*>("originalTranscriptionDisclosure"), nullptr);

    click(detail()->findChild<QPushButton*>("transcriptDetailCopyButton"));
    EXPECT_EQ(copied, QStringList{"Move the launch to Tuesday."});
    EXPECT_EQ(detail()->findChild<QPushButton*>("transcriptDetailCopyButton")->text(), "Copied");
    // The button's "Copied" lasts 1.5 seconds on the manual clock, so no real waiting is needed to
    // see it turn back.
    clock.advance(1500ms);
    EXPECT_EQ(detail()->findChild<QPushButton*>("transcriptDetailCopyButton")->text(), "Copy");
    EXPECT_TRUE(saveScreenshot(*detail(), "transcripts-detail"));

    click(detail()->findChild<QPushButton*>("transcriptDetailEditButton"));
    // The panel closes first, and the edit sheet follows 300 ms later on the manual clock. The
    // checks at 299 ms and at 300 ms pin that delay, so the two sheets do not stand over the view
    // together.
    ASSERT_TRUE(runEventLoopUntil([&] { return detail() == nullptr; }));
    EXPECT_EQ(editSheet(), nullptr);
    clock.advance(299ms);
    EXPECT_EQ(editSheet(), nullptr);
    clock.advance(1ms);
    ASSERT_TRUE(runEventLoopUntil([&] { return editSheet() != nullptr; }));
    EXPECT_EQ(editSheet()->size(), HistoryEditSheet::fixedSheetSize);
    auto* editor = editSheet()->findChild<QPlainTextEdit*>("historyEditText");
    auto* save = editSheet()->findChild<QPushButton*>("historyEditSaveButton");
    EXPECT_EQ(editor->toPlainText(), record.text);
    EXPECT_TRUE(saveScreenshot(*editSheet(), "transcripts-edit"));

    // Spaces, a line break and a tab count as blank, so Save is disabled and the text cannot be
    // replaced by nothing.
    editor->setPlainText(" \n\t ");
    EXPECT_FALSE(save->isEnabled());
    editor->setPlainText("Move the launch to Wednesday.");
    EXPECT_TRUE(save->isEnabled());
    click(save);
    ASSERT_TRUE(runEventLoopUntil([&] { return editSheet() == nullptr; }));
    EXPECT_EQ(manager->record(record.id)->text, "Move the launch to Wednesday.");
    // Editing keeps the record selected; it is changed in place and not replaced by a new one.
    EXPECT_EQ(view->selectedRecordID(), record.id);
}

TEST_F(HistoryViewTest, ARecordDeletedElsewhereClosesWhatShowedIt) {
    openLibrary();
    const TranscriptionRecord shown = add("Shown", now.addSecs(-60));
    add("Kept", now.addSecs(-120));
    showView();
    click(row("Shown"));
    ASSERT_NE(detail(), nullptr);

    // Goes through the manager and not through the view, so the view learns of it from the library
    // and has to close its panel and drop both ids.
    manager->deleteRecord(shown);
    ASSERT_TRUE(runEventLoopUntil([&] { return detail() == nullptr; }));
    EXPECT_EQ(view->selectedRecordID(), std::nullopt);
    EXPECT_EQ(view->viewingRecordID(), std::nullopt);

    // A deletion handed over from the panel to a record gone meanwhile asks nothing.
    const TranscriptionRecord kept = manager->records().first();
    click(row("Kept"));
    // The panel hands the deletion over after a 300 ms delay, and the record is removed within
    // that gap. When the clock then reaches the moment, the view must find the record gone and
    // show no confirmation.
    click(detail()->findChild<QPushButton*>("transcriptDetailDeleteButton"));
    manager->deleteRecord(kept);
    clock.advance(300ms);
    EXPECT_EQ(alert("deleteTranscriptionConfirmation"), nullptr);
    EXPECT_EQ(view->recordToDeleteID(), std::nullopt);
}

TEST_F(HistoryViewTest, DeletingAsksFirstAndCancelKeepsTheRecord) {
    openLibrary();
    const TranscriptionRecord record = add("Delete me", now.addSecs(-60));
    showView();
    // Delete is the last entry of a row's menu. contextMenu() returns a menu owned by the caller,
    // which lives until the end of this statement, so the action is triggered while its menu still
    // exists.
    row("Delete me")->contextMenu()->actions().last()->trigger();
    QMessageBox* confirmation = alert("deleteTranscriptionConfirmation");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->windowTitle(), "Delete Transcription");
    EXPECT_EQ(confirmation->text(), "This transcription will be permanently deleted.");
    click(confirmation->findChild<QPushButton*>("deleteCancelButton"));
    EXPECT_EQ(view->recordToDeleteID(), std::nullopt);
    // Asking alone removes nothing: the record must still be there after Cancel and goes only with
    // the confirm button below.
    EXPECT_TRUE(manager->record(record.id).has_value());

    row("Delete me")->contextMenu()->actions().last()->trigger();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return alert("deleteTranscriptionConfirmation") != nullptr; }));
    click(alert("deleteTranscriptionConfirmation")->findChild<QPushButton*>("deleteConfirmButton"));
    EXPECT_FALSE(manager->record(record.id).has_value());
    // With its last record gone, the view returns to the empty state by way of the event loop, so
    // this is waited for.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return visible<QWidget>("historyEmptyState") != nullptr; }));
}

TEST_F(HistoryViewTest, DeleteAllNamesAndRemovesTheCurrentFetch) {
    openLibrary();
    add("alpha one", now.addSecs(-60));
    add("alpha two", now.addSecs(-120));
    const TranscriptionRecord other = add("beta", now.addSecs(-180));
    showView();
    // Narrows the fetch to two of the three records. Both the number in the confirmation and the
    // deletion go by this fetch, not by the library.
    manager->setSearchQuery("alpha");
    clock.advance(300ms);
    ASSERT_EQ(rows().size(), 2);

    QMenu* menu = visible<QWidget>("historyStatsBar")->findChild<QMenu*>("historyManageMenu");
    QStringList titles;
    // Separators are written as "--", so one comparison covers the entries, their order and their
    // grouping.
    for (QAction* action : menu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Export as Text (.txt)\u2026", "Export as Markdown (.md)\u2026",
                                   "Export as JSON (.json)\u2026",
                                   "Export as Subtitles (.srt)\u2026", "Export WebVTT (.vtt)\u2026",
                                   "Export as CSV (.csv)\u2026", "--", "Delete All"}));
    menu->actions().last()->trigger();
    QMessageBox* confirmation = alert("deleteAllConfirmation");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), "This will permanently remove all 2 transcriptions. This "
                                    "action cannot be undone.");
    click(confirmation->findChild<QPushButton*>("deleteAllConfirmButton"));
    // Clearing the search shows what the library still holds; under "alpha" the surviving record
    // would not be listed.
    manager->setSearchQuery("");
    EXPECT_EQ(manager->records().size(), 1);
    EXPECT_EQ(manager->records().first().id, other.id);
}

TEST_F(HistoryViewTest, RowsOfferWhatTheirRecordAllows) {
    openLibrary();
    add("Plain text", now.addSecs(-60), {.language = std::nullopt});
    // Text of spaces only is stored as a record but counts as 0 words. Its row stays, with a
    // placeholder as its preview, and its menu leaves out copying, exporting and editing.
    add("   ", now.addSecs(-120));
    showView();

    const auto menuTitles = [](HistoryRow* target) {
        QStringList titles;
        // The caller owns the menu, so it is held here for as long as its actions are read.
        const std::unique_ptr<QMenu> menu = target->contextMenu();
        for (QAction* action : menu->actions()) {
            titles.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        }
        return titles;
    };
    ASSERT_EQ(rows().size(), 2);
    HistoryRow* blank = rows()[1];
    EXPECT_EQ(menuTitles(row("Plain text")),
              (QStringList{"2 words \u00B7 Whisper", "--", "View Transcript", "Copy Transcription",
                           "Export\u2026", "Edit", "Add to Favorites", "--", "Delete"}));
    EXPECT_EQ(menuTitles(blank), (QStringList{"0 words \u00B7 Whisper", "--", "View Transcript",
                                              "Add to Favorites", "--", "Delete"}));
    EXPECT_EQ(blank->findChild<QLabel*>("historyRowPreview")->text(), "Empty transcription");
    QStringList plainMetadata;
    for (QLabel* label : row("Plain text")->findChildren<QLabel*>("metadataItem")) {
        plainMetadata.append(label->text());
    }
    EXPECT_EQ(plainMetadata.mid(1), (QStringList{"Whisper", "2 words"}));

    HistoryRow* plain = row("Plain text");
    EXPECT_FALSE(plain->showsActionBar());
    // The action bar comes with the pointer, so the enter event has to be sent before the copy
    // button is used.
    test::sendEnter(*plain);
    EXPECT_TRUE(plain->showsActionBar());
    click(plain->findChild<QPushButton*>("historyRowCopyButton"));
    EXPECT_EQ(copied, QStringList{"Plain text"});
    test::sendLeave(*plain);
    EXPECT_FALSE(plain->showsActionBar());

    // Index 6 in the list above: the heading, a separator, four entries and then the favourite
    // one. A blank record has fewer entries, so the index holds for this row only.
    plain->contextMenu()->actions()[6]->trigger();
    // The row is looked up anew after the change, as the list may have replaced it; `plain` is not
    // used after this.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return row("Plain text") && row("Plain text")->inputs().record.isFavorite; }));
    EXPECT_EQ(menuTitles(row("Plain text"))[6], "Remove from Favorites");
}

// A failed take reads in its row and its detail as it read in the pill, and
// its button leads to the settings page where the cause is fixed; the path
// is only in the detail's technical line.
TEST_F(HistoryViewTest, AFailedTakeSaysWhatWentWrongAndLeadsToItsFix) {
    openLibrary();
    const QString modelFile =
        QStringLiteral("/home/ada/.local/share/Dantrel/Models/ggml-small.bin");
    // Built from the engine's own error, so the test also covers how that error is turned into a
    // failure and then into the stored message.
    const RecordingFailure failure =
        RecordingFailure::from(std::make_exception_ptr(WhisperError::modelLoadFailed(modelFile)));
    // No time is given for this record; it is expected ahead of the one below, which is an hour
    // old.
    ASSERT_TRUE(manager
                    ->addFailedRecord(FailedRecordMessage::make(failure), QStringLiteral("en"), 0.0,
                                      QStringLiteral("Whisper"), QStringLiteral("ggml-small"),
                                      QStringLiteral("take.wav"), std::nullopt)
                    .has_value());
    add("Plain text", now.addSecs(-3600));
    showView();
    QList<SettingsWindowTab> opened;
    QStringList modelRows;
    // Installed on the view after it is shown and before a recovery button is clicked. Both routes
    // note the tab, but only showModelRow notes a model, so modelRows tells which of the two was
    // taken.
    NavigationEnvironment::install(
        *view, {.showSettingsTab = [&opened](SettingsWindowTab tab) { opened.append(tab); },
                .showModelRow =
                    [&opened, &modelRows](const QString& modelId) {
                        opened.append(SettingsWindowTab::voiceSetup);
                        modelRows.append(modelId);
                    }});

    ASSERT_EQ(rows().size(), 2);
    HistoryRow* failed = rows().front();
    auto* revision = failed->findChild<VLSymbolLabel*>("historyRowRevision");
    ASSERT_NE(revision, nullptr);
    EXPECT_EQ(revision->text(), "The Small model could not be loaded.");
    EXPECT_EQ(failed->findChild<QLabel*>("historyRowPreview")->text(),
              "Transcription failed. Audio was saved for retry.");
    auto* rowAction = failed->findChild<QPushButton*>("historyRowRecoveryButton");
    ASSERT_NE(rowAction, nullptr);
    EXPECT_EQ(rowAction->text(), "Open Dictation Settings");
    // A record that worked has no recovery button.
    EXPECT_EQ(rows().back()->findChild<QPushButton*>("historyRowRecoveryButton"), nullptr);
    for (QLabel* label : failed->findChildren<QLabel*>()) {
        // The file's path may stand in the detail's technical line but in no label of the row.
        EXPECT_FALSE(label->text().contains(modelFile)) << label->objectName().toStdString();
    }
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-failed-take"));
    click(rowAction);
    EXPECT_EQ(opened, QList<SettingsWindowTab>{SettingsWindowTab::voiceSetup});

    click(failed);
    ASSERT_NE(detail(), nullptr);
    // A take kept without a length still shows one, as every record does.
    QStringList metadata;
    for (QLabel* label : detail()->findChildren<QLabel*>("metadataItem")) {
        metadata.append(label->text());
    }
    // A length of 0.0 reads "0s" and is not left out, and the failure message is not counted as
    // words.
    EXPECT_EQ(metadata, (QStringList{"Whisper", "ggml-small", "0 words", "0s", "EN"}));
    auto* sentence = detail()->findChild<VLSymbolLabel*>("transcriptDetailFailureMessage");
    ASSERT_NE(sentence, nullptr);
    EXPECT_EQ(sentence->text(), "The Small model could not be loaded.");
    EXPECT_EQ(detail()->findChild<QLabel*>("transcriptDetailTechnicalDetail")->text(),
              "Failed to load whisper model at: " + modelFile);
    auto* detailAction = detail()->findChild<QPushButton*>("transcriptDetailRecoveryButton");
    ASSERT_NE(detailAction, nullptr);
    EXPECT_EQ(detailAction->text(), "Open Dictation Settings");
    EXPECT_TRUE(saveScreenshot(*detail(), "transcripts-detail-failed-take"));
    click(detailAction);
    ASSERT_TRUE(runEventLoopUntil([&] { return detail() == nullptr; }));
    // One entry from the row's button and one from the panel's. The two entries in modelRows show
    // that both clicks went through showModelRow.
    EXPECT_EQ(opened, (QList<SettingsWindowTab>{SettingsWindowTab::voiceSetup,
                                                SettingsWindowTab::voiceSetup}));
    EXPECT_EQ(modelRows, (QStringList{QStringLiteral("ggml-small"), QStringLiteral("ggml-small")}));

    // A long sentence stays on its line, cut short, with its button beside it.
    ASSERT_TRUE(manager
                    ->addFailedRecord(
                        FailedRecordMessage::make(RecordingFailure::from(std::make_exception_ptr(
                            TranscriptionError::parakeetModelNotDownloaded()))),
                        std::nullopt, 0.0, QStringLiteral("Parakeet"), std::nullopt,
                        QStringLiteral("second.wav"), std::nullopt)
                    .has_value());
    // A narrower window puts pressure on the row, which is what the check of the button's position
    // needs.
    view->resize(800, 760);
    ASSERT_TRUE(runEventLoopUntil([&] { return rows().size() == 3; }));
    HistoryRow* parakeet = rows().front();
    auto* speechEngine = parakeet->findChild<QPushButton*>("historyRowRecoveryButton");
    ASSERT_NE(speechEngine, nullptr);
    EXPECT_EQ(speechEngine->text(), "Open Speech Engine");
    // Maps the button's right edge into the row's coordinates; a sentence that was not cut short
    // would push it past the row's width.
    EXPECT_LE(speechEngine->mapTo(parakeet, QPoint(speechEngine->width(), 0)).x(),
              parakeet->width());
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-failed-take-800"));
}

TEST_F(HistoryViewTest, TheImportCardCountsWholeMinutesEverySecond) {
    openLibrary();
    // Begun 59 seconds ago, one short of a whole minute, so a single second takes the text from
    // "under 1 min" to "1 min".
    importProgress = TranscriptImportProgress{QUuid::createUuid(), "interview.m4a",
                                              now.addSecs(-59).toUTC(), "Transcribing audio."};
    showView();
    auto* detailLabel = visible<QLabel>("importProgressDetail");
    ASSERT_NE(detailLabel, nullptr);
    EXPECT_EQ(detailLabel->text(), "Transcribing audio. Elapsed: under 1 min. The transcript or "
                                   "retryable failure will appear here.");
    // Both times have to move: wallClock gives the new elapsed time of 60 seconds, and the manual
    // clock fires the tick that makes the card read it.
    wallClock = now.addSecs(1);
    clock.advance(1s);
    EXPECT_TRUE(detailLabel->text().contains("Elapsed: 1 min."));

    importProgress.reset();
    // The view asks for the progress through a callback, so clearing the value changes nothing on
    // screen until the view reads it again.
    view->refreshImportProgress();
    EXPECT_EQ(visible<QWidget>("transcriptImportProgressCard"), nullptr);
}

TEST_F(HistoryViewTest, ACleanupStagingOpensTheFirstAIEnhancedRecord) {
    openLibrary();
    // The newest record is a plain one, so a view that simply opened its first record would fail
    // here.
    add("Plain", now.addSecs(-60));
    const TranscriptionRecord cleaned =
        add("Cleaned", now.addSecs(-120), {.rawText = "cleaned um", .isAIEnhanced = true});
    QProcessEnvironment process;
    // The variables reach the view through the environment passed to showView(); the test
    // process's own are left alone. The panel then opens without a click, which is why it is
    // waited for.
    process.insert("DANTREL_SCREENSHOT_STAGING", "1");
    process.insert("DANTREL_SCREENSHOT_SCENE", "cleanup");
    showView(environment(process));
    ASSERT_TRUE(runEventLoopUntil([&] { return detail() != nullptr; }));
    EXPECT_EQ(view->viewingRecordID(), cleaned.id);
    EXPECT_EQ(view->selectedRecordID(), cleaned.id);
}

} // namespace
} // namespace velmora
