/*
 * Drives the meetings view through whole runs (file imports, retries, reprocessing, live and test
 * captures) and checks what the view, its status card and the meeting store report. A test
 * prepares the engine's outcome with a push call, starts the run through the view, then waits for
 * importing to end or for the session to change phase before reading results, because the work
 * finishes on later turns of the event loop. Seconds pass only when a test advances the fixture's
 * clock. Checks placed between a trigger and its wait look at the state while the run is still
 * under way.
 */
#include "MeetingsViewFixture.h"
#include "Models/AppStateHarness.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/Import/MeetingImportSheet.h"
#include "Velmora/Views/Meetings/Import/MeetingImportStatusCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingFirstValueChecklist.h"
#include "Velmora/Views/Meetings/MeetingListCard.h"
#include "Velmora/Views/Meetings/MeetingListRow.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceSplit.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "Views/Layout/LayoutAudit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::MeetingsViewFixture;

// The helpers read the status card's widgets by object name and use the result directly, so the
// names here must match those the card sets, and each helper belongs to the card form that holds
// its widget.
class MeetingsViewRunTest : public MeetingsViewFixture {
protected:
    // The view is not shown yet at this point. Each test calls showView itself, so meetings can be
    // added before the view first appears.
    void SetUp() override {
        MeetingsViewFixture::SetUp();
        openLibrary();
    }
    // Picks `file` through the panel and presses Import in the sheet.
    void importThroughTheSheet(const std::filesystem::path& file, const QString& title = {}) {
        // The file must be set before the picker opens, since the fixture's panel answers with it.
        // With nothing set the panel counts as cancelled and no sheet appears.
        nextPick = file;
        view->openImportPicker();
        MeetingImportSheet* sheet = view->importSheet();
        ASSERT_NE(sheet, nullptr);
        // A null title, the default, leaves the field as the sheet filled it. A blank title such
        // as three spaces is not null, so it is typed in and replaces that text.
        if (!title.isNull()) {
            sheet->findChild<QLineEdit*>("meetingImportTitleField")->setText(title);
        }
        // The click runs its handlers at once, and one pass of the event loop then delivers what
        // they posted, so callers can check straight away that the sheet is gone and the run is
        // under way.
        sheet->findChild<QPushButton*>("meetingImportButton")->click();
        QCoreApplication::processEvents();
    }
    // This is the running form's title. It reads "Transcribing Board prep" during a run and starts
    // with "Cancelling" once a cancellation is requested.
    QString runningTitle() const {
        return view->statusCard().findChild<VLSymbolLabel*>("meetingImportTitle")->text();
    }
    QString runningDetail() const {
        return view->statusCard().findChild<VLLabel*>("meetingImportDetail")->text();
    }
    QPushButton* cancelButton() const {
        return view->statusCard().findChild<QPushButton*>("cancelImportButton");
    }
    // Success and error messages share this one label, so check the card's form as well to tell
    // which of the two is showing.
    QString bannerText() const {
        return view->statusCard().findChild<VLSymbolLabel*>("meetingImportBannerText")->text();
    }
    // Builds a meeting marked as imported from a file, by its source configuration and its one
    // asset, so a retry takes the import path and not the live one. Only a failed meeting gets a
    // failure reason. The source path is just recorded, so a test may pass a file that does not
    // exist.
    MeetingCaptureRecord importedMeeting(const QString& title, MeetingCaptureStatus status,
                                         const std::filesystem::path& source) {
        return addMeeting(title, status, 90,
                          status == MeetingCaptureStatus::failed
                              ? std::optional(QStringLiteral("Engine stopped."))
                              : std::nullopt,
                          [&source](MeetingCaptureRecord& record) {
                              record.sourceConfiguration = QStringLiteral("importedFile");
                              record.setAssets(
                                  {test::asset(MeetingAssetKind::importedFile,
                                               QString::fromStdString(source.string()))});
                          });
    }
};

