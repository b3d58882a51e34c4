#pragma once

#include "Velmora/Design/VLCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureControlPresentation.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePhase.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class MeetingLiveCaptureAudioSourcesRow;
class MeetingLiveCaptureDraft;
class MeetingLiveCaptureLevelMeters;
class MeetingLiveCaptureSession;
class MeetingLiveCaptureStatusLine;
class MeetingsAvailabilityBadge;
class PermissionsManager;
class RecordingPillSpinner;
class VLLabel;

// Drives a live meeting capture: what the session is doing, the title and
// template of the next capture (editable only while idle), what each source
// records, which microphone is used, the session's error or why it cannot
// start, and the one button that starts or stops. A spinner follows the
// button while the session starts or stops; while capturing, the running
// time follows it and a meter per source shows its level, read from the
// session ten times a second.
//
// Redraws from the session on every change, and when a permission changes
// (whether a capture can start depends on them). The title and template live in
// the draft the workspace owns, which outlives the card; starting and
// stopping belong to the workspace too: the button only asks for it.
class MeetingLiveCaptureControlCard final : public VLCard {
    Q_OBJECT

public:
    static constexpr int templatePickerWidth = 160;
    // How often the meters read the session's levels while capturing.
    static constexpr std::chrono::milliseconds levelRefreshInterval{100};

    static inline const QString titlePlaceholder = QStringLiteral("Weekly sync");

    MeetingLiveCaptureControlCard(MeetingLiveCaptureSession& session,
                                  PermissionsManager& permissions, MeetingLiveCaptureDraft& draft,
                                  AppPreferences preferences, ContinuousClock& clock,
                                  QWidget* parent = nullptr);
    ~MeetingLiveCaptureControlCard() override;

    // What the header and the button show now.
    const MeetingLiveCaptureControlPresentation& presentation() const { return presentation_; }

    // "<name> turns those source files into one meeting transcript, summary,
    // and action list."
    static QString afterCaptureDetail();

    // In the card's coordinates: the meters (when shown) down to the row of
    // the Stop button, what a capture under way must keep on screen.
    QRect liveControlsRect() const;

Q_SIGNALS:
    // The primary button was pressed: start from idle, stop while capturing.
    void startOrStopRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNextCaptureRow();
    QWidget* buildSourceCards();
    QWidget* buildActionRow();
    void refresh();
    void showDraftTitle();
    void showDraftTemplate();
    void followDraftFocus();
    // While capturing, the time since the capture began, a second at a time.
    void followElapsed(MeetingLiveCapturePhase phase);
    void showElapsed();
    // While capturing, the sources' levels, every levelRefreshInterval.
    void followLevels(MeetingLiveCapturePhase phase);
    void showLevels();

    MeetingLiveCaptureSession& session_;
    MeetingLiveCaptureDraft& draft_;
    ContinuousClock& clock_;
    MeetingLiveCaptureControlPresentation presentation_;

    VLLabel* detail_ = nullptr;
    MeetingsAvailabilityBadge* badge_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QComboBox* templatePicker_ = nullptr;
    MeetingLiveCaptureAudioSourcesRow* audioSources_ = nullptr;
    MeetingLiveCaptureLevelMeters* levelMeters_ = nullptr;
    MeetingLiveCaptureStatusLine* statusLine_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QPushButton* primaryButton_ = nullptr;
    RecordingPillSpinner* spinner_ = nullptr;
    VLLabel* elapsed_ = nullptr;
    std::optional<ContinuousClock::Instant> capturingSince_;
    DelayedMainActorTask::Handle elapsedTick_;
    DelayedMainActorTask::Handle levelTick_;
};

} // namespace velmora
