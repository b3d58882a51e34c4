#pragma once

#include "Velmora/Design/VLCard.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

#include <functional>

class QPushButton;

namespace velmora {

class MeetingCaptureStore;
class MeetingFirstValueChecklist;
class MeetingLiveCaptureSession;
class MeetingNotice;
class MeetingPermissionStatusRow;
class MeetingsAvailabilityBadge;
class PermissionsManager;
class VLLabel;

// Prepares live meeting capture: whether it is ready on this computer (the
// permissions, and the application's verdict on the speech engine, which a
// meeting needs for its transcript), the two permissions it needs and the
// first-value checklist, ticked as its steps are done; after a test capture,
// a notice saying what came of the saved meeting (being transcribed,
// transcribed, or failed and why); and, where the build can capture live,
// the test-capture button with a button per missing permission, and "Open
// Dictation Settings" while the engine cannot transcribe. A permission not
// yet asked for is requested from here; a denied or restricted one opens its
// system settings page instead. While a capture starts, runs or stops, the
// readiness header shows only the session's state (the control card's
// badge) instead of the readiness.
//
// Redraws whenever the session, a permission status or a meeting changes,
// and when told the engine's verdict may have (refresh). Starting the test
// capture and opening the settings belong to the workspace: the buttons only
// ask for them.
class MeetingLiveCapturePrepCard final : public VLCard {
    Q_OBJECT

public:
    struct StatusPresentation {
        QString label;
        MeetingsWorkspaceTone tone;

        bool operator==(const StatusPresentation&) const = default;
    };

    static inline const QString testCaptureHelp =
        QStringLiteral("Run a 30-second meeting capture proof before a real call");

    // "Granted", "Needs settings", "Not requested" or "Restricted" in the
    // tone of the status.
    static StatusPresentation permissionStatusPresentation(PermissionStatus status);

    MeetingLiveCapturePrepCard(MeetingLiveCaptureSession& session, PermissionsManager& permissions,
                               const MeetingCaptureStore& meetingStore,
                               std::function<DictationEngineReadiness()> engineReadiness,
                               ContinuousClock& clock,
                               AppDistributionChannel channel = AppDistributionTarget::channel,
                               QWidget* parent = nullptr);

    // Reads everything it shows afresh.
    void refresh();

Q_SIGNALS:
    // "Start test capture" was pressed.
    void startTestCaptureRequested();
    // "Open Dictation Settings" was pressed.
    void openDictationSettingsRequested();

private:
    QWidget* buildHeader();
    QWidget* buildActionRow();
    void refreshTestCapture(bool permissionsGranted);
    void microphoneButtonPressed();
    void screenRecordingButtonPressed();

    MeetingLiveCaptureSession& session_;
    PermissionsManager& permissions_;
    const MeetingCaptureStore& meetingStore_;
    const std::function<DictationEngineReadiness()> engineReadiness_;
    const AppDistributionChannel channel_;
    const bool liveCaptureSupported_;

    VLLabel* headline_ = nullptr;
    VLLabel* detail_ = nullptr;
    MeetingsAvailabilityBadge* badge_ = nullptr;
    MeetingPermissionStatusRow* microphoneRow_ = nullptr;
    MeetingPermissionStatusRow* screenRecordingRow_ = nullptr;
    MeetingNotice* testCaptureNotice_ = nullptr;
    MeetingFirstValueChecklist* checklist_ = nullptr;
    QPushButton* testCaptureButton_ = nullptr;
    QPushButton* microphoneButton_ = nullptr;
    QPushButton* screenRecordingButton_ = nullptr;
    QPushButton* engineSettingsButton_ = nullptr;
};

} // namespace velmora