TEST_F(MeetingsViewRunTest, AnImportRunsThroughTheCoordinatorAndSelectsItsMeeting) {
    pushText(QStringLiteral("Please send the budget by Friday."));
    // With another meeting already in the store, ending up on the imported one shows that the
    // selection really followed the import.
    addMeeting(QStringLiteral("Earlier sync"), MeetingCaptureStatus::ready, 500);
    showView(1400);
    // A cancelled panel changes nothing.
    view->openImportPicker();
    // No file has been set for the panel yet, so it is shown once and returns nothing.
    EXPECT_EQ(pickerShown, 1);
    EXPECT_EQ(view->importSheet(), nullptr);

    importThroughTheSheet(recording(QStringLiteral("weekly-sync_NOTES.wav")),
                          QStringLiteral("   "));
    EXPECT_FALSE(view->showingImportSheet());
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    // A blank title imports under the file's name.
    ASSERT_TRUE(view->importFeedback());
    // The fallback title is the file name without its extension, with case, hyphen and underscore
    // kept: weekly-sync_NOTES.wav gives weekly-sync_NOTES.
    EXPECT_EQ(*view->importFeedback(), "Imported weekly-sync_NOTES");
    EXPECT_FALSE(view->importError());
    // The new meeting is expected at the front of the list, ahead of "Earlier sync".
    const MeetingCaptureRecord imported = store->meetings().constFirst();
    EXPECT_EQ(imported.title, "weekly-sync_NOTES");
    EXPECT_EQ(imported.status(), MeetingCaptureStatus::ready);
    EXPECT_EQ(view->selectedMeetingID(), imported.id);
    EXPECT_EQ(view->statusCard().form(), MeetingImportStatusCard::Form::feedback);
    EXPECT_EQ(bannerText(), "Imported weekly-sync_NOTES");
    // The in-flight title and the stage describe a run under way, so both must be empty again once
    // it has ended.
    EXPECT_EQ(view->importInFlightTitle(), std::nullopt);
    EXPECT_EQ(view->importStageText(), std::nullopt);
    EXPECT_EQ(engine.profiles().value(0), std::nullopt);
}

TEST_F(MeetingsViewRunTest, CancellingARunningImportEndsAsCancelledAndKeepsTheMeeting) {
    // The engine holds this run until it is told to stop, which keeps the running state in place
    // long enough to inspect.
    pushWaitForStop();
    showView(1400);
    importThroughTheSheet(recording(QStringLiteral("board.wav")), QStringLiteral("Board prep"));
    // The record is stored while the engine is still working, so this waits for the store and not
    // for the import to end.
    ASSERT_TRUE(waitFor([this] { return !store->meetings().isEmpty(); }));
    // The record is selected as soon as it exists.
    EXPECT_EQ(view->selectedMeetingID(), store->meetings().constFirst().id);
    ASSERT_TRUE(view->isImporting());
    EXPECT_EQ(view->statusCard().form(), MeetingImportStatusCard::Form::running);
    EXPECT_EQ(runningTitle(), "Transcribing Board prep");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "meetings-running"));

    // A second run is refused while this one is in flight.
    const MeetingCaptureRecord other =
        importedMeeting(QStringLiteral("Other"), MeetingCaptureStatus::ready, "/tmp/none.wav");
    view->reprocessImportedMeeting(other, test::recommendation("p", "Profile", "d"));
    // A refused run leaves no trace: the title still names the first import and no second
    // coordinator was made.
    EXPECT_EQ(view->importInFlightTitle(), "Board prep");
    EXPECT_EQ(coordinatorsMade, 1);

    cancelButton()->click();
    // Cancelling is a request first. The button is disabled and the title changes at once, while
    // the import counts as running until the engine returns. No events are processed between the
    // click and these checks, so the card has to update within the click.
    EXPECT_TRUE(view->importCancellationRequested());
    EXPECT_FALSE(cancelButton()->isEnabled());
    EXPECT_TRUE(runningTitle().startsWith("Cancelling"));
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    EXPECT_EQ(view->importError(), "Import cancelled");
    EXPECT_EQ(view->statusCard().form(), MeetingImportStatusCard::Form::error);
    // The request is cleared with the run it belonged to, so it cannot carry over into the next
    // one.
    EXPECT_FALSE(view->importCancellationRequested());
    const QList<MeetingCaptureRecord> meetings = store->meetings();
    // The two are "Board prep", kept as failed after its cancellation, and "Other", added above.
    // The search goes by title, so the order of the list does not matter here.
    ASSERT_EQ(meetings.size(), 2);
    EXPECT_TRUE(std::any_of(meetings.cbegin(), meetings.cend(), [](const MeetingCaptureRecord& m) {
        return m.title == "Board prep" && m.status() == MeetingCaptureStatus::failed;
    }));
}

