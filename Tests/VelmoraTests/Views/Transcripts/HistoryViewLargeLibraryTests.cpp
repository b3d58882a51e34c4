/*
 * Drives a Transcripts workspace over 3000 stored records and checks what the view shows while a
 * list or a search result is still being read or measured. Set-up writes the records straight into
 * the SQLite file, then opens the manager over that file, then shows the view. Two kinds of
 * readiness matter to the tests and are separate: the manager's list being complete, and the list
 * widget having placed all its rows. The scroll bar's range is relied on after the second of
 * these, since the first says nothing about heights.
 */
#include "HistoryViewTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/StatBadge.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace velmora {
namespace historyViewLargeLibraryTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;

// Even, so that exactly half the records, 1500, hold "quartz". Numbers run from 0 to 2999: the
// oldest record, 2999, is odd and has no "quartz", which makes 2998 the oldest match.
constexpr int recordCount = 3000;

// Record number's text: long, with "quartz" in every second record.
QString textOf(int number) {
    // Each arg() fills the lowest marker left, so the number goes in before the optional clause: 2
    // gives "Note 2 on the launch plan and the quartz order. ". The closing "End of note 2." is
    // what lets a test tell the whole text from a shortened one.
    return QStringLiteral("Note %1 on the launch plan%2. ")
               .arg(number)
               .arg(number % 2 == 0 ? QStringLiteral(" and the quartz order") : QString()) +
           QStringLiteral("We went through the open questions one by one. ").repeated(12) +
           QStringLiteral("End of note %1.").arg(number);
}

// A Transcripts workspace over a saved library of thousands of long
// records, one every ten minutes back from now.
class HistoryViewLargeLibraryTest : public test::HistoryViewFixture {
protected:
    // The base set-up empties the data folder, so it has to run before the store is created in it.
    void SetUp() override {
        HistoryViewFixture::SetUp();
        LibraryStore::openPersistent(locations.historyStoreURL, *FileOperations::standard());
        SqliteDatabase database =
            SqliteDatabase::openFile(QString::fromStdString(locations.historyStoreURL.string()));
        // One transaction around the loop; SQLite would otherwise commit each of the 3000 inserts
        // by itself, which is far slower.
        database.inTransaction([&] {
            for (int number = 0; number < recordCount; ++number) {
                // A higher number means an older record: 0 is dated now and 2999 lies 1,799,400
                // seconds back, nearly 21 days. Newest first is therefore ascending number.
                TranscriptionRecordTable::insert(
                    database, TranscriptionRecord::make(
                                  textOf(number), std::nullopt, QStringLiteral("en"), 30,
                                  QStringLiteral("Whisper"), std::nullopt, std::nullopt,
                                  TranscriptQualityState::good, std::nullopt, std::nullopt,
                                  std::nullopt, false, now.toUTC().addSecs(-600LL * number)));
            }
        });
        // The manager is created after the rows are written, because they go in past it over a
        // separate connection.
        openLibrary();
        HistoryView::Environment settings = environment();
        // Answers within the call instead of showing a dialog. The export test reads the file
        // right after exportRecords() without turning the event loop, so it depends on this.
        settings.presentSavePanel = [this](QWidget&, const TranscriptExportSavePanel::Request&,
                                           TranscriptExportSavePanel::Completion completion) {
            completion(std::filesystem::path(exportFile().toStdString()));
        };
        showView(std::move(settings));
    }

    QString exportFile() const { return folder.filePath(QStringLiteral("export.txt")); }
    QString preview(HistoryRow& row) const {
        return row.findChild<VLTruncatedText*>("historyRowPreview")->fullText();
    }
    QString statValue(const QString& name) const { return visible<StatBadge>(name)->value(); }
    QScrollBar& scrollBar() const {
        return *visible<HistoryRecordList>("historyRecordList")->verticalScrollBar();
    }
    // A list this long is measured in batches while the window goes on.
    bool waitUntilLaidOut() const {
        // Returns false if the wait runs out, so callers assert the result before they use the
        // scroll bar.
        auto* list = visible<HistoryRecordList>("historyRecordList");
        return runEventLoopUntil([list] { return list->isFullyLaidOut(); });
    }
};

