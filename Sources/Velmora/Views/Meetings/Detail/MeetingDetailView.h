#pragma once

#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Meetings/Detail/MeetingExportSavePanel.h"
#include "VelmoraCore/Audio/Playback/AudioFilePlayer.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportRequest.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailTab.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetryAvailability.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDateTime>
#include <QPointer>
#include <QProcessEnvironment>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLayout;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class CopyFeedbackController;
class MeetingIntelligenceView;
class MeetingSourcePlaybackController;
class MeetingSummaryView;
class MeetingTranscriptView;
class VLCard;

// The detail pane of the meetings workspace: one meeting's header (title,
// badges, actions, warnings), the proof banner of a test capture, the talk
// time and the Transcript, Summary and Intelligence tabs; or an empty state
// when no meeting is selected. It keeps no meeting data: every change of
// its inputs shows the record afresh. Retry, reprocess and delete go to the
// host through the actions it sets; without one, its button is absent.
class MeetingDetailView : public QWidget {
    Q_OBJECT

public:
    using MeetingAction = std::function<void(const MeetingCaptureRecord&)>;
    using ReprocessAction = std::function<void(const MeetingCaptureRecord&,
                                               const TranscriptionReprocessRecommendation&)>;

    static constexpr QStringView emptyTitle = u"Select a meeting";
    static constexpr QStringView emptyDetail = u"Choose a meeting from the list to review its "
                                               u"transcript, summary, action items, and exports.";
    static constexpr QStringView proofReadyText =
        u"Test capture proof ready. Play the source to confirm audio, then review the local "
        u"transcript below.";
    static constexpr QStringView proofMissingAudioText =
        u"No source audio was saved. Open Audio Devices, check microphone and system-audio "
        u"levels, then run another test capture.";

    struct Environment {
        // Times the "Copied" feedback; must be handed in.
        ContinuousClock* clock = nullptr;
        std::function<QDateTime()> now = [] {
            return QDateTime::currentDateTimeUtc();
        };
        // Read once, for the screenshot scene that opens on Summary.
        QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
        // The desktop clipboard when empty.
        std::function<void(const QString&)> copyText{};
        // Whether a meeting's source audio is still there to retry from;
        // required.
        std::shared_ptr<FileOperations> fileOperations{};
        // The real save panel when empty.
        MeetingExportSavePanel::Presenter presentSavePanel{};
        // Qt Multimedia on the default output when empty.
        AudioFilePlayerFactory audioPlayerFactory{};
        // Shows files in the file manager; required.
        std::shared_ptr<const DesktopActions> desktop{};
    };

    explicit MeetingDetailView(Environment environment, QWidget* parent = nullptr);
    ~MeetingDetailView() override;

    // The host's inputs; each change shows the meeting afresh.
    void setMeeting(const std::optional<MeetingCaptureRecord>& meeting);
    void setTestCaptureProof(bool isTestCaptureProof);
    void setOnRetryProcessing(MeetingAction action);
    void setOnReprocessRecommendation(ReprocessAction action);
    void setOnDeleteMeeting(MeetingAction action);

    const std::optional<MeetingCaptureRecord>& meeting() const { return meeting_; }
    bool isTestCaptureProof() const { return isTestCaptureProof_; }

    MeetingDetailTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(MeetingDetailTab tab);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    // The last playback failure, until a toggle succeeds.
    const std::optional<QString>& sourcePlaybackError() const { return sourcePlaybackError_; }
    MeetingSourcePlaybackController& sourcePlaybackController() const { return *playback_; }
    const CopyFeedbackController& copyFeedback() const { return *copyFeedback_; }

    // The header's actions, as its buttons and menu call them.
    QString sourcePlaybackButtonTitle(const MeetingCaptureRecord& meeting) const;
    void toggleSourcePlayback(const MeetingCaptureRecord& meeting);
    void revealSource(const MeetingCaptureRecord& meeting);
    void exportMeeting(const MeetingPresentationSnapshot& snapshot, const QString& title,
                       const MeetingTranscriptExportRequest& request);
    void copyEntireMeeting(const MeetingPresentationSnapshot& snapshot);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildEmptyState(QVBoxLayout& column);
    void buildDetailCard(QVBoxLayout& column);
    void buildTabs(QVBoxLayout& card);
    QWidget* buildSearchField();
    void connectSignals();

    void render();
    void renderHeader(const MeetingCaptureRecord& meeting);
    // A failed meeting's reason, its action and its folded technical words.
    void addFailureNotice(QLayout& rows, const RecordingFailure& failure);
    QWidget* titleAndBadges(const MeetingCaptureRecord& meeting);
    QWidget* actionRow(const MeetingCaptureRecord& meeting, const MeetingRetryAvailability& retry);
    QPushButton* exportMenuButton(QWidget* parent);
    void renderProofBanner(const MeetingCaptureRecord& meeting);
    void renderTalkTime();
    void renderTranscript();
    void showSelectedTab();
    void selectionOrProofChanged();
    void updateCopyButton();
    void updatePlaybackButton();
    void askToDelete(const MeetingCaptureRecord& meeting);

    const Environment environment_;
    std::optional<MeetingCaptureRecord> meeting_;
    bool isTestCaptureProof_ = false;
    MeetingAction onRetryProcessing_;
    ReprocessAction onReprocessRecommendation_;
    MeetingAction onDeleteMeeting_;

    MeetingDetailTab selectedTab_ = MeetingDetailTab::transcript;
    QString searchText_;
    std::optional<QString> sourcePlaybackError_;
    CopyFeedbackController* copyFeedback_;
    MeetingSourcePlaybackController* playback_;
    bool hasAppeared_ = false;
    // The snapshot of the meeting shown, built at the last render.
    MeetingPresentationSnapshot snapshot_;
    // The retry state the header shows.
    std::optional<MeetingRetryAvailability> shownRetry_;

    VLCard* emptyCard_ = nullptr;
    VLCard* detailCard_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* proofBanner_ = nullptr;
    QWidget* talkTime_ = nullptr;
    QButtonGroup* tabPicker_ = nullptr;
    QWidget* transcriptPage_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    MeetingTranscriptView* transcriptView_ = nullptr;
    MeetingSummaryView* summaryView_ = nullptr;
    MeetingIntelligenceView* intelligenceView_ = nullptr;
    QPointer<QPushButton> copyButton_;
    QPointer<QPushButton> playbackButton_;
    QPointer<QMessageBox> deleteConfirmation_;
};

} // namespace velmora
