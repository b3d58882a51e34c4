/*
 * Drives the history workspace's export, re-transcription, playback and reveal actions on a
 * library opened by the shared fixture. The fixture class here hands the view an environment whose
 * save panel, re-transcription job and audio players are scripted. A test sets the script first,
 * shows the view, triggers an action through a row's menu or a direct call, and then answers or
 * releases whatever step is pending. Outcomes are read from written files, the manager's records,
 * the inputs of rows and the detail panel, and alert texts. The scripts are fixture members
 * reached through captured pointers, so a test can change them while a view is already using them.
 */
#include "HistoryViewTestSupport.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Transcripts/HistoryAudioPlayerController.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionError.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCoreTests/Audio/Playback/ScriptedAudioPlayers.h"
#include "Views/FakeFileManager.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QUrl>
#include <qcoro/qcorofuture.h>

#include <limits>
#include <tuple>

namespace velmora {
namespace {
namespace historyViewActionsTests {

using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;

// Closes the text of the export alerts. The view's exportErrorMessage() does not include it, so
// the write failure test appends it before comparing.
const QString tail = QStringLiteral(" Try exporting as a different format.");

// Gives empty bytes for an empty file and also for one that cannot be opened, so a match with
// non-empty bytes proves that the file was written.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A save panel the test answers: it records each request and keeps the
// answer for later.
struct ScriptedSavePanel {
    // In order of arrival, so back() is the latest. An empty list proves that no panel was asked
    // for, which the render failure test relies on.
    std::vector<TranscriptExportSavePanel::Request> requests;
    // The completion of the latest unanswered request. A further request before answer() replaces
    // it.
    TranscriptExportSavePanel::Completion pending;

    TranscriptExportSavePanel::Presenter presenter() {
        // Writes to this object through the captured pointer, so the struct must stay in place for
        // as long as a view can call the presenter.
        return [this](QWidget&, const TranscriptExportSavePanel::Request& request,
                      TranscriptExportSavePanel::Completion completion) {
            requests.push_back(request);
            pending = std::move(completion);
        };
    }
    void answer(std::optional<QString> location) {
        // A fatal assertion leaves answer() only, not the test that called it; the checks that
        // follow in the test still run.
        ASSERT_TRUE(pending);
        // Emptied before the call, so a completion that asks for another panel has its new request
        // kept, and a second answer() without a new request fails the assertion above.
        const TranscriptExportSavePanel::Completion completion = std::exchange(pending, {});
        // No location stands for a cancelled panel and is passed on as an empty optional.
        completion(location ? std::optional(std::filesystem::path(location->toStdString()))
                            : std::nullopt);
    }
};

// A re-transcription job whose outcome the test scripts: the new record,
// a failure, and each optionally held until the test releases it.
struct ScriptedRetranscription {
    // Makes the record the job returns. A test whose job gets as far as co_return must set it,
    // since calling an empty std::function throws; the tests here let it add the record to the
    // library as well.
    std::function<TranscriptionRecord(const TranscriptionRecord&)> derive;
    bool fails = false;
    // Read when a job starts, so changing it affects later jobs and not one already waiting.
    bool holds = false;
    // One gate for the whole life of the script: once finished it stays finished and cannot hold a
    // later job.
    QPromise<void> gate;
    // The source record of each job in starting order, counted even if the job then waits or
    // fails.
    std::vector<QUuid> started;

    // The promise is started up front, so a job that awaits the gate sees running work until
    // release() finishes it.
    ScriptedRetranscription() { gate.start(); }

