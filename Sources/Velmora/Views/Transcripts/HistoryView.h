#pragma once

#include "HistoryListEntry.h"
#include "HistoryRowHeights.h"
#include "TranscriptExportSavePanel.h"
#include "Velmora/Models/TranscriptImportProgress.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "VelmoraCore/Audio/Playback/AudioFilePlayer.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"
#include "VelmoraCore/Library/Presentation/HistoryDateFilter.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace velmora {

class HistoryAudioPlayerController;
class HistoryEditSheet;
class HistoryFilterChips;
class HistoryRecordList;
class HistorySearchBar;
class HistoryShortcutStore;
class HistoryStatsBar;
class InterfaceShortcutStore;
class PersistenceRecoveryBanner;
class TranscriptDetailView;
class TranscriptImportProgressCard;
class TranscriptionHistoryManager;
class VLAnimatedVisibility;

// The Transcripts workspace: the library grouped by day, searched through
// the library manager, narrowed by date and favourites, and each record
// viewed, edited, favourited and deleted. It holds every piece of state of
// the workspace; the record it selects, views, edits or is asked to delete
// is held by id and read from the manager, so a record deleted meanwhile
// closes what showed it instead of being read.
class HistoryView : public QWidget {
    Q_OBJECT

public:
    using RetranscribeRecord = std::function<QCoro::Task<TranscriptionRecord>(
        TranscriptionRecord, HistoryRetranscriptionTarget)>;
    using RetranscriptionTargets =
        std::function<QList<HistoryRetranscriptionTarget>(const TranscriptionRecord&)>;

    // What the workspace works with. The import and the re-transcription
    // job are the application state's; an empty one does nothing.
    struct Environment {
        TranscriptionHistoryManager& historyManager;
        HistoryShortcutStore& historyShortcutStore;
        InterfaceShortcutStore& interfaceShortcutStore;
        ContinuousClock& clock;
        std::function<QDateTime()> now = [] {
            return QDateTime::currentDateTimeUtc();
        };
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        LocalizedDateFormatter dates = LocalizedDateFormatter::current();
        std::function<QString()> hotkeyDisplay{};
        bool reduceMotion = false;
        QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
        // The desktop clipboard when empty.
        std::function<void(const QString&)> copyText{};
        std::function<std::optional<TranscriptImportProgress>()> importProgress{};
        // What records can be transcribed again with as things stand (the
        // models and keys are read once, for every row of a refresh); none
        // offers nothing.
        std::function<RetranscriptionTargets()> retranscriptionTargets{};
        std::function<void()> importRecording{};
        // The application state's re-transcription of a record into a new
        // one; none starts nothing.
        RetranscribeRecord retranscribeRecord{};
        // The save panel of the exports; the real one when empty.
        TranscriptExportSavePanel::Presenter presentSavePanel{};
        // Opens retained audio for playing; Qt Multimedia when empty.
        AudioFilePlayerFactory audioPlayerFactory{};
        // Shows files in the file manager; required.
        std::shared_ptr<const DesktopActions> desktop{};
    };

    // Edit and delete from the detail panel wait this long after closing it.
    static constexpr std::chrono::milliseconds panelHandOverDelay{300};

    explicit HistoryView(Environment environment, QWidget* parent = nullptr);
    ~HistoryView() override;

    // Reads the import progress again (the application state changed it).
    void refreshImportProgress();
    // Shown by the export and action flows.
    void showExportError(const QString& message);
    void showActionError(const QString& message);

    // The transcripts actions (HistoryViewActions.cpp). Export renders the
    // records first, then asks where to save them; re-transcription runs one
    // job at a time and selects the new record; playback and reveal report
    // a record whose audio is gone.
    void exportRecords(const QList<TranscriptionRecord>& records, TranscriptExportFormat format);
    void retranscribe(const TranscriptionRecord& record,
                      const HistoryRetranscriptionTarget& target);
    void togglePlayback(const TranscriptionRecord& record);
    void revealAudio(const TranscriptionRecord& record);
    HistoryAudioPlayerController& playbackController() const { return *playback_; }
    const QString& exportErrorMessage() const { return exportErrorMessage_; }
    const QString& actionErrorMessage() const { return actionErrorMessage_; }

    // The workspace's state, for those who drive it.
    std::optional<QUuid> selectedRecordID() const { return selectedRecordID_; }
    std::optional<QUuid> viewingRecordID() const { return viewingRecordID_; }
    std::optional<QUuid> editingRecordID() const { return editingRecordID_; }
    std::optional<QUuid> recordToDeleteID() const { return recordToDeleteID_; }
    const QString& editedText() const { return editedText_; }
    HistoryDateFilter dateFilter() const { return dateFilter_; }
    bool showFavoritesOnly() const { return showFavoritesOnly_; }
    void setDateFilter(HistoryDateFilter filter);
    void setShowFavoritesOnly(bool favoritesOnly);
    std::optional<QUuid> retranscribingRecordID() const { return retranscribingRecordID_; }
    void setRetranscribingRecordID(std::optional<QUuid> id);