TEST_F(MeetingsViewRunTest, ARunThatReturnsAfterItsCancellationCountsAsCancelled) {
    // The engine finishes while the cancellation is already requested.
    pushText(QStringLiteral("Done anyway."), [this] { view->cancelImport(); });
    showView(1400);
    importThroughTheSheet(recording(QStringLiteral("late.wav")), QStringLiteral("Late"));
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    EXPECT_EQ(view->importError(), "Import cancelled");
    // The engine did deliver its text, yet the earlier request decides the outcome, so there is an
    // error and no success message.
    EXPECT_FALSE(view->importFeedback());
    ASSERT_FALSE(store->meetings().isEmpty());
    // Being cancelled does not take the selection away from the meeting the run created.
    EXPECT_EQ(view->selectedMeetingID(), store->meetings().constFirst().id);
}

TEST_F(MeetingsViewRunTest, AFailedImportShowsItsErrorOutsideTheSheetOnly) {
    pushFailure(QStringLiteral("The decoder gave up."));
    showView(1400);
    importThroughTheSheet(recording(QStringLiteral("broken.wav")), QStringLiteral("Broken"));
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    ASSERT_TRUE(view->importError());
    // The view may put words of its own around the engine's message, so only the presence of that
    // message is checked.
    EXPECT_TRUE(view->importError()->contains("The decoder gave up."));
    EXPECT_EQ(view->statusCard().form(), MeetingImportStatusCard::Form::error);
    EXPECT_EQ(bannerText(), *view->importError());

    // With the sheet open the error shows in the sheet, not in the card; a
    // new pick clears it.
    nextPick = recording(QStringLiteral("again.wav"));
    view->openImportPicker();
    EXPECT_FALSE(view->importError());
    EXPECT_EQ(view->statusCard().form(), MeetingImportStatusCard::Form::none);
    view->importSheet()->findChild<QPushButton*>("meetingImportCancelButton")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->showingImportSheet());
    // Dismissing the sheet also drops the picked file, so a later import cannot start from it by
    // accident.
    EXPECT_FALSE(view->selectedImportURL());
}

TEST_F(MeetingsViewRunTest, APickedFileGoneBeforeImportFailsTheRunWithoutFreezing) {
    showView(1400);
    const std::filesystem::path file = recording(QStringLiteral("gone.wav"));
    nextPick = file;
    view->openImportPicker();
    // The file disappears after the sheet has taken it and before Import is pressed, so the run
    // itself has to notice. The shared import helper does both steps in one call and leaves no
    // room for this.
    std::filesystem::remove(file);
    view->importSheet()->findChild<QPushButton*>("meetingImportButton")->click();
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    EXPECT_TRUE(view->importError());
    EXPECT_FALSE(view->importFeedback());
    // Without a chosen file an import does nothing.
    view->startImport(QStringLiteral("Nothing"), std::nullopt,
                      MeetingImportProcessingPreference::standard);
    // Read directly after the call, with no events processed in between, so a run that had started
    // would still show here.
    EXPECT_FALSE(view->isImporting());
}