    HistoryView::RetranscribeRecord job() {
        // The record is taken by value so that the coroutine keeps its own copy while suspended.
        // The captured pointer lives in the lambda object instead, which therefore has to outlive
        // a held job.
        return [this](TranscriptionRecord record,
                      HistoryRetranscriptionTarget) -> QCoro::Task<TranscriptionRecord> {
            // Noted before any wait, so a test can count a job that is still held.
            started.push_back(record.id);
            if (holds) {
                QFuture<void> released = gate.future();
                // Suspends the job without blocking the thread: the event loop goes on and the
                // test can use the window until release().
                co_await released;
            }
            if (fails) {
                // The task carries the exception to whoever awaits it. It is thrown after the
                // wait, so a job can be both held and failing.
                throw HistoryRetranscriptionError(
                    HistoryRetranscriptionError::Case::audioUnavailable);
            }
            co_return derive(record);
        };
    }
    void release() { gate.finish(); }
};

// The single target offered for each record. Its displayName() is the menu text the tests look up.
const HistoryRetranscriptionTarget tiny{
    .backend = HistoryRetranscriptionBackend::local,
    .modelIdentifier = QStringLiteral("ggml-tiny"),
    .modelName = QStringLiteral("Tiny"),
};

class HistoryViewActionsTest : public test::HistoryViewFixture {
protected:
    // Returns a fresh environment by value, so a test can still swap a part of it, such as the
    // save panel or the desktop, before passing it to showView().
    HistoryView::Environment actionEnvironment() {
        HistoryView::Environment settings = environment();
        settings.presentSavePanel = savePanel.presenter();
        // Two steps: the outer function supplies the lookup, and the lookup gives the targets of a
        // record.
        settings.retranscriptionTargets = [] {
            return [](const TranscriptionRecord&) {
                return QList<HistoryRetranscriptionTarget>{tiny};
            };
        };
        settings.retranscribeRecord = retranscription.job();
        settings.audioPlayerFactory = players.factory();
        return settings;
    }
    // A WAV file's address in the test folder (its content is never read
    // by the scripted players).
    QString audioFile(const QString& name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        // Records hold their audio as a URL string, so a test that needs the path on disk has to
        // convert it back with QUrl::toLocalFile().
        return QUrl::fromLocalFile(path).toString();
    }
    // The expected bytes of an export, made by the same export support with the fixture's time, an
    // English (United States) locale and the berlin zone. Comparing with it shows that the view
    // passes the right records and settings and writes the bytes unchanged; it does not judge the
    // format itself.
    QByteArray rendered(TranscriptExportFormat format, const QList<TranscriptionRecord>& records) {
        return TranscriptExportSupport::data(
                   format, TranscriptExportSupport::items(records), QStringLiteral("Dantrel"),
                   now.toUTC(),
                   LocalizedDateFormatter{QLocale(QLocale::English, QLocale::UnitedStates), berlin})
            .value();
    }
    // Searches depth first, testing an entry's own text before its submenu, and returns the first
    // exact match or null. The text has to match in full, including a closing ellipsis.
    static QAction* action(QMenu& menu, const QString& text) {
        for (QAction* candidate : menu.actions()) {
            if (candidate->text() == text) {
                return candidate;
            }
            if (candidate->menu() != nullptr) {
                if (QAction* inner = action(*candidate->menu(), text)) {
                    return inner;
                }
            }
        }
        return nullptr;
    }
    // Builds the menu from the row as it is now and triggers the entry without popping the menu
    // up. The menu is destroyed on return, so the action's later work runs without it.
    void choose(HistoryRow* target, const QString& text) {
        ASSERT_NE(target, nullptr);
        const std::unique_ptr<QMenu> menu = target->contextMenu();
        QAction* item = action(*menu, text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        item->trigger();
    }
    // Runs the event loop until the alert exists, since some failures arrive only after
    // asynchronous work. If none appears in time the text is empty and the caller's comparison
    // fails.
    QString alertText(const QString& name) {
        QMessageBox* box = nullptr;
        runEventLoopUntil([&] { return (box = alert(name)) != nullptr; });
        return box != nullptr ? box->text() : QString();
    }

    ScriptedSavePanel savePanel;
    ScriptedRetranscription retranscription;
    test::ScriptedAudioPlayers players;
};

// The bytes have to be fixed when the export is requested, not when the panel is answered. Each
// round therefore edits a record between the two and expects the file to hold the text from before
// the edit.
TEST_F(HistoryViewActionsTest, EachFormatIsRenderedFirstThenSavedWhereThePanelSays) {
    openLibrary();
    const TranscriptionRecord first =
        add(QStringLiteral("First note, \"quoted\""), now.addSecs(-60));
    add(QStringLiteral("Second note"), now.addSecs(-30));
    HistoryView& workspace = showView(actionEnvironment());

    const std::pair<TranscriptExportFormat, const char*> expected[] = {
        {TranscriptExportFormat::txt, "Plain text (*.txt)"},
        {TranscriptExportFormat::md, "Plain text (*.md)"},
        {TranscriptExportFormat::json, "JSON (*.json)"},
        {TranscriptExportFormat::srt, "SubRip subtitles (*.srt)"},
        {TranscriptExportFormat::vtt, "WebVTT subtitles (*.vtt)"},
        {TranscriptExportFormat::csv, "Comma-separated values (*.csv)"},
    };
    for (const auto& [format, filter] : expected) {
        // The extension comes without its dot: for JSON the expected request is
        // "dantrel-export.json", the filter "JSON (*.json)" and the extension "json".
        const QString extension = fileExtension(format);
        SCOPED_TRACE(extension.toStdString());
        // Fetched anew in each round because the round before changed the first note: the JSON
        // round starts from "Changed while saving md".
        const QList<TranscriptionRecord> records = workspace.recordsForExport();
        ASSERT_EQ(records.size(), 2);
        const QByteArray before = rendered(format, records);
        workspace.exportRecords(records, format);
        ASSERT_FALSE(savePanel.requests.empty());
        EXPECT_EQ(
            savePanel.requests.back(),
            (TranscriptExportSavePanel::Request{"dantrel-export." + extension, filter, extension}));
        // An edit while the panel is open does not reach the file.
        manager->updateRecord(manager->record(first.id).value(),
                              QStringLiteral("Changed while saving ") + extension);
        const QString location = folder.filePath("export." + extension);
        savePanel.answer(location);
        EXPECT_EQ(contents(location), before);
        EXPECT_EQ(alert("exportFailedAlert"), nullptr);
    }

    // Cancelling writes nothing and says nothing.
    workspace.exportRecords(workspace.recordsForExport(), TranscriptExportFormat::txt);
    savePanel.answer(std::nullopt);
    EXPECT_EQ(alert("exportFailedAlert"), nullptr);
}

TEST_F(HistoryViewActionsTest, AFilterThatLeavesNothingExportsTheEmptyForm) {
    openLibrary();
    add(QStringLiteral("Yesterday's note"), now.addDays(-1));
    HistoryView& workspace = showView(actionEnvironment());
    // The only note is from the day before, so this filter leaves an empty list while the library
    // itself is not empty.
    workspace.setDateFilter(HistoryDateFilter::today);
    ASSERT_TRUE(workspace.recordsForExport().isEmpty());
    for (const TranscriptExportFormat format :
         {TranscriptExportFormat::json, TranscriptExportFormat::csv}) {
        // An empty list is no failure: the panel is still asked for, and the file gets the
        // format's rendering of no records.
        workspace.exportRecords(workspace.recordsForExport(), format);
        const QString location = folder.filePath("empty." + fileExtension(format));
        savePanel.answer(location);
        EXPECT_EQ(contents(location), rendered(format, {}));
    }
}

// Covers both points where an export can fail: while rendering, before a panel is requested, and
// while writing, after the panel has given a location.
TEST_F(HistoryViewActionsTest, ARenderOrWriteFailureShowsTheExportAlert) {
    openLibrary();
    const TranscriptionRecord note = add(QStringLiteral("A note"), now.addSecs(-60));
    HistoryView& workspace = showView(actionEnvironment());

    // A record a format cannot carry renders nothing: no panel, the alert
    // instead (a duration JSON cannot write, text UTF-8 cannot carry).
    TranscriptionRecord endless = note;
    // JSON has no notation for an infinite number. Only this copy is changed, so the library's
    // note stays valid for the last case.
    endless.duration = std::numeric_limits<double>::infinity();
    TranscriptionRecord halfPair = note;
    // 0xD800 is a high surrogate; with no low surrogate after it, it is not a character and has no
    // valid UTF-8 form.
    halfPair.text = QStringLiteral("half a pair ") + QChar(0xD800);
    const std::tuple<TranscriptionRecord, TranscriptExportFormat, const char*> cases[] = {
        {endless, TranscriptExportFormat::json, "Dantrel couldn't create the JSON export."},
        {halfPair, TranscriptExportFormat::txt, "Dantrel couldn't create the TXT export."},
    };
    for (const auto& [record, format, expected] : cases) {
        SCOPED_TRACE(expected);
        workspace.exportRecords({record}, format);
        // Still empty after either case, which shows that rendering comes before the panel.
        EXPECT_TRUE(savePanel.requests.empty());
        EXPECT_EQ(alertText("exportFailedAlert"), QString::fromUtf8(expected) + tail);
        EXPECT_EQ(alert("exportFailedAlert")->windowTitle(), QStringLiteral("Export Failed"));
    }
    EXPECT_TRUE(
        saveScreenshot(*alert("exportFailedAlert"), QStringLiteral("transcripts-export-failed")));
    // Closed so that the next wait finds the alert of the write failure and not this one.
    alert("exportFailedAlert")->close();

    // A location that cannot be written.
    workspace.exportRecords({note}, TranscriptExportFormat::txt);
    // The parent folder does not exist, so opening the file fails whatever rights the user running
    // the test has.
    savePanel.answer(folder.filePath(QStringLiteral("no such folder/export.txt")));
    const QString message = alertText("exportFailedAlert");
    // The reason in the middle depends on the system, so only the fixed start and end are
    // compared; the length check below then proves that a reason stands between them.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Dantrel couldn't save the export: ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(tail));
    EXPECT_GT(message.size(),
              QStringLiteral("Dantrel couldn't save the export: ").size() + tail.size());
    EXPECT_EQ(workspace.exportErrorMessage() + tail, message);
}

TEST_F(HistoryViewActionsTest, TheRealSavePanelProposesTheNameAndTypeAndSaves) {
    openLibrary();
    add(QStringLiteral("Row to export"), now.addSecs(-60));
    HistoryView::Environment settings = actionEnvironment();
    // With no presenter set, the view falls back to its own file dialog.
    settings.presentSavePanel = {};
    showView(std::move(settings));

    // The menu entry ends in the single ellipsis character, not three dots, and the lookup needs
    // the exact text.
    choose(row(QStringLiteral("Row to export")), QStringLiteral("CSV (.csv)\u2026"));
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return (panel = visible<QFileDialog>("exportSavePanel")) != nullptr; }));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->nameFilters(), QStringList{QStringLiteral("Comma-separated values (*.csv)")});
    // The object name Qt gives the name field of its own file dialog, as with "buttonBox" below. A
    // platform's native dialog has no such children.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("dantrel-export.csv"));
    EXPECT_TRUE(saveScreenshot(*panel, QStringLiteral("transcripts-export-save-panel")));

