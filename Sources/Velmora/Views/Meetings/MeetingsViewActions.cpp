/*
 * Carries out the workspace's import, retry, delete and live capture actions. An import passes
 * from the file picker through the sheet to startImport, with the pick held in selectedImportURL_
 * until a run takes it or the sheet goes. From then on the run's listener callbacks set the fields
 * that the status card shows, and each change to them ends in refreshStatusCard. Capture and
 * post-processing calls are coroutines started here and not waited for, so these methods return
 * while the work is still going on.
 */
#include "Velmora/Views/Meetings/Detail/MeetingDeleteConfirmation.h"
#include "Velmora/Views/Meetings/Import/MeetingImportPanel.h"
#include "Velmora/Views/Meetings/Import/MeetingImportSheet.h"
#include "Velmora/Views/Meetings/MeetingsView.h"
#include "VelmoraCore/Library/Meetings/MeetingAssetKind.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetrySupport.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcMeetingsView, "com.dantrel.MeetingsView")

// Awaits a capture-session call that reports its own failures; answers
// whether it threw.
QCoro::Task<bool> failed(QCoro::Task<> call) {
    try {
        // The task is a by-value parameter, so this coroutine's frame owns it for as long as the
        // await is suspended.
        co_await std::move(call);
    } catch (...) {
        co_return true;
    }
    co_return false;
}

// Waits for the start to finish and, if it threw, takes the focus off the live title. The view is
// held by QPointer because it may be destroyed during the await; a plain pointer would dangle
// here.
QCoro::Task<> startCapture(QPointer<MeetingsView> view, QCoro::Task<> start) {
    const bool didFail = co_await failed(std::move(start));
    if (didFail && view) {
        view->setLiveMeetingTitleFocused(false);
    }
}

QCoro::Task<> stopCapture(QCoro::Task<> stop) {
    // The answer is dropped: a stop that throws changes nothing in the view, and the exception
    // ends here.
    co_await failed(std::move(stop));
}

// Both parameters are taken by value on purpose: the frame's shared_ptr keeps the processor alive
// until its work ends, although the caller has long returned by then.
QCoro::Task<> postProcess(std::shared_ptr<MeetingLivePostProcessor> processor, QUuid meetingID) {
    try {
        QCoro::Task<> processing = processor->process(meetingID);
        co_await std::move(processing);
    } catch (...) {
        // The meeting's own status and reason tell what went wrong.
        qCWarning(lcMeetingsView, "Retried processing of meeting %s ended with a failure",
                  qPrintable(meetingID.toString(QUuid::WithoutBraces)));
    }
}

} // namespace

MeetingImportSheet* MeetingsView::importSheet() const {
    return importSheet_;
}

QMessageBox* MeetingsView::deleteConfirmation() const {
    return deleteConfirmation_;
}

void MeetingsView::openImportPicker() {
    const QPointer<MeetingsView> self(this);
    const std::optional<std::filesystem::path> chosen = environment_.chooseImportFile
                                                            ? environment_.chooseImportFile(*this)
                                                            : MeetingImportPanel::choose(*this);
    // The panel runs an event loop of its own, in which the view may go.
    if (!self || !chosen) {
        return;
    }
    // The old error goes and the new pick is stored before the sheet is built, because
    // showImportSheet reads both. A cancelled panel has already returned above, leaving an earlier
    // pick and error as they were.
    importError_ = std::nullopt;
    selectedImportURL_ = *chosen;
    showImportSheet();
    refreshStatusCard();
}

// Needs a pick: selectedImportURL_ is dereferenced without a check.
void MeetingsView::showImportSheet() {
    if (importSheet_) {
        importSheet_->close();
        importSheet_->deleteLater();
    }
    showingImportSheet_ = true;
    auto* sheet =
        new MeetingImportSheet({
                                   .fileURL = *selectedImportURL_,
                                   .isImporting = isImporting(),
                                   .errorMessage = importError_,
                                   .onImport =
                                       [this](const QString& title, std::optional<QUuid> templateID,
                                              MeetingImportProcessingPreference preference) {
                                           // Asked again at the click, since a run may have begun
                                           // after the sheet was built with its own isImporting
                                           // value.
                                           if (!isImporting()) {
                                               startImport(title, templateID, preference);
                                           }
                                       },
                                   .onCancel =
                                       [this] {
                                           if (!isImporting()) {
                                               closeImportSheet();
                                           }
                                       },
                               },
                               this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet goes, the pick is forgotten unless a run uses it.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // closeImportSheet and startImport null importSheet_ before they close the sheet, so the
        // test fails for them and they do their own tidying. It holds when the current sheet is
        // dismissed by itself.
        if (importSheet_ == sheet) {
            importSheet_ = nullptr;
            showingImportSheet_ = false;
            clearSelectionIfIdle();
        }
    });
    importSheet_ = sheet;
    sheet->open();
}