TEST_F(MeetingsViewRunTest, TheStatusCardTicksEverySecondAndWarnsWhenStale) {
    pushWaitForStop();
    showView(1400);
    importThroughTheSheet(recording(QStringLiteral("long.wav")), QStringLiteral("Long call"));
    ASSERT_TRUE(view->isImporting());
    // No time has passed on the clock and the card already says 1 sec. After 2 s it says 2 sec, so
    // the first value is a minimum of one and not a count that starts at one.
    EXPECT_TRUE(runningDetail().startsWith("Elapsed: 1 sec."));
    clock.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(runningDetail().startsWith("Elapsed: 2 sec."));
    // The panel is looked up once and read again after the run turns stale, so the card must
    // recolour this same widget and not build a new one.
    auto* panel = view->statusCard().findChild<VLTintedPanel*>("meetingImportRunning");
    EXPECT_EQ(panel->fill(), VLColor::withOpacity(VLColor::accent(), 0.05));
    // Checks both sides of the limit: 2 s + 597 s = 599 s is not yet stale, and one more second
    // makes 600 s, ten minutes, which is.
    clock.advance(597s);
    EXPECT_FALSE(runningDetail().contains("looks stuck"));
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->fill(), VLColor::withOpacity(VLColor::warning(), 0.05));
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "meetings-running-stale"));
    // The engine is still holding the run, so it has to be cancelled for the import to end before
    // the test does.
    view->cancelImport();
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
}

TEST_F(MeetingsViewRunTest, RetryAndReprocessOfImportedMeetings) {
    const std::filesystem::path source = recording(QStringLiteral("source.wav"));
    const MeetingCaptureRecord failed =
        importedMeeting(QStringLiteral("Failed import"), MeetingCaptureStatus::failed, source);
    showView(1400);

    pushFailure(QStringLiteral("Still broken."));
    view->retryMeetingProcessing(failed);
    // The stage and the safety text are read before the wait because they describe the run in
    // progress, and the stage is cleared when it ends.
    EXPECT_EQ(view->importStageText(), "Retrying");
    EXPECT_EQ(view->importSafetyDetail(), "Retry uses the preserved source audio and keeps this "
                                          "meeting retryable if it fails again.");
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    ASSERT_TRUE(view->importError());
    // The message is a fixed opening that tells the user the audio is kept, followed by the
    // engine's own reason.
    EXPECT_TRUE(view->importError()->startsWith(
        "Retry failed. The preserved source audio remains attached. "));
    EXPECT_TRUE(view->importError()->contains("Still broken."));

    pushText(QStringLiteral("It works now."));
    // The first retry changed the stored meeting, so the record is read again. The copy made at
    // the start no longer matches it.
    view->retryMeetingProcessing(store->meeting(failed.id).value());
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    EXPECT_EQ(view->importFeedback(), "Re-transcribed Failed import");
    EXPECT_EQ(view->selectedMeetingID(), failed.id);

    pushText(QStringLiteral("Even better now."));
    view->reprocessImportedMeeting(store->meeting(failed.id).value(),
                                   test::recommendation("speech", "Speech pass", "Cuts at speech"));
    // The title joins the meeting's title and the recommendation's title, so two passes over one
    // meeting can be told apart.
    EXPECT_EQ(view->importInFlightTitle(), "Failed import · Speech pass");
    EXPECT_EQ(view->importStageText(), "Reprocessing");
    ASSERT_TRUE(waitFor([this] { return !view->isImporting(); }));
    EXPECT_EQ(view->importFeedback(), "Reprocessed Failed import");

    // A meeting that cannot be retried changes nothing, not even a message.
    const MeetingCaptureRecord gone = importedMeeting(
        QStringLiteral("Gone source"), MeetingCaptureStatus::failed, "/tmp/not-here-at-all.wav");
    // The source file is missing, so the retry is turned down before a run begins and the message
    // of the previous run stays in place.
    view->retryMeetingProcessing(gone);
    EXPECT_FALSE(view->isImporting());
    EXPECT_EQ(view->importFeedback(), "Reprocessed Failed import");
    // With an empty reason the fixed opening stands alone, including its trailing space.
    EXPECT_EQ(MeetingImportRetranscriptionPresentationSupport::failureMessage(
                  MeetingImportRetranscriptionKind::retry, QString()),
              "Retry failed. The preserved source audio remains attached. ");
}