    // Typed without its extension: the format's own is added.
    const QString location = folder.filePath(QStringLiteral("my export.csv"));
    panel->setDirectory(folder.path());
    // Inserting over the selection replaces the proposed name, as typing would.
    name->selectAll();
    name->insert(folder.filePath(QStringLiteral("my export")));
    auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    // A click on a disabled button does nothing, so this tells a refused name apart from a save
    // that never finishes.
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(runEventLoopUntil([&] { return QFile::exists(location); }));
    // The library holds just this one row, so rendering all its records gives the row's export.
    EXPECT_EQ(contents(location), rendered(TranscriptExportFormat::csv, manager->records()));
    EXPECT_TRUE(runEventLoopUntil([&] { return !visible<QFileDialog>("exportSavePanel"); }));
}

TEST_F(HistoryViewActionsTest, OneRetranscriptionAtATimeAndTheNewRecordIsSelected) {
    openLibrary();
    const TranscriptionRecord older = add(QStringLiteral("Older words"), now.addSecs(-120));
    const TranscriptionRecord source = add(QStringLiteral("Spoken words"), now.addSecs(-60));
    retranscription.holds = true;
    // Ten seconds old against sixty for the source, so the new record is the newest and becomes
    // the first of the manager's records.
    retranscription.derive = [this](const TranscriptionRecord&) {
        return add(QStringLiteral("Heard again"), now.addSecs(-10));
    };
    HistoryView& workspace = showView(actionEnvironment());

    choose(row(QStringLiteral("Spoken words")), tiny.displayName());
    // Holds as soon as the menu action returns, since the job is waiting at the gate.
    EXPECT_EQ(workspace.retranscribingRecordID(), source.id);
    ASSERT_NE(row(QStringLiteral("Spoken words")), nullptr);
    EXPECT_TRUE(row(QStringLiteral("Spoken words"))->inputs().isRetranscribing);
    EXPECT_TRUE(saveScreenshot(*row(QStringLiteral("Spoken words")),
                               QStringLiteral("transcripts-row-retranscribing")));

    // While it runs, further requests for any record do nothing.
    workspace.retranscribe(source, tiny);
    // The last record is the oldest, "Older words", so both the running record and a different one
    // are refused.
    workspace.retranscribe(manager->records().constLast(), tiny);
    EXPECT_EQ(retranscription.started.size(), 1U);
    // The window stays usable while the job is held.
    choose(row(QStringLiteral("Older words")), QStringLiteral("Add to Favorites"));
    EXPECT_TRUE(manager->record(older.id)->isFavorite);

    retranscription.release();
    ASSERT_TRUE(runEventLoopUntil([&] { return !workspace.retranscribingRecordID(); }));
    const std::optional<TranscriptionRecord> derived = manager->records().constFirst();
    EXPECT_EQ(derived->text, QStringLiteral("Heard again"));
    EXPECT_EQ(workspace.selectedRecordID(), derived->id);
    // The panel was closed and stays closed.
    EXPECT_EQ(workspace.viewingRecordID(), std::nullopt);
    EXPECT_EQ(detail(), nullptr);
    EXPECT_FALSE(row(QStringLiteral("Spoken words"))->inputs().isRetranscribing);

    // Free again: a new request starts.
    retranscription.holds = false;
    // The earlier job has ended, so the same source is accepted again; with holds off this job
    // runs without stopping at the gate.
    workspace.retranscribe(source, tiny);
    EXPECT_EQ(retranscription.started.size(), 2U);
    ASSERT_TRUE(runEventLoopUntil([&] { return !workspace.retranscribingRecordID(); }));
}

