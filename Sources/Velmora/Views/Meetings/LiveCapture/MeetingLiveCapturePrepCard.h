#pragma once

#include "Velmora/Design/VLCard.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

class QPushButton;

namespace velmora {

class MeetingFirstValueChecklist;
class MeetingLiveCaptureSession;
class MeetingNotice;
class MeetingPermissionStatusRow;
class MeetingsAvailabilityBadge;
class PermissionsManager;
class VLLabel;

// Prepares live meeting capture: whether it is ready on this computer, the
// two permissions it needs and the first-value checklist; after a test
// capture, a notice pointing at the saved meeting; and, where the build can
// capture live, the test-capture button with a button per missing
// permission. A permission not yet asked for is requested from here; a
// denied or restricted one opens its system settings page instead. While a
// capture starts, runs or stops, the readiness header shows only the
// session's state (the control card's badge) instead of the readiness.
//
// Redraws whenever the session or a permission status changes. Starting the
// test capture belongs to the workspace: the button only asks for it.
class MeetingLiveCapturePrepCard final : public VLCard {
    Q_OBJECT

public:
    struct StatusPresentation {
        QString label;
        MeetingsWorkspaceTone tone;

        bool operator==(const StatusPresentation&) const = default;
    };

    static inline const QString testCaptureNoticeText =
        QStringLiteral("Test capture saved and selected below. Play the source and review the "
                       "local transcript before a real call.");
    static inline const QString testCaptureHelp =
        QStringLiteral("Run a 30-second meeting capture proof before a real call");

    // "Granted", "Needs settings", "Not requested" or "Restricted" in the
    // tone of the status.
    static StatusPresentation permissionStatusPresentation(PermissionStatus status);

    MeetingLiveCapturePrepCard(MeetingLiveCaptureSession& session, PermissionsManager& permissions,
                               ContinuousClock& clock,
                               AppDistributionChannel channel = AppDistributionTarget::channel,
                               QWidget* parent = nullptr);

Q_SIGNALS:
    // "Start test capture" was pressed.
    void startTestCaptureRequested();

private:
    QWidget* buildHeader();
    QWidget* buildActionRow();
    void refresh();
    void microphoneButtonPressed();
    void screenRecordingButtonPressed();

    MeetingLiveCaptureSession& session_;
    PermissionsManager& permissions_;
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
};

} // namespace velmora