TEST_F(MeetingsViewRunTest, RetryingALiveMeetingResetsItAndPostProcessesIt) {
    const std::filesystem::path microphone = recording(QStringLiteral("mic.wav"));
    const MeetingCaptureRecord live =
        addMeeting(QStringLiteral("Live call"), MeetingCaptureStatus::failed, 90,
                   QStringLiteral("Stopped early."), [&microphone](MeetingCaptureRecord& record) {
                       record.setAssets({test::asset(MeetingAssetKind::microphone,
                                                     QString::fromStdString(microphone.string()))});
                       record.setTranscriptArtifacts({test::transcript("You", "Old words")});
                   });
    // A second meeting gives the selection somewhere else to be, so finding it on the live call
    // afterwards is the retry's doing.
    addMeeting(QStringLiteral("Newest"), MeetingCaptureStatus::ready, 1);
    showView(1400);
    // Without a post-processor nothing happens.
    view->retryMeetingProcessing(live);
    EXPECT_EQ(store->meeting(live.id)->status(), MeetingCaptureStatus::failed);

    QList<QUuid> asked;
    // The factory notes each meeting it is asked about. The list must end up holding this one id
    // once, which shows that a single retry makes a single post-processor.
    session->setPostProcessorFactory([this, &asked](const QUuid& id) {
        asked << id;
        return std::make_shared<MeetingLivePostProcessor>(
            *store, [this] { return engine.coordinator(); }, summarization(), entityExtraction(),
            MeetingLivePostProcessor::TranscriptionSettings{});
    });
    pushText(QStringLiteral("Fresh words from the retry."));
    view->retryMeetingProcessing(store->meeting(live.id).value());
    EXPECT_EQ(asked, QList<QUuid>{live.id});
    EXPECT_EQ(view->selectedMeetingID(), live.id);
    // A live retry does not count as an import, so there is no import end to wait for and the test
    // follows the meeting's status instead.
    EXPECT_FALSE(view->isImporting());
    // Read before any events are processed: the retry clears the old reason and leaves the failed
    // status within the call itself.
    const MeetingCaptureRecord reset = store->meeting(live.id).value();
    EXPECT_FALSE(reset.failureReason);
    EXPECT_NE(reset.status(), MeetingCaptureStatus::failed);
    // Either final status ends the wait. Failed can be accepted because the reset was just seen to
    // leave it, so meeting it again would mean the new pass is over.
    ASSERT_TRUE(waitFor([&] {
        return store->meeting(live.id)->status() == MeetingCaptureStatus::ready ||
               store->meeting(live.id)->status() == MeetingCaptureStatus::failed;
    }));
    EXPECT_NE(store->meeting(live.id)->transcriptArtifacts().value(0).text, "Old words");
}