// Unlike a request from a row with the panel closed, one made inside the panel has to move both
// the selection and the open panel to the new record.
TEST_F(HistoryViewActionsTest, ARetranscriptionFromTheOpenPanelSwitchesItToTheNewRecord) {
    openLibrary();
    add(QStringLiteral("Spoken words"), now.addSecs(-60));
    retranscription.derive = [this](const TranscriptionRecord&) {
        return add(QStringLiteral("Heard again"), now.addSecs(-10));
    };
    // Held so that the panel's running mark can be seen before the job ends.
    retranscription.holds = true;
    HistoryView& workspace = showView(actionEnvironment());
    choose(row(QStringLiteral("Spoken words")), QStringLiteral("View Transcript"));
    ASSERT_TRUE(runEventLoopUntil([&] { return detail() != nullptr; }));

    auto* menuButton =
        detail()->findChild<QWidget*>(QStringLiteral("transcriptDetailRetranscribeMenu"));
    ASSERT_NE(menuButton, nullptr);
    // The menu is found as a child of the button, so its entry can be triggered without opening it
    // on screen.
    const QList<QMenu*> menus = menuButton->findChildren<QMenu*>();
    ASSERT_FALSE(menus.isEmpty());
    action(*menus.front(), tiny.displayName())->trigger();
    // detail() is looked up on each pass and tested for null, because the panel may be missing or
    // replaced while events run.
    ASSERT_TRUE(runEventLoopUntil([&] { return detail() && detail()->inputs().isRetranscribing; }));
    retranscription.release();
    ASSERT_TRUE(runEventLoopUntil([&] { return !workspace.retranscribingRecordID(); }));

    const TranscriptionRecord derived = manager->records().constFirst();
    ASSERT_EQ(derived.text, QStringLiteral("Heard again"));
    EXPECT_EQ(workspace.selectedRecordID(), derived.id);
    EXPECT_EQ(workspace.viewingRecordID(), derived.id);
    ASSERT_NE(detail(), nullptr);
    // The panel has to show the new record itself; a changed viewing id alone would not prove
    // that.
    EXPECT_EQ(detail()->inputs().record.id, derived.id);
    EXPECT_FALSE(detail()->inputs().isRetranscribing);
}