    // The records the exports write: the fetched list, or the filtered one
    // while a filter or a search is active.
    QList<TranscriptionRecord> recordsForExport() const;
    // The lines of the list as shown now.
    const QList<HistoryListEntry>& listEntries() const;
    double contentWidth() const { return contentWidth_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Content { none, empty, noMatch, list };

    // A full-width row padded as given, its content at the leading edge.
    QWidget* addHolder(const QMargins& padding);
    // A row holding `section` at the content width.
    QWidget* addSection(QWidget* section, const QMargins& padding);
    void buildHeader();
    void buildSearchBar();
    void buildStatsBar();
    void buildFilterChips();
    void buildContent();
    void connectManager();

    void refresh();
    // A new query: the list stays as it is until its records are fetched.
    void showQuery();
    void dropStaleRecords();
    void refreshImportCard();
    void refreshBanner();
    void refreshContent();
    void refreshDetail();
    void applyContentWidth();
    void fitToContentWidth(QWidget& section, int bleed = 0) const;
    static void discard(QWidget* widget);
    // Lets a section enter or leave along the quick curve; before the
    // workspace is first drawn, at once.
    void present(VLAnimatedVisibility& section, bool presented) const;
    void showEmptyState(QVBoxLayout& layout);
    void dismissEmptyState();
    static VLAnimatedVisibility* transitionOf(QWidget& emptyState);

    QWidget* makeListWidget(const HistoryListEntry& entry, QWidget* parent);
    int listEntryHeight(const HistoryListEntry& entry, int width);
    QList<TranscriptionRecord> filteredRecords() const;
    std::optional<TranscriptionRecord> resolve(const std::optional<QUuid>& id) const;
    bool canPlayAudio(const TranscriptionRecord& record) const;
    void readRetranscriptionTargets();
    QList<HistoryRetranscriptionTarget> targetsFor(const TranscriptionRecord& record) const;
    void copy(const QString& text) const;
    // Re-transcription ends (HistoryViewActions.cpp).
    static QCoro::Task<> runRetranscription(QPointer<HistoryView> view, RetranscribeRecord job,
                                            TranscriptionRecord record,
                                            HistoryRetranscriptionTarget target);
    void finishRetranscription(const TranscriptionRecord& derived);
    void failRetranscription(const QString& description);
    void saveExport(const QByteArray& data, const std::filesystem::path& location);
    void clearFilters();
    void openScreenshotStagingRecordIfNeeded();

    // Sheets and alerts (HistoryViewSheets.cpp).
    void selectAndView(const QUuid& id);
    void startEditing(const QUuid& id);
    void openDetail();
    void closeDetail();
    void openEditSheet();
    void closeEditSheet();
    void saveEdit();
    void askToDelete(const QUuid& id);
    void askToDeleteAll();
    void handOverFromPanel(std::function<void()> action);
    QMessageBox* makeAlert(const QString& objectName, const QString& title, const QString& text);

    Environment environment_;
    QVBoxLayout* column_;
    QList<QWidget*> sections_;
    QWidget* importHolder_ = nullptr;
    TranscriptImportProgressCard* importCard_ = nullptr;
    HistorySearchBar* searchBar_ = nullptr;
    QWidget* bannerHolder_ = nullptr;
    PersistenceRecoveryBanner* banner_ = nullptr;
    HistoryStatsBar* statsBar_ = nullptr;
    QWidget* statsHolder_ = nullptr;
    HistoryFilterChips* filterChips_ = nullptr;
    QWidget* chipsHolder_ = nullptr;
    VLAnimatedVisibility* statsTransition_ = nullptr;
    VLAnimatedVisibility* chipsTransition_ = nullptr;
    bool animatesChanges_ = false;
    // Playback stopped as the view was hidden; its rows redraw when it shows.
    bool stoppedPlaybackWhileHidden_ = false;
    QWidget* contentHolder_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* noMatch_ = nullptr;
    HistoryRecordList* list_ = nullptr;
    HistoryRowHeights rowHeights_;
    QWidget* listHolder_ = nullptr;
    Content content_ = Content::none;
    QString emptyStateQuery_;
    // The empty state on its way out, deleted once it has left.
    QPointer<QWidget> leavingEmptyState_;
    QString leavingEmptyStateQuery_;
    double contentWidth_ = 320;

    // Read at each refresh and each time the view is shown.
    RetranscriptionTargets targetsAsNow_;

    std::optional<QUuid> selectedRecordID_;
    std::optional<QUuid> viewingRecordID_;
    std::optional<QUuid> editingRecordID_;
    std::optional<QUuid> recordToDeleteID_;
    std::optional<QUuid> retranscribingRecordID_;
    QString editedText_;
    HistoryDateFilter dateFilter_ = HistoryDateFilter::all;
    bool showFavoritesOnly_ = false;
    QString exportErrorMessage_;
    QString actionErrorMessage_;

    QPointer<TranscriptDetailView> detail_;
    QPointer<HistoryEditSheet> editSheet_;
    QPointer<QMessageBox> deleteConfirmation_;
    QPointer<QMessageBox> deleteAllConfirmation_;
    QPointer<QMessageBox> exportAlert_;
    QPointer<QMessageBox> actionAlert_;
    DelayedMainActorTask::Handle handOver_;
    HistoryAudioPlayerController* playback_ = nullptr;
};

} // namespace velmora