TEST_F(MeetingsViewRunTest, LiveAndTestCaptureActionsDriveTheSessionAndTheSelection) {
    addMeeting(QStringLiteral("Earlier"), MeetingCaptureStatus::ready, 300);
    showView(1400);
    view->setLiveMeetingTitle(QStringLiteral("Weekly sync"));
    // The same action starts a capture when the session is idle and stops it when one is running,
    // as the second call below does.
    view->triggerLiveCaptureAction();
    ASSERT_TRUE(waitFor([this] { return session->phase() == MeetingLiveCapturePhase::capturing; }));
    ASSERT_EQ(backend->starts.size(), 1);
    const QUuid captured = session->activeMeetingID().value();
    EXPECT_EQ(view->selectedMeetingID(), captured);

    // A finished normal capture is selected and keeps the search.
    store->setSearchQuery(QStringLiteral("Weekly"));
    view->triggerLiveCaptureAction();
    ASSERT_TRUE(waitFor([this] { return session->phase() == MeetingLiveCapturePhase::idle; }));
    EXPECT_EQ(view->selectedMeetingID(), captured);
    // Finishing the capture empties the title field, so the next capture does not inherit "Weekly
    // sync".
    EXPECT_EQ(view->liveMeetingTitle(), QString());
    EXPECT_EQ(store->searchQuery(), "Weekly");

    // While starting, the button does nothing.
    backend->startGate.emplace();
    view->triggerMeetingTestCaptureAction();
    // The closed gate holds the backend inside its start, which keeps the session in the starting
    // phase for the checks that follow.
    ASSERT_EQ(session->phase(), MeetingLiveCapturePhase::starting);
    view->triggerLiveCaptureAction();
    view->triggerMeetingTestCaptureAction();
    // One start came from the normal capture and one from the held test capture. The two extra
    // presses added none.
    EXPECT_EQ(backend->starts.size(), 2);
    backend->startGate->open();
    ASSERT_TRUE(waitFor([this] { return session->phase() == MeetingLiveCapturePhase::capturing; }));
    const QUuid testCapture = session->activeMeetingID().value();

    // The test capture stops itself after 30 s, clears the search and is the
    // selected proof.
    clock.advance(30s);
    ASSERT_TRUE(waitFor([this] { return session->phase() == MeetingLiveCapturePhase::idle; }));
    EXPECT_EQ(store->searchQuery(), QString());
    EXPECT_EQ(view->selectedMeetingID(), testCapture);
    EXPECT_TRUE(view->selectedMeetingIsLatestTestCaptureProof());

    // A failed start takes the focus off the title.
    backend->startGate.reset();
    // The gate is removed first so that this start runs straight on to its failure and does not
    // wait to be let through.
    backend->startFailure = "The microphone is busy.";
    view->setLiveMeetingTitleFocused(true);
    view->triggerLiveCaptureAction();
    ASSERT_TRUE(waitFor([this] { return !view->liveMeetingTitleFocused(); }));
}

TEST_F(MeetingsViewRunTest, ATestCaptureUnderWayKeepsBothLiveCaptureCardsReadable) {
    addMeeting(QStringLiteral("Earlier"), MeetingCaptureStatus::ready, 300);
    // Each width goes through a complete capture and ends idle, so the next round can start its
    // own.
    for (const int width : {900, 1240}) {
        SCOPED_TRACE(width);
        showView(width);
        view->triggerMeetingTestCaptureAction();
        ASSERT_TRUE(
            waitFor([this] { return session->phase() == MeetingLiveCapturePhase::capturing; }));
        // Time moves in three steps of 1 s, with layout requests delivered after each, so the
        // cards are laid out again as their text changes. The sum is the 0:03 expected below.
        for (int turn = 0; turn < 3; ++turn) {
            clock.advance(1s);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        const QWidget* section = view->findChild<QWidget*>(QStringLiteral("liveCaptureSection"));
        ASSERT_NE(section, nullptr);
        // A running time; the meeting being captured offers no playback
        // and no deletion while its files are written.
        auto* elapsed = visible<QLabel>(QStringLiteral("liveCaptureElapsed"));
        ASSERT_NE(elapsed, nullptr);
        EXPECT_EQ(elapsed->text(), QStringLiteral("Recording 0:03"));
        ASSERT_EQ(view->selectedMeetingID(), session->activeMeetingID());
        // The lookup gives null when no visible widget has the name, so null here means the
        // control is not offered.
        EXPECT_EQ(visible<QWidget>(QStringLiteral("sourcePlaybackButton")), nullptr);
        EXPECT_EQ(visible<QWidget>(QStringLiteral("deleteMeetingButton")), nullptr);
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            *view, QStringLiteral("meetings-test-capture-%1").arg(width)));
        // An empty list means the audit found nothing to report. Otherwise its findings are
        // printed with the failure.
        const QStringList findings = test::LayoutAudit::findings(*section);
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
        // With the 3 s already spent this makes 33 s, past the 30 s at which a test capture stops
        // itself.
        clock.advance(30s);
        ASSERT_TRUE(waitFor([this] { return session->phase() == MeetingLiveCapturePhase::idle; }));
    }
}