TEST_F(HistoryViewActionsTest, AFailedRetranscriptionShowsTheActionAlertAndClearsTheMark) {
    openLibrary();
    const TranscriptionRecord source = add(QStringLiteral("Spoken words"), now.addSecs(-60));
    // The job throws before it reaches derive, which can therefore stay unset.
    retranscription.fails = true;
    HistoryView& workspace = showView(actionEnvironment());
    workspace.retranscribe(source, tiny);
    EXPECT_EQ(alertText("transcriptsActionFailedAlert"),
              QStringLiteral("Dantrel couldn't retranscribe this recording: This Library item no "
                             "longer has playable audio."));
    EXPECT_EQ(alert("transcriptsActionFailedAlert")->windowTitle(),
              QStringLiteral("Transcripts Action Failed"));
    // The mark is already gone while the alert is still open, and the failure has selected
    // nothing.
    EXPECT_EQ(workspace.retranscribingRecordID(), std::nullopt);
    EXPECT_EQ(workspace.selectedRecordID(), std::nullopt);
    EXPECT_TRUE(saveScreenshot(*alert("transcriptsActionFailedAlert"),
                               QStringLiteral("transcripts-action-failed")));
}

TEST_F(HistoryViewActionsTest, PlaybackTogglesOneRecordAndStopsWhenTheWorkspaceIsLeft) {
    openLibrary();
    const TranscriptionRecord first =
        add(QStringLiteral("First take"), now.addSecs(-60), {.audio = audioFile("first.wav")});
    const TranscriptionRecord second =
        add(QStringLiteral("Second take"), now.addSecs(-30), {.audio = audioFile("second.wav")});
    HistoryView& workspace = showView(actionEnvironment());

    workspace.togglePlayback(first);
    EXPECT_EQ(workspace.playbackController().playingRecordID(), first.id);
    EXPECT_TRUE(row(QStringLiteral("First take"))->inputs().isPlaying);
    // Starting the second record stops the first without a separate call: one player is left
    // playing and only the second row is marked.
    workspace.togglePlayback(second);
    EXPECT_EQ(workspace.playbackController().playingRecordID(), second.id);
    EXPECT_FALSE(row(QStringLiteral("First take"))->inputs().isPlaying);
    EXPECT_TRUE(row(QStringLiteral("Second take"))->inputs().isPlaying);
    EXPECT_EQ(players.playingCount(), 1);

    // The file plays to its end: the row shows play again.
    players.made().back()->finished();
    // The end of the file is waited for, unlike the direct toggles above, whose effect on the rows
    // is checked at once.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return !row(QStringLiteral("Second take"))->inputs().isPlaying; }));

    workspace.togglePlayback(first);
    ASSERT_EQ(players.playingCount(), 1);
    // Hiding the view stands for leaving the workspace; it has to stop the player as well as clear
    // the playing id.
    workspace.hide();
    EXPECT_EQ(workspace.playbackController().playingRecordID(), std::nullopt);
    EXPECT_EQ(players.playingCount(), 0);
}