// The list holds the start of each long text: rows preview it with an
// ellipsis, while copying and exporting give the whole text; the list
// scrolls through all of it.
TEST_F(HistoryViewLargeLibraryTest, LongRecordsPreviewTheirStartAndCopyAndExportTheWholeText) {
    ASSERT_TRUE(manager->isListComplete());
    EXPECT_EQ(statValue("historyTotalBadge"), QString::number(recordCount));
    // The first batch of the list's layout places the rows on screen.
    ASSERT_TRUE(runEventLoopUntil([this] { return !rows().isEmpty(); }));
    HistoryRow& first = *rows().first();
    EXPECT_TRUE(first.inputs().record.isTextAbbreviated);
    EXPECT_TRUE(preview(first).endsWith(QStringLiteral("\u2026")));
    // chopped(1) takes off the ellipsis, a single UTF-16 unit; what is left must be an exact start
    // of the text.
    EXPECT_TRUE(textOf(0).startsWith(preview(first).chopped(1)));

    test::sendEnter(first);
    first.findChild<QPushButton*>("historyRowCopyButton")->click();
    EXPECT_EQ(copied, QStringList{textOf(0)});

    view->exportRecords(view->recordsForExport(), TranscriptExportFormat::txt);
    QFile exported(exportFile());
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString file = QString::fromUtf8(exported.readAll());
    // Numbers 0, 1500 and 2999: both ends and the middle. An abbreviated record would lack its
    // closing words and fail contains().
    for (const int number : {0, recordCount / 2, recordCount - 1}) {
        EXPECT_TRUE(file.contains(textOf(number))) << number;
    }

    ASSERT_TRUE(waitUntilLaidOut());
    // Halfway down, the first row is somewhere near number 1500. Only the leading digit is
    // checked, so day headers and row heights can shift the exact position.
    scrollBar().setValue(scrollBar().maximum() / 2);
    QCoreApplication::processEvents();
    ASSERT_FALSE(rows().isEmpty());
    const QString middle = rows().first()->inputs().record.text;
    EXPECT_TRUE(middle.startsWith(QStringLiteral("Note 1")) ||
                middle.startsWith(QStringLiteral("Note 2")))
        << middle.toStdString();
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-long-records-scrolled"));
    scrollBar().setValue(scrollBar().maximum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(rows().isEmpty());
    // The comparison is turned round here: the row holds a shortened text, so the full text has to
    // start with it.
    EXPECT_TRUE(textOf(recordCount - 1).startsWith(rows().last()->inputs().record.text));
}

// A search lists its newest matches as soon as it is fetched, and the rest
// when it has been read; the counts follow.
TEST_F(HistoryViewLargeLibraryTest, ASearchShowsItsFirstRowsAtOnceAndTheRestWhenRead) {
    auto* field = visible<QLineEdit>("historySearchField");
    for (const QChar character : QStringLiteral("quartz")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(field, &press);
    }
    // Fires the delayed search inside this call. The event loop must not be waited on before the
    // next checks, or the rest of the matches could be read and the half-finished state would be
    // gone.
    clock.advance(300ms);
    ASSERT_FALSE(manager->isListComplete());
    ASSERT_FALSE(rows().isEmpty());
    EXPECT_EQ(visible<QWidget>("historySearchEmptyState"), nullptr);
    EXPECT_TRUE(rows().first()->inputs().record.text.startsWith(QStringLiteral("Note 0 ")));
    // How many matches the first part holds is not fixed by the test, so the badge is compared
    // with the manager's own count.
    EXPECT_EQ(statValue("historyTotalBadge"), QString::number(manager->records().size()));
    EXPECT_TRUE(saveScreenshot(*view, "transcripts-search-first-rows"));

    ASSERT_TRUE(runEventLoopUntil([this] { return manager->isListComplete(); }));
    EXPECT_EQ(statValue("historyTotalBadge"), QString::number(recordCount / 2));
    ASSERT_TRUE(waitUntilLaidOut());
    scrollBar().setValue(scrollBar().maximum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(rows().isEmpty());
    // The oldest match is 2998, as 2999 is odd. The space after the number keeps longer numbers
    // from matching.
    EXPECT_TRUE(rows().last()->inputs().record.text.startsWith(
        QStringLiteral("Note %1 ").arg(recordCount - 2)));
}

} // namespace historyViewLargeLibraryTests
} // namespace velmora
