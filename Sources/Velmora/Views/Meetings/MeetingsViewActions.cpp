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
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcMeetingsView, "com.dantrel.MeetingsView")

bool isCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Awaits a capture-session call that reports its own failures; answers
// whether it threw.
QCoro::Task<bool> failed(QCoro::Task<> call) {
    try {
        co_await std::move(call);
    } catch (...) {
        co_return true;
    }
    co_return false;
}

QCoro::Task<> startCapture(QPointer<MeetingsView> view, QCoro::Task<> start) {
    const bool didFail = co_await failed(std::move(start));
    if (didFail && view) {
        view->setLiveMeetingTitleFocused(false);
    }
}

QCoro::Task<> stopCapture(QCoro::Task<> stop) {
    co_await failed(std::move(stop));
}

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
    importError_ = std::nullopt;
    selectedImportURL_ = *chosen;
    showImportSheet();
    refreshStatusCard();
}

void MeetingsView::showImportSheet() {
    if (importSheet_) {
        importSheet_->close();
        importSheet_->deleteLater();
    }
    showingImportSheet_ = true;
    auto* sheet =
        new MeetingImportSheet({
                                   .fileURL = *selectedImportURL_,
                                   .isImporting = isImporting_,
                                   .errorMessage = importError_,
                                   .onImport =
                                       [this](const QString& title, std::optional<QUuid> templateID,
                                              MeetingImportProcessingPreference preference) {
                                           if (!isImporting_) {
                                               startImport(title, templateID, preference);
                                           }
                                       },
                                   .onCancel =
                                       [this] {
                                           if (!isImporting_) {
                                               closeImportSheet();
                                           }
                                       },
                               },
                               this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet goes, the pick is forgotten unless a run uses it.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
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

void MeetingsView::clearSelectionIfIdle() {
    if (isImporting_) {
        return;
    }
    selectedImportURL_ = std::nullopt;
    importError_ = std::nullopt;
    refreshStatusCard();
}

void MeetingsView::beginRun(const QString& title, QStringView stage,
                            const std::optional<QString>& safety) {
    isImporting_ = true;
    importCancellationRequested_ = false;
    importError_ = std::nullopt;
    importFeedback_ = std::nullopt;
    importInFlightTitle_ = title;
    importStartedAt_ = environment_.now();
    importStage_ = stage.toString();
    importSafetyDetail_ = safety;
}

std::stop_token MeetingsView::restartRunTask() {
    if (importTask_) {
        importTask_->request_stop();
    }
    importTask_.emplace();
    ++runGeneration_;
    return importTask_->get_token();
}

void MeetingsView::startImport(const QString& title, const std::optional<QUuid>& templateID,
                               MeetingImportProcessingPreference preference) {
    if (!selectedImportURL_ || !environment_.makeImportCoordinator) {
        return;
    }
    const std::filesystem::path file = *selectedImportURL_;
    const QString meetingTitle =
        title.trimmed().isEmpty() ? QString::fromStdString(file.stem().string()) : title;
    beginRun(meetingTitle, importStage, std::nullopt);
    showingImportSheet_ = false;
    selectedImportURL_ = std::nullopt;
    if (importSheet_) {
        MeetingImportSheet* sheet = std::exchange(importSheet_, nullptr);
        sheet->close();
    }
    std::unique_ptr<MeetingImportCoordinator> coordinator = environment_.makeImportCoordinator();
    const std::stop_token stopToken = restartRunTask();
    const RunSettings settings = environment_.runSettings();
    const quint64 generation = runGeneration_;
    MeetingImportCoordinator::ImportRequest request{
        .from = file,
        .title = meetingTitle,
        .templateId = templateID,
        .language = settings.language,
        .backendDisplayName = settings.backendDisplayName,
        .modelName = settings.modelName,
        .processingOptions = settings.processingOptions,
        .initialReprocessProfile = initialReprocessProfile(preference),
        .onMeetingCreated =
            [view = QPointer<MeetingsView>(this), generation](const MeetingCaptureRecord& meeting) {
                if (view && view->runGeneration_ == generation) {
                    view->selectMeeting(meeting.id);
                }
            },
    };
    refreshStatusCard();
    [[maybe_unused]] const QCoro::Task<> running =
        runImport(QPointer<MeetingsView>(this), generation, std::move(coordinator),
                  std::move(request), stopToken);
}

void MeetingsView::reprocessImportedMeeting(
    const MeetingCaptureRecord& meeting,
    const TranscriptionReprocessRecommendation& recommendation) {
    runImportRetranscription(
        meeting, recommendation, reprocessStage,
        meeting.title + QStringLiteral(" · ") + recommendation.profile.displayName,
        QStringLiteral("Reprocessed"), MeetingImportRetranscriptionKind::replacement);
}

void MeetingsView::retryImportedMeetingProcessing(const MeetingCaptureRecord& meeting) {
    runImportRetranscription(meeting, std::nullopt, retryStage, meeting.title,
                             QStringLiteral("Re-transcribed"),
                             MeetingImportRetranscriptionKind::retry);
}

void MeetingsView::runImportRetranscription(
    const MeetingCaptureRecord& meeting,
    const std::optional<TranscriptionReprocessRecommendation>& choice, QStringView stage,
    const QString& inFlightTitle, const QString& successVerb,
    MeetingImportRetranscriptionKind kind) {
    if (isImporting_ || !environment_.makeImportCoordinator) {
        return;
    }
    beginRun(inFlightTitle, stage,
             MeetingImportRetranscriptionPresentationSupport::safetyDetail(kind));
    selectMeeting(meeting.id);
    std::unique_ptr<MeetingImportCoordinator> coordinator = environment_.makeImportCoordinator();
    const std::stop_token stopToken = restartRunTask();
    const RunSettings settings = environment_.runSettings();
    MeetingImportCoordinator::ReprocessRequest request{
        .recommendation = choice,
        .language = settings.language,
        .backendDisplayName = settings.backendDisplayName,
        .modelName = settings.modelName,
        .processingOptions = settings.processingOptions,
    };
    refreshStatusCard();
    [[maybe_unused]] const QCoro::Task<> running = runReprocess(
        QPointer<MeetingsView>(this), runGeneration_, std::move(coordinator), meeting,
        std::move(request), stopToken,
        kind == MeetingImportRetranscriptionKind::retry ? RunKind::retry : RunKind::replacement,
        successVerb);
}

QCoro::Task<> MeetingsView::runImport(QPointer<MeetingsView> view, quint64 generation,
                                      std::unique_ptr<MeetingImportCoordinator> coordinator,
                                      MeetingImportCoordinator::ImportRequest request,
                                      std::stop_token stopToken) {
    RunOutcome outcome;
    try {
        QCoro::Task<MeetingCaptureRecord> importing =
            coordinator->importMeeting(std::move(request), stopToken);
        outcome.meeting = co_await std::move(importing);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (view) {
        view->finishRun(generation, RunKind::import, QString(), outcome,
                        stopToken.stop_requested());
    }
}

QCoro::Task<> MeetingsView::runReprocess(QPointer<MeetingsView> view, quint64 generation,
                                         std::unique_ptr<MeetingImportCoordinator> coordinator,
                                         MeetingCaptureRecord meeting,
                                         MeetingImportCoordinator::ReprocessRequest request,
                                         std::stop_token stopToken, RunKind kind,
                                         QString successVerb) {
    RunOutcome outcome;
    try {
        QCoro::Task<MeetingCaptureRecord> reprocessing = coordinator->reprocessImportedMeeting(
            std::move(meeting), std::move(request), stopToken);
        outcome.meeting = co_await std::move(reprocessing);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (view) {
        view->finishRun(generation, kind, successVerb, outcome, stopToken.stop_requested());
    }
}

void MeetingsView::finishRun(quint64 generation, RunKind kind, const QString& successVerb,
                             const RunOutcome& outcome, bool stopRequested) {
    // A run replaced by a newer one leaves the newer one's state alone.
    if (generation != runGeneration_) {
        return;
    }
    // A run that came back after its cancellation counts as cancelled.
    const bool cancelled = stopRequested || (outcome.failure && isCancellation(outcome.failure));
    const std::optional<MeetingImportRetranscriptionKind> retranscription =
        kind == RunKind::import  ? std::nullopt
        : kind == RunKind::retry ? std::optional(MeetingImportRetranscriptionKind::retry)
                                 : std::optional(MeetingImportRetranscriptionKind::replacement);
    if (cancelled) {
        importError_ = retranscription
                           ? MeetingImportRetranscriptionPresentationSupport::cancelledMessage(
                                 *retranscription)
                           : importCancelledText.toString();
        if (outcome.meeting && kind == RunKind::import) {
            selectMeeting(outcome.meeting->id);
        }
    } else if (outcome.failure) {
        const QString description = describeException(outcome.failure);
        importError_ = retranscription
                           ? MeetingImportRetranscriptionPresentationSupport::failureMessage(
                                 *retranscription, description)
                           : description;
    } else if (outcome.meeting) {
        selectMeeting(outcome.meeting->id);
        importFeedback_ = kind == RunKind::import
                              ? QStringLiteral("Imported ") + outcome.meeting->title
                              : successVerb + u' ' + outcome.meeting->title;
    }
    isImporting_ = false;
    importInFlightTitle_ = std::nullopt;
    importStartedAt_ = std::nullopt;
    importStage_ = std::nullopt;
    importSafetyDetail_ = std::nullopt;
    importCancellationRequested_ = false;
    importTask_ = std::nullopt;
    refreshStatusCard();
}

void MeetingsView::cancelImport() {
    if (!isImporting_) {
        return;
    }
    importCancellationRequested_ = true;
    if (importTask_) {
        importTask_->request_stop();
    }
    refreshStatusCard();
}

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
    std::shared_ptr<MeetingLivePostProcessor> processor = factory(meeting.id);
    if (!processor) {
        return;
    }
    MeetingCaptureRecord prepared = meeting;
    MeetingRetrySupport::prepareForRetry(prepared);
    environment_.meetingStore.persist(prepared);
    selectMeeting(meeting.id);
    [[maybe_unused]] const QCoro::Task<> processing = postProcess(std::move(processor), meeting.id);
}

void MeetingsView::requestDeleteMeeting(const MeetingCaptureRecord& meeting) {
    meetingToDelete_ = meeting;
    if (deleteConfirmation_) {
        return;
    }
    const MeetingDeleteConfirmation confirmation =
        MeetingDeleteConfirmation::make(QStringLiteral("Delete Meeting"), *this);
    QMessageBox* alert = confirmation.alert;
    QPushButton* confirm = confirmation.confirm;
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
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
    if (selectedMeetingID_ == meeting.id) {
        const QList<MeetingCaptureRecord>& meetings = environment_.meetingStore.meetings();
        selectMeeting(meetings.isEmpty() ? std::nullopt
                                         : std::optional<QUuid>(meetings.constFirst().id));
    }
}

void MeetingsView::triggerLiveCaptureAction() {
    MeetingLiveCaptureSession& session = environment_.liveCaptureSession;
    switch (session.phase()) {
    case MeetingLiveCapturePhase::idle: {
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
    [[maybe_unused]] const QCoro::Task<> starting =
        startCapture(QPointer<MeetingsView>(this),
                     session.startTestCapture(selectedTemplateID(),
                                              static_cast<double>(testCaptureDuration.count())));
}

} // namespace velmora
