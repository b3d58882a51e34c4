#pragma once

#include "Velmora/Views/Meetings/Detail/MeetingDetailView.h"
#include "Velmora/Views/Meetings/Import/MeetingImportProcessingPreference.h"
#include "Velmora/Views/Meetings/Import/MeetingImportRetranscriptionKind.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureDraft.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/MeetingImportCoordinator.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class HistorySearchBar;
class MeetingCaptureStore;
class MeetingImportSheet;
class MeetingImportStatusCard;
class MeetingListCard;
class MeetingLiveCaptureSession;
class MeetingsAdaptiveRow;
class MeetingsEmptyWorkspaceCard;
class MeetingsNoResultsCard;
class MeetingsWorkspaceHeader;
class MeetingsWorkspaceSplit;
class PersistenceRecoveryBanner;
class TranscriptionHistoryManager;
class WorkflowShortcutStore;

// The Meetings workspace: one scrolling page with the header, the search,
// the library's recovery banner, the status of the current or last import
// run, and then the first-run workspace, a no-results card, or the meetings
// list beside the selected meeting's detail with the action items and the
// live capture section.
//
// It owns the import runs (a picked recording imported as a meeting, and an
// imported meeting transcribed again as a retry or a replacement): one at a
// time, each with a coordinator of its own, cancellable from the status
// card. It keeps the selection, repairs it when meetings come and go, and
// moves it to a starting or finished capture and to a run's meeting.
class MeetingsView : public QWidget {
    Q_OBJECT

public:
    // What a run reads of the settings when it starts.
    struct RunSettings {
        // None: automatic detection.
        std::optional<QString> language;
        QString backendDisplayName;
        std::optional<QString> modelName;
        TextProcessingOptions processingOptions;
    };

    struct Environment {
        MeetingCaptureStore& meetingStore;
        MeetingLiveCaptureSession& liveCaptureSession;
        TranscriptionHistoryManager& historyManager;
        WorkflowShortcutStore& workflowShortcutStore;
        std::reference_wrapper<ContinuousClock> clock;
        // What the live capture cards read: permission statuses and requests,
        // and the stored audio sources.
        std::reference_wrapper<PermissionsManager> permissions;
        AppPreferences preferences = AppPreferences(UserDefaultsStore::standard());
        std::function<QDateTime()> now = [] {
            return QDateTime::currentDateTimeUtc();
        };
        AppDistributionChannel channel = AppDistributionTarget::channel;
        // A new coordinator for every run; no run starts without one.
        std::function<std::unique_ptr<MeetingImportCoordinator>()> makeImportCoordinator{};
        std::function<RunSettings()> runSettings = [] {
            return RunSettings{};
        };
        // Asks for the recording to import; MeetingImportPanel when empty.
        std::function<std::optional<std::filesystem::path>(QWidget& parent)> chooseImportFile{};
        // Where deleted meetings' folders are removed from.
        MeetingAssetStore::Options assetStoreOptions{};
        LocalizedDateFormatter dates = LocalizedDateFormatter::current();
        // Shared with the detail: clock, clipboard, save panel, playback.
        MeetingDetailView::Environment detail{};
    };

    explicit MeetingsView(Environment environment, QWidget* parent = nullptr);
    ~MeetingsView() override;

    // The run texts.
    static constexpr QStringView importStage = u"Transcribing";
    static constexpr QStringView retryStage = u"Retrying";
    static constexpr QStringView reprocessStage = u"Reprocessing";
    static constexpr QStringView importCancelledText = u"Import cancelled";
    static constexpr std::chrono::seconds testCaptureDuration{30};

    // The workspace's actions, as its cards, sheet and detail call them.
    void openImportPicker();
    void startImport(const QString& title, const std::optional<QUuid>& templateID,
                     MeetingImportProcessingPreference preference);
    void reprocessImportedMeeting(const MeetingCaptureRecord& meeting,
                                  const TranscriptionReprocessRecommendation& recommendation);
    void retryMeetingProcessing(const MeetingCaptureRecord& meeting);
    void deleteMeeting(const MeetingCaptureRecord& meeting);
    // Asks "Delete Meeting" first.
    void requestDeleteMeeting(const MeetingCaptureRecord& meeting);
    void cancelImport();
    void triggerLiveCaptureAction();
    void triggerMeetingTestCaptureAction();
    void clearSelectionIfIdle();
    void syncSelectedMeeting();
    void focusCompletedMeeting(const QUuid& meetingID);
    void selectMeeting(const std::optional<QUuid>& meetingID);

    // The selection and what it shows.
    const std::optional<QUuid>& selectedMeetingID() const { return selectedMeetingID_; }
    std::optional<MeetingCaptureRecord> selectedMeeting() const;
    bool selectedMeetingIsLatestTestCaptureProof() const;

    // The run state.
    bool isImporting() const { return isImporting_; }
    bool importCancellationRequested() const { return importCancellationRequested_; }
    const std::optional<QString>& importInFlightTitle() const { return importInFlightTitle_; }
    const std::optional<QDateTime>& importStartedAt() const { return importStartedAt_; }
    const std::optional<QString>& importStageText() const { return importStage_; }
    const std::optional<QString>& importSafetyDetail() const { return importSafetyDetail_; }
    const std::optional<QString>& importFeedback() const { return importFeedback_; }
    const std::optional<QString>& importError() const { return importError_; }
    const std::optional<std::filesystem::path>& selectedImportURL() const {
        return selectedImportURL_;
    }
    bool showingImportSheet() const { return showingImportSheet_; }
    MeetingImportSheet* importSheet() const;
    QMessageBox* deleteConfirmation() const;