TEST_F(HistoryViewActionsTest, PlaybackFailuresShowTheirMessages) {
    openLibrary();
    const QString vanishing = audioFile("vanishing.wav");
    const TranscriptionRecord gone =
        add(QStringLiteral("Gone take"), now.addSecs(-90), {.audio = vanishing});
    const TranscriptionRecord unreadable =
        add(QStringLiteral("Noise"), now.addSecs(-60), {.audio = audioFile("noise.wav")});
    HistoryView& workspace = showView(actionEnvironment());
    // The row was built while the file existed. The steps below show that the view checks again
    // when the action runs and does not rely on this value.
    ASSERT_TRUE(row(QStringLiteral("Gone take"))->inputs().canPlayAudio);

    // The audio disappears after the row was built.
    QFile::remove(QUrl(vanishing).toLocalFile());
    workspace.togglePlayback(gone);
    EXPECT_EQ(alertText("transcriptsActionFailedAlert"),
              QStringLiteral("This transcription no longer has retained audio to play back."));
    workspace.revealAudio(gone);
    EXPECT_EQ(alertText("transcriptsActionFailedAlert"),
              QStringLiteral("This transcription no longer has retained audio to reveal."));

    // The script lists plain local paths, so the record's URL is converted first.
    players.unreadable.insert(
        QUrl(unreadable.audioFileIdentifier.value()).toLocalFile().toStdString());
    workspace.togglePlayback(unreadable);
    EXPECT_EQ(alertText("transcriptsActionFailedAlert"),
              QStringLiteral("Dantrel couldn't start playback: ") +
                  QString::fromUtf8(test::ScriptedAudioPlayers::unreadableDescription));
    players.unreadable.clear();
    // The file can be opened again, but starting it is refused, which leads to a message of its
    // own.
    players.startSucceeds = false;
    workspace.togglePlayback(unreadable);
    EXPECT_EQ(alertText("transcriptsActionFailedAlert"),
              QStringLiteral("Dantrel couldn't start playback: Playback could not start."));
    EXPECT_EQ(workspace.playbackController().playingRecordID(), std::nullopt);
}