void MeetingsView::closeImportSheet() {
    showingImportSheet_ = false;
    if (importSheet_) {
        MeetingImportSheet* sheet = importSheet_;
        importSheet_ = nullptr;
        sheet->close();
    }
    clearSelectionIfIdle();
}

// Forgets the pick and the last error, but does nothing while a run is going on, so closing a
// sheet then leaves the status card's state alone.
void MeetingsView::clearSelectionIfIdle() {
    if (isImporting()) {
        return;
    }
    selectedImportURL_ = std::nullopt;
    importError_ = std::nullopt;
    refreshStatusCard();
}

// The callbacks hold a bare this, so they may be called only while the view lives. The selection
// moves as soon as the meeting exists, without waiting for the run to end.
MeetingImportRun::Listener MeetingsView::importRunListener() {
    return {
        .started = [this](const MeetingImportRun::Started& started) { showRunStarted(started); },
        .meetingCreated =
            [this](const MeetingCaptureRecord& meeting) { selectMeeting(meeting.id); },
        .ended = [this](const MeetingImportRun::Ended& ended) { showRunEnded(ended); },
    };
}

// Clears the outcome of the previous run along with setting the new one's fields, so an old
// message can't stand beside a run in progress.
void MeetingsView::showRunStarted(const MeetingImportRun::Started& started) {
    importError_ = std::nullopt;
    importFeedback_ = std::nullopt;
    importInFlightTitle_ = started.title;
    importStartedAt_ = environment_.now();
    importStage_ = started.stage;
    importSafetyDetail_ = started.safetyDetail;
    refreshStatusCard();
}

void MeetingsView::showRunEnded(const MeetingImportRun::Ended& ended) {
    if (ended.meetingToShow) {
        selectMeeting(ended.meetingToShow);
    }
    // Any result other than succeeded puts its message in the error field. The in-flight fields
    // are emptied either way.
    if (ended.result == MeetingImportRun::Ended::Result::succeeded) {
        importFeedback_ = ended.message;
    } else {
        importError_ = ended.message;
    }
    importInFlightTitle_ = std::nullopt;
    importStartedAt_ = std::nullopt;
    importStage_ = std::nullopt;
    importSafetyDetail_ = std::nullopt;
    refreshStatusCard();
}

void MeetingsView::startImport(const QString& title, const std::optional<QUuid>& templateID,
                               MeetingImportProcessingPreference preference) {
    // Without a pick, or when no run can start, nothing changes.
    if (!selectedImportURL_ ||
        !importRun_.startImport({.file = *selectedImportURL_,
                                 .title = title,
                                 .templateID = templateID,
                                 .initialReprocessProfile = initialReprocessProfile(preference)})) {
        return;
    }
    // Reached only once the run has accepted the request. After a refusal the pick and the sheet
    // stay, so the user can try again.
    selectedImportURL_ = std::nullopt;
    showingImportSheet_ = false;
    if (importSheet_) {
        MeetingImportSheet* sheet = std::exchange(importSheet_, nullptr);
        sheet->close();
    }
    refreshStatusCard();
}

void MeetingsView::reprocessImportedMeeting(
    const MeetingCaptureRecord& meeting,
    const TranscriptionReprocessRecommendation& recommendation) {
    runImportRetranscription(meeting, recommendation);
}

void MeetingsView::runImportRetranscription(
    const MeetingCaptureRecord& meeting,
    const std::optional<TranscriptionReprocessRecommendation>& recommendation) {
    // The selection moves only if the run really started; a refused request leaves the user where
    // they were.
    if (!importRun_.isRunning() && importRun_.startRetranscription(meeting, recommendation)) {
        selectMeeting(meeting.id);
    }
}

void MeetingsView::retryImportedMeetingProcessing(const MeetingCaptureRecord& meeting) {
    runImportRetranscription(meeting, std::nullopt);
}

// Only asks the run to stop. The title, stage and start time stay until showRunEnded clears them.
void MeetingsView::cancelImport() {
    if (!importRun_.isRunning()) {
        return;
    }
    importRun_.cancel();
    refreshStatusCard();
}