// A test capture whose two tracks the engine cannot transcribe (the
// selected model's file would not load), through the capture session, the
// real post-processor and the real whisper engine: its row and its detail
// keep the failure's sentence and action, nothing says the proof is ready,
// and the durations are the 30 s it recorded.
TEST_F(MeetingsViewRunTest, ATestCaptureWhoseTracksFailInTheEngineSaysWhyAndHowLongItRan) {
    test::AppStateHarness engineHarness;
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    // The broken file is in place before the rescan, so the model manager can find it and have it
    // selected as the active model.
    engineHarness.placeBrokenModel(small.id);
    engineHarness.rescan();
    engineHarness.modelManager->selectModel(small);
    AppState& state = engineHarness.makeState();
    test::AppStateHarness::settle();

    const std::filesystem::path tone = recording(QStringLiteral("tone.wav"));
    // Both tracks get a copy of the same recording when the capture starts, so there is audio for
    // post-processing to work on and the failure can come from the engine.
    backend->onStart = [tone](const MeetingLiveCaptureRequest& request) {
        std::filesystem::copy_file(tone, request.microphoneAssetURL);
        std::filesystem::copy_file(tone, request.systemAudioAssetURL);
    };
    // The coordinator comes from this application state and not from the fixture's engine, so the
    // prepared outcomes used by the other tests play no part here.
    session->setPostProcessorFactory([this, &state](const QUuid&) {
        return std::make_shared<MeetingLivePostProcessor>(
            *store, [&state] { return state.makeAudioFileTranscriptionCoordinator(); },
            summarization(), entityExtraction(), MeetingLivePostProcessor::TranscriptionSettings{});
    });
    // The workspace hears of the engine what the home hears, as the model
    // manager learns that the model would not load.
    WhisperModelManager& models = *engineHarness.modelManager;
    // The lists are read from the model manager on each call, so the verdict changes once the
    // model has been marked as damaged.
    engineVerdictSource = [&models, small] {
        return DictationEngineReadiness::evaluate({
            .activeModelId = models.activeModelId(),
            .downloadedModels = models.downloadedModels(),
            .damagedModelIds = models.damagedModelIds(),
            .recommendedModel = small,
        });
    };
    showView(1400);
    view->triggerMeetingTestCaptureAction();
    ASSERT_TRUE(waitFor([this] { return session->phase() == MeetingLiveCapturePhase::capturing; }));
    const QUuid id = session->activeMeetingID().value();
    clock.advance(30s);
    // Both conditions are needed: the session going idle ends the recording, while the failed
    // status comes from the post-processing of its tracks.
    ASSERT_TRUE(waitFor([&] {
        return session->phase() == MeetingLiveCapturePhase::idle &&
               store->meeting(id)->status() == MeetingCaptureStatus::failed;
    }));
    QCoreApplication::processEvents();
    ASSERT_EQ(view->selectedMeetingID(), id);
    EXPECT_TRUE(view->selectedMeetingIsLatestTestCaptureProof());

    const QString sentence = QStringLiteral(
        "Dantrel couldn't transcribe either live meeting track. The Small model could not be "
        "loaded.");
    const QString duration = QStringLiteral("0:30");
    MeetingListRow* row = nullptr;
    // Rows are matched by accessible name, which is the meeting's title. The loop runs to the end,
    // so the last match would win.
    for (MeetingListRow* candidate : view->split().list().rows()) {
        row = candidate->accessibleName() == store->meeting(id)->title ? candidate : row;
    }
    ASSERT_NE(row, nullptr);
    // The preview may be cut to fit the row, so the comparison uses the full text behind it.
    EXPECT_EQ(row->findChild<VLTruncatedText*>(QStringLiteral("meetingRowPreview"))->fullText(),
              sentence);
    EXPECT_EQ(row->findChild<VLLabel*>(QStringLiteral("meetingRowDuration"))->text(), duration);

    auto* reason = visible<MeetingNotice>(QStringLiteral("failureReasonWarning"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), sentence);
    auto* recovery = visible<QAbstractButton>(QStringLiteral("failureRecoveryButton"));
    ASSERT_NE(recovery, nullptr);
    EXPECT_EQ(recovery->text(), QStringLiteral("Open Dictation Settings"));
    EXPECT_EQ(visible<QWidget>(QStringLiteral("proofReadyBanner")), nullptr);
    auto* badge = visible<QWidget>(QStringLiteral("durationBadge"));
    ASSERT_NE(badge, nullptr);
    QStringList badgeTexts;
    for (const QLabel* label : badge->findChildren<QLabel*>()) {
        badgeTexts.append(label->text());
    }
    EXPECT_TRUE(badgeTexts.contains(duration)) << badgeTexts.join(u',').toStdString();
    // The total counts whole minutes, so the same 30 s that the badge shows as 0:30 reads 0 min
    // here.
    auto* totals = visible<QWidget>(QStringLiteral("durationStat"));
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->findChild<VLLabel*>(QStringLiteral("statValue"))->text(),
              QStringLiteral("0 min"));
    // The sentence reads once in the detail and once in the row, and no text
    // anywhere claims the capture succeeded or shows the model's path.
    const QString modelFile = engineHarness.folder.filePath(QStringLiteral("Models/") + small.name);
    // Hidden labels can still hold text from another state, so the check covers just those on
    // screen.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("proof ready")))
                << label->text().toStdString();
            EXPECT_FALSE(label->text().contains(QStringLiteral("\u2713")))
                << label->text().toStdString();
            EXPECT_FALSE(label->text().contains(modelFile)) << label->objectName().toStdString();
        }
    }
    // Notices are checked through their own text as well, with the same rule about visibility.
    for (const MeetingNotice* notice : window->findChildren<MeetingNotice*>()) {
        if (notice->isVisible()) {
            EXPECT_FALSE(notice->text().contains(QStringLiteral("proof ready")))
                << notice->text().toStdString();
        }
    }
    // The preparation card claims no readiness, and says the test failed
    // and why, with no success mark.
    auto* headline = visible<QLabel>(QStringLiteral("readinessHeadline"));
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->text(), QStringLiteral("Small would not load"));
    EXPECT_NE(visible<QWidget>(QStringLiteral("engineSettingsButton")), nullptr);
    auto* outcome = visible<MeetingNotice>(QStringLiteral("testCaptureNotice"));
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->text(), QStringLiteral("The test capture failed: ") + sentence);
    EXPECT_NE(outcome->label().symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(outcome->label().color(), VLColor::warning());
    auto* checklist = visible<MeetingFirstValueChecklist>(QStringLiteral("firstValueChecklist"));
    ASSERT_NE(checklist, nullptr);
    // A test capture that failed completes neither step: the capture did not succeed and there is
    // no local transcript from it.
    EXPECT_FALSE(checklist->completedSteps().contains(QStringLiteral("test-capture")));
    EXPECT_FALSE(checklist->completedSteps().contains(QStringLiteral("local-transcript")));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*window, QStringLiteral("meetings-test-capture-failed")));
}

} // namespace
} // namespace velmora