TEST_F(HistoryViewActionsTest, RevealAsksTheFileManagerElseOpensTheFolderWithXdgOpen) {
    openLibrary();
    const QString audio = audioFile("kept take.wav");
    const TranscriptionRecord kept =
        add(QStringLiteral("Kept take"), now.addSecs(-60), {.audio = audio});
    test::FakeFileManager fileManager;
    // Without its name on the bus the fake would get no call, and the first half would time out
    // for the wrong reason.
    ASSERT_TRUE(fileManager.isRegistered());
    HistoryView::Environment settings = actionEnvironment();
    settings.desktop = test::fileManagerDesktop({.service = fileManager.serviceName()});
    showView(std::move(settings));
    choose(row(QStringLiteral("Kept take")), QStringLiteral("Show Audio in File Manager"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shownItems().isEmpty(); }));
    // The request carries a list with one fully encoded URL: the space in "kept take.wav" arrives
    // as "%20".
    EXPECT_EQ(
        fileManager.shownItems().front(),
        QStringList{QUrl::fromLocalFile(QUrl(audio).toLocalFile()).toString(QUrl::FullyEncoded)});

    // No file manager on the bus: xdg-open, found on PATH, gets the folder
    // as its one argument.
    QDir().mkpath(folder.filePath(QStringLiteral("bin")));
    const QString opened = folder.filePath(QStringLiteral("opened.txt"));
    QFile script(folder.filePath(QStringLiteral("bin/xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes the number of arguments and the first one, as in "1|/some/folder". QString::arg fills
    // only the numbered marker, so the "%s" parts reach the shell's printf unchanged.
    script.write(
        QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(opened).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder goes in front, so this script is found before an installed xdg-open. The old
    // value returns when the scope ends.
    const dantrel::test::ScopedEnvironmentVariable path(
        "PATH", folder.filePath(QStringLiteral("bin")).toUtf8() + ':' + qgetenv("PATH"));
    HistoryView::Environment fallback = actionEnvironment();
    fallback.desktop =
        test::fileManagerDesktop({.service = QStringLiteral("org.dantrel.test.NoFileManager")});
    HistoryView& other = showView(std::move(fallback));
    other.revealAudio(kept);
    // Waits for content and not just for the file, because the shell creates the file before
    // printf writes to it.
    ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo(opened).size() > 0; }));
    EXPECT_EQ(QString::fromUtf8(contents(opened)), QStringLiteral("1|") + folder.path());
    EXPECT_EQ(alert("transcriptsActionFailedAlert"), nullptr);
}

} // namespace historyViewActionsTests
} // namespace
} // namespace velmora