// Retries by one of two routes: a meeting with an importedFile asset is transcribed again as an
// import run, any other goes through the live capture session's post-processor. Needs
// environment_.detail.fileOperations to be set, as it is dereferenced at once.
void MeetingsView::retryMeetingProcessing(const MeetingCaptureRecord& meeting) {
    if (!MeetingRetrySupport::retryAvailability(meeting, *environment_.detail.fileOperations)
             .isAvailable()) {
        return;
    }
    const QList<MeetingAsset> assets = meeting.assets();
    if (std::any_of(assets.cbegin(), assets.cend(), [](const MeetingAsset& asset) {
            return asset.kind == MeetingAssetKind::importedFile;
        })) {
        retryImportedMeetingProcessing(meeting);
        return;
    }
    const MeetingLiveCaptureSession::PostProcessorFactory& factory =
        environment_.liveCaptureSession.postProcessorFactory();
    if (!factory) {
        return;
    }
    // The processor is obtained before the record is touched. If the order were reversed, a
    // missing processor would leave a stored meeting prepared for a retry that never runs.
    std::shared_ptr<MeetingLivePostProcessor> processor = factory(meeting.id);
    if (!processor) {
        return;
    }
    MeetingCaptureRecord prepared = meeting;
    MeetingRetrySupport::prepareForRetry(prepared);
    // Stored before processing starts, because the processor is handed only the meeting's ID, not
    // this prepared copy.
    environment_.meetingStore.persist(prepared);
    selectMeeting(meeting.id);
    [[maybe_unused]] const QCoro::Task<> processing = postProcess(std::move(processor), meeting.id);
}

void MeetingsView::requestDeleteMeeting(const MeetingCaptureRecord& meeting) {
    // Set before the check for an open alert, so a later request replaces the earlier one: ask for
    // A, then for B while the alert is up, and confirming deletes B.
    meetingToDelete_ = meeting;
    if (deleteConfirmation_) {
        return;
    }
    const MeetingDeleteConfirmation confirmation =
        MeetingDeleteConfirmation::make(QStringLiteral("Delete Meeting"), *this);
    QMessageBox* alert = confirmation.alert;
    QPushButton* confirm = confirmation.confirm;
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        // Runs however the alert ends. Both members are reset first, so the next request opens a
        // new alert, and only the confirm button leads to a deletion.
        deleteConfirmation_ = nullptr;
        const std::optional<MeetingCaptureRecord> pending =
            std::exchange(meetingToDelete_, std::nullopt);
        if (alert->clickedButton() == confirm && pending) {
            deleteMeeting(*pending);
        }
    });
    deleteConfirmation_ = alert;
    alert->open();
}

void MeetingsView::deleteMeeting(const MeetingCaptureRecord& meeting) {
    const MeetingAssetStore assets(environment_.assetStoreOptions);
    environment_.meetingStore.deleteMeeting(meeting, &environment_.historyManager, &assets, true);
    // Only a selection that still points at the deleted meeting is moved. With A and B listed and
    // A selected, deleting A selects B; deleting the last meeting clears the selection.
    if (selectedMeetingID_ == meeting.id) {
        const QList<MeetingCaptureRecord>& meetings = environment_.meetingStore.meetings();
        selectMeeting(meetings.isEmpty() ? std::nullopt
                                         : std::optional<QUuid>(meetings.constFirst().id));
    }
}

// One action that starts or stops depending on the phase. While a start or stop is under way it
// does nothing, so a quick second press can't issue a second call.
void MeetingsView::triggerLiveCaptureAction() {
    MeetingLiveCaptureSession& session = environment_.liveCaptureSession;
    switch (session.phase()) {
    case MeetingLiveCapturePhase::idle: {
        // A QCoro task begins running when called and carries on after its Task object is
        // destroyed, so letting this local go out of scope doesn't cancel the start.
        [[maybe_unused]] const QCoro::Task<> starting = startCapture(
            QPointer<MeetingsView>(this), session.start(liveMeetingTitle(), selectedTemplateID()));
        break;
    }
    case MeetingLiveCapturePhase::capturing: {
        [[maybe_unused]] const QCoro::Task<> stopping = stopCapture(session.stop());
        break;
    }
    case MeetingLiveCapturePhase::starting:
    case MeetingLiveCapturePhase::stopping:
        break;
    }
}

void MeetingsView::triggerMeetingTestCaptureAction() {
    MeetingLiveCaptureSession& session = environment_.liveCaptureSession;
    if (session.phase() != MeetingLiveCapturePhase::idle) {
        return;
    }
    // Takes the chosen template but not the live title. The duration is passed as a plain number
    // of seconds: testCaptureDuration of 30 s becomes 30.0.
    [[maybe_unused]] const QCoro::Task<> starting =
        startCapture(QPointer<MeetingsView>(this),
                     session.startTestCapture(selectedTemplateID(),
                                              static_cast<double>(testCaptureDuration.count())));
}

} // namespace velmora