    // What the next live capture is started with; the control card edits it.
    MeetingLiveCaptureDraft& liveCaptureDraft() { return liveCaptureDraft_; }
    const QString& liveMeetingTitle() const { return liveCaptureDraft_.liveMeetingTitle(); }
    void setLiveMeetingTitle(const QString& title);
    const std::optional<QUuid>& selectedTemplateID() const {
        return liveCaptureDraft_.selectedTemplateID();
    }
    void setSelectedTemplateID(const std::optional<QUuid>& templateID);
    bool liveMeetingTitleFocused() const { return liveCaptureDraft_.liveMeetingTitleFocused(); }
    void setLiveMeetingTitleFocused(bool focused);

    // The page's parts.
    double contentWidth() const { return contentWidth_; }
    QScrollArea& scrollArea() const { return *scrollArea_; }
    QWidget& column() const { return *column_; }
    MeetingsWorkspaceHeader& header() const { return *header_; }
    HistorySearchBar& searchBar() const { return *searchBar_; }
    MeetingImportStatusCard& statusCard() const { return *statusCard_; }
    MeetingsWorkspaceSplit& split() const { return *split_; }
    MeetingsAdaptiveRow& liveCaptureSection() const { return *liveCaptureSection_; }
    QWidget& firstRunBody() const { return *firstRun_; }
    MeetingsNoResultsCard& noResultsCard() const { return *noResults_; }
    QWidget& workingBody() const { return *working_; }
    PersistenceRecoveryBanner* persistenceIssueCard() const { return banner_; }

Q_SIGNALS:
    // The live title, template or title focus changed.
    void liveCaptureInputsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class RunKind { import, retry, replacement };
    enum class ListUpdate { rebuild, keep };
    struct RunOutcome {
        std::optional<MeetingCaptureRecord> meeting;
        std::exception_ptr failure;
    };

    // Layout (MeetingsView.cpp).
    void buildPage();
    QWidget* buildFirstRun();
    QWidget* buildWorking();
    void connectSources();
    void refresh(ListUpdate listUpdate = ListUpdate::rebuild);
    void refreshDetail();
    void refreshBanner();
    void refreshStatusCard();
    void refreshShortcuts();
    void followSession();
    void applyContentWidth();
    bool offersLiveCapture() const;
    QWidget* makePreparationCard(QWidget* parent);
    QWidget* makeControlCard(QWidget* parent);

    // Runs (MeetingsViewActions.cpp).
    void beginRun(const QString& title, QStringView stage, const std::optional<QString>& safety);
    std::stop_token restartRunTask();
    void runImportRetranscription(const MeetingCaptureRecord& meeting,
                                  const std::optional<TranscriptionReprocessRecommendation>& choice,
                                  QStringView stage, const QString& inFlightTitle,
                                  const QString& successVerb,
                                  MeetingImportRetranscriptionKind kind);
    void retryImportedMeetingProcessing(const MeetingCaptureRecord& meeting);
    void finishRun(quint64 generation, RunKind kind, const QString& successVerb,
                   const RunOutcome& outcome, bool stopRequested);
    static QCoro::Task<> runImport(QPointer<MeetingsView> view, quint64 generation,
                                   std::unique_ptr<MeetingImportCoordinator> coordinator,
                                   MeetingImportCoordinator::ImportRequest request,
                                   std::stop_token stopToken);
    static QCoro::Task<> runReprocess(QPointer<MeetingsView> view, quint64 generation,
                                      std::unique_ptr<MeetingImportCoordinator> coordinator,
                                      MeetingCaptureRecord meeting,
                                      MeetingImportCoordinator::ReprocessRequest request,
                                      std::stop_token stopToken, RunKind kind, QString successVerb);
    void showImportSheet();
    void closeImportSheet();

    Environment environment_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    MeetingsWorkspaceHeader* header_ = nullptr;
    HistorySearchBar* searchBar_ = nullptr;
    QWidget* bannerHolder_ = nullptr;
    PersistenceRecoveryBanner* banner_ = nullptr;
    MeetingImportStatusCard* statusCard_ = nullptr;
    QWidget* firstRun_ = nullptr;
    MeetingsEmptyWorkspaceCard* emptyCard_ = nullptr;
    MeetingsNoResultsCard* noResults_ = nullptr;
    QWidget* working_ = nullptr;
    MeetingListCard* list_ = nullptr;
    MeetingDetailView* detail_ = nullptr;
    MeetingsWorkspaceSplit* split_ = nullptr;
    MeetingsAdaptiveRow* liveCaptureSection_ = nullptr;
    double contentWidth_ = 0;

    std::optional<QUuid> selectedMeetingID_;
    qsizetype listedMeetingCount_ = -1;
    std::optional<QUuid> observedActiveMeetingID_;
    std::optional<QUuid> observedCompletedMeetingID_;
    bool hasAppeared_ = false;

    QPointer<MeetingImportSheet> importSheet_;
    std::optional<std::filesystem::path> selectedImportURL_;
    bool showingImportSheet_ = false;
    QPointer<QMessageBox> deleteConfirmation_;
    std::optional<MeetingCaptureRecord> meetingToDelete_;

    bool isImporting_ = false;
    // The run in flight: its stop source stands for its task.
    std::optional<std::stop_source> importTask_;
    // Tells a run's ending whether it is still the current run.
    quint64 runGeneration_ = 0;
    bool importCancellationRequested_ = false;
    std::optional<QString> importInFlightTitle_;
    std::optional<QDateTime> importStartedAt_;
    std::optional<QString> importStage_;
    std::optional<QString> importSafetyDetail_;
    std::optional<QString> importFeedback_;
    std::optional<QString> importError_;

    // Outlives the cards that edit it: the destructor removes the page first.
    MeetingLiveCaptureDraft liveCaptureDraft_;
};

} // namespace velmora
