#pragma once

#include "Velmora/Views/Meetings/Detail/MeetingDetailView.h"
#include "Velmora/Views/Meetings/Import/MeetingImportProcessingPreference.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureDraft.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Import/MeetingImportRun.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class HistorySearchBar;
class MeetingCaptureStore;
class MeetingImportSheet;
class MeetingImportStatusCard;
class MeetingListCard;
class MeetingLiveCaptureInView;
class MeetingLiveCapturePrepCard;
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
// It starts the import runs (MeetingImportRun: a picked recording imported as
// a meeting, and an imported meeting transcribed again as a retry or a
// replacement) with what the user chose, shows what the run reports in the
// status card and cancels it from there. It keeps the selection, repairs it
// when meetings come and go, and moves it to a starting or finished capture
// and to a run's meeting.
class MeetingsView : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        MeetingCaptureStore& meetingStore;
        MeetingLiveCaptureSession& liveCaptureSession;
        TranscriptionHistoryManager& historyManager;
        WorkflowShortcutStore& workflowShortcutStore;
        std::reference_wrapper<ContinuousClock> clock;
        // What the live capture cards read: permission statuses and requests,
        // and the stored audio sources.
        std::reference_wrapper<PermissionsManager> permissions;
        AppPreferences preferences;
        std::function<QDateTime()> now = [] {
            return QDateTime::currentDateTimeUtc();
        };
        AppDistributionChannel channel = AppDistributionTarget::channel;
        // The application's verdict on the speech engine, which transcribes
        // every meeting; required where the build captures live.
        std::function<DictationEngineReadiness()> engineReadiness{};
        // What the import runs need: a coordinator for every run, the
        // settings a run reads when it starts.
        MeetingImportRun::Ports importRun{};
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
    // The engine's verdict may have changed: the capture cards read it again.
    void engineReadinessChanged();

    // The selection and what it shows.
    const std::optional<QUuid>& selectedMeetingID() const { return selectedMeetingID_; }
    std::optional<MeetingCaptureRecord> selectedMeeting() const;
    bool selectedMeetingIsLatestTestCaptureProof() const;

    // The run state.
    bool isImporting() const { return importRun_.isRunning(); }
    bool importCancellationRequested() const { return importRun_.cancellationRequested(); }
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
    enum class ListUpdate { rebuild, keep };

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
    MeetingImportRun::Listener importRunListener();
    void showRunStarted(const MeetingImportRun::Started& started);
    void showRunEnded(const MeetingImportRun::Ended& ended);
    void runImportRetranscription(
        const MeetingCaptureRecord& meeting,
        const std::optional<TranscriptionReprocessRecommendation>& recommendation);
    // Transcribes an imported meeting again from its preserved source audio,
    // with no recommendation.
    void retryImportedMeetingProcessing(const MeetingCaptureRecord& meeting);
    void showImportSheet();
    void closeImportSheet();

    Environment environment_;
    MeetingImportRun importRun_;
    QScrollArea* scrollArea_ = nullptr;
    // Owned by the scroll area.
    MeetingLiveCaptureInView* liveCaptureInView_ = nullptr;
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
    QList<MeetingLiveCapturePrepCard*> preparationCards_;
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

    // What the status card shows of the current or last run.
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
