/*
 * Builds the card's widgets once, then redraws the changing parts from current state in refresh.
 * The constructor connects the session, permission and store signals to refresh and calls it at
 * the end, when the widgets it touches exist. refresh combines the permissions with the engine's
 * verdict into a readiness, sets the badge and rows, and leaves the checklist and notice to
 * refreshTestCapture. A button press emits a signal or calls the permissions manager; it changes
 * no widget itself. Without live capture the action row is never built and its four button
 * pointers stay null.
 */
#include "MeetingLiveCapturePrepCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/FlowLayout.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingCaptureReadinessSignals.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingCardHeader.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingFirstValueChecklist.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingPermissionStatusRow.h"
#include "Velmora/Views/Meetings/MeetingCardButton.h"
#include "Velmora/Views/Meetings/MeetingsAvailabilityBadge.h"
#include "Velmora/Views/Meetings/MeetingsWorkspacePresentationSupport.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"
#include "VelmoraCore/Meetings/Presentation/MeetingWorkspaceCopy.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Presentation/MeetingCaptureReadiness.h"
#include "VelmoraCore/Presentation/MeetingTestCaptureOutcome.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace velmora {

MeetingLiveCapturePrepCard::StatusPresentation
MeetingLiveCapturePrepCard::permissionStatusPresentation(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return {QStringLiteral("Granted"), MeetingsWorkspaceTone::success};
    case PermissionStatus::denied:
        return {QStringLiteral("Needs settings"), MeetingsWorkspaceTone::warning};
    case PermissionStatus::notDetermined:
        return {QStringLiteral("Not requested"), MeetingsWorkspaceTone::accent};
    case PermissionStatus::restricted:
        return {QStringLiteral("Restricted"), MeetingsWorkspaceTone::warning};
    case PermissionStatus::soundServerMissing:
        return {soundServerNotRunningMessage, MeetingsWorkspaceTone::warning};
    }
    // Each listed status has returned by now. In a release build, reaching Q_UNREACHABLE is
    // undefined behaviour, so a status added to the enum needs its own case above.
    Q_UNREACHABLE();
    return {};
}

// The session, permissions and store are kept as references, so they must outlive the card. The
// channel and the support flag derived from it are const: whether the action row exists is settled
// here for the card's whole life.
MeetingLiveCapturePrepCard::MeetingLiveCapturePrepCard(
    MeetingLiveCaptureSession& session, PermissionsManager& permissions,
    const MeetingCaptureStore& meetingStore,
    std::function<DictationEngineReadiness()> engineReadiness, ContinuousClock& clock,
    AppDistributionChannel channel, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , session_(session)
    , permissions_(permissions)
    , meetingStore_(meetingStore)
    , engineReadiness_(std::move(engineReadiness))
    , channel_(channel)
    , liveCaptureSupported_(MeetingAvailability::liveCaptureSupported(channel)) {
    // The callback is demanded only where refresh calls it; without live capture refresh passes a
    // default verdict instead. The member is checked because the parameter has already been moved
    // from.
    if (liveCaptureSupported_) {
        requiredAction(engineReadiness_, "engineReadiness");
    }
    setObjectName(QStringLiteral("liveCapturePrepCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);
    column->addWidget(buildHeader());

    const QColor success = color(MeetingsWorkspaceTone::success);
    // Stays "Ready" for good: refresh never touches this row, so no member keeps it.
    auto* fileImportRow = new MeetingPermissionStatusRow(QStringLiteral("File import"),
                                                         QStringLiteral("Ready"), success, this);
    fileImportRow->setObjectName(QStringLiteral("fileImportRow"));
    // The two permission rows start with an empty status, which the refresh at the end of the
    // constructor fills in.
    microphoneRow_ =
        new MeetingPermissionStatusRow(QStringLiteral("Microphone"), QString(), success, this);
    microphoneRow_->setObjectName(QStringLiteral("microphoneRow"));
    screenRecordingRow_ =
        new MeetingPermissionStatusRow(QStringLiteral("System Audio"), QString(), success, this);
    screenRecordingRow_->setObjectName(QStringLiteral("screenRecordingRow"));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(VLSpacing::small);
    rows->addWidget(fileImportRow);
    rows->addWidget(microphoneRow_);
    rows->addWidget(screenRecordingRow_);
    column->addLayout(rows);

    checklist_ = new MeetingFirstValueChecklist(MeetingFirstValuePlan::standard(), this);
    column->addWidget(checklist_);

    // Icon, text and tint here are only a starting content: refreshTestCapture sets all three
    // again whenever it shows the notice.
    testCaptureNotice_ =
        new MeetingNotice(QStringLiteral("checkmark.circle.fill"),
                          MeetingTestCaptureOutcome::transcribedMessage, success, this);
    testCaptureNotice_->setObjectName(QStringLiteral("testCaptureNotice"));
    column->addWidget(testCaptureNotice_);

    if (liveCaptureSupported_) {
        column->addWidget(buildActionRow());
    }
    column->addStretch(1);

    MeetingCaptureReadinessSignals::connect(session_, permissions_, this,
                                            &MeetingLiveCapturePrepCard::refresh);
    // A test capture's outcome is read from the stored meeting, which can go from transcribing to
    // transcribed with no change in the session or the permissions. Without this connection the
    // notice and checklist would then stay behind.
    connect(&meetingStore_, &MeetingCaptureStore::meetingsChanged, this,
            &MeetingLiveCapturePrepCard::refresh);
    // Must come last: refresh uses the header, rows, checklist, notice and, where built, the
    // buttons without null checks.
    refresh();
}

// Sets headline_, detail_ and badge_, so it has to run before the first refresh. Their texts start
// empty because they depend on the readiness or the session's phase.
QWidget* MeetingLiveCapturePrepCard::buildHeader() {
    headline_ = new VLLabel(QString(), VLFont::font(VLTypeSize::callout, QFont::DemiBold),
                            VLColor::textPrimary(), this);
    headline_->setObjectName(QStringLiteral("readinessHeadline"));
    headline_->setWordWrap(true);
    detail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    detail_->setObjectName(QStringLiteral("readinessDetail"));
    detail_->setWordWrap(true);
    badge_ = new MeetingsAvailabilityBadge(QString(), VLColor::accent(), this);
    badge_->setObjectName(QStringLiteral("readinessBadge"));
    return MeetingCardHeader::make(*headline_, *detail_, *badge_, Qt::AlignTop, this);
}

// Called only when live capture is supported. The buttons are children of the returned row, and
// the two permission buttons get no text here because their wording follows the current status.
QWidget* MeetingLiveCapturePrepCard::buildActionRow() {
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("prepActionRow"));
    auto* flow = new FlowLayout(VLSpacing::small, actions);
    flow->setContentsMargins(0, 0, 0, 0);
    using MeetingCardButton::Look;
    testCaptureButton_ = MeetingCardButton::make(QStringLiteral("Start test capture"),
                                                 testCaptureHelp, Look::prominent, actions);
    testCaptureButton_->setObjectName(QStringLiteral("startTestCaptureButton"));
    microphoneButton_ = MeetingCardButton::make(QString(), QString(), Look::bordered, actions);
    microphoneButton_->setObjectName(QStringLiteral("microphonePermissionButton"));
    screenRecordingButton_ = MeetingCardButton::make(QString(), QString(), Look::bordered, actions);
    screenRecordingButton_->setObjectName(QStringLiteral("screenRecordingPermissionButton"));
    engineSettingsButton_ = MeetingCardButton::make(QStringLiteral("Open Dictation Settings"),
                                                    QString(), Look::bordered, actions);
    engineSettingsButton_->setObjectName(QStringLiteral("engineSettingsButton"));
    flow->addWidget(testCaptureButton_);
    flow->addWidget(microphoneButton_);
    flow->addWidget(screenRecordingButton_);
    flow->addWidget(engineSettingsButton_);
    // The first and last buttons pass their click straight on as a signal of the card; the two
    // permission buttons are handled by the card's own slots.
    connect(testCaptureButton_, &QPushButton::clicked, this,
            &MeetingLiveCapturePrepCard::startTestCaptureRequested);
    connect(microphoneButton_, &QPushButton::clicked, this,
            &MeetingLiveCapturePrepCard::microphoneButtonPressed);
    connect(screenRecordingButton_, &QPushButton::clicked, this,
            &MeetingLiveCapturePrepCard::screenRecordingButtonPressed);
    connect(engineSettingsButton_, &QPushButton::clicked, this,
            &MeetingLiveCapturePrepCard::openDictationSettingsRequested);
    return actions;
}

// Works from current state alone and remembers nothing of the previous call, so it does not matter
// which signal caused it or how many arrive in a row.
void MeetingLiveCapturePrepCard::refresh() {
    const MeetingPermissionSummary permissionSummary = permissions_.meetingPermissionSummary();
    // Only live capture reaches the engine's verdict: without it the build
    // offers imports alone, whatever the engine.
    const MeetingCaptureReadiness readiness(permissionSummary, liveCaptureSupported_, channel_,
                                            liveCaptureSupported_ ? engineReadiness_()
                                                                  : DictationEngineReadiness{});
    headline_->setText(readiness.headline);
    detail_->setText(readiness.detail);
    // The readiness speaks of a capture still to come: while one starts,
    // runs or stops, the header gives way to the session's own state, as the
    // control card names it.
    const bool captureUnderWay = session_.phase() != MeetingLiveCapturePhase::idle;
    headline_->setVisible(!captureUnderWay);
    detail_->setVisible(!captureUnderWay);
    // The plan's line is said once: the checklist leaves it out when the
    // header above already says it.
    checklist_->setDetailVisible(
        captureUnderWay || !readiness.detail.contains(MeetingFirstValuePlan::standard().detail));
    // The order sets the priority: a capture under way comes before the engine's verdict, and that
    // before the permissions. For example, while a capture runs with an engine that has a verdict
    // to report, the badge still shows the session's state, and the engine's warning returns once
    // the phase is idle.
    if (captureUnderWay) {
        const MeetingLiveCaptureControlPresentation presentation =
            MeetingsWorkspacePresentationSupport::liveCaptureControlPresentation(
                session_.phase(), session_.canStart(), session_.canStop());
        badge_->setContent(presentation.badgeTitle, color(presentation.badgeTone));
    } else if (readiness.engine) {
        badge_->setContent(readiness.engine->statusValue(), color(MeetingsWorkspaceTone::warning));
    } else {
        // Only liveCapturePrepared counts as ready; the other kinds share the accent badge.
        const bool ready =
            readiness.state.kind == MeetingCaptureReadiness::State::Kind::liveCapturePrepared;
        badge_->setContent(
            MeetingWorkspaceCopy::preparationBadgeTitle(ready),
            color(ready ? MeetingsWorkspaceTone::success : MeetingsWorkspaceTone::accent));
    }

    const PermissionStatus microphone = permissions_.microphoneStatus();
    const PermissionStatus screenRecording = permissions_.screenRecordingStatus();
    const StatusPresentation microphoneStatus = permissionStatusPresentation(microphone);
    microphoneRow_->setStatus(microphoneStatus.label, color(microphoneStatus.tone));
    // Without live capture this row says so instead of showing a permission, while the microphone
    // row above shows its real status in either build.
    if (liveCaptureSupported_) {
        const StatusPresentation screenStatus = permissionStatusPresentation(screenRecording);
        screenRecordingRow_->setStatus(screenStatus.label, color(screenStatus.tone));
    } else {
        screenRecordingRow_->setStatus(QStringLiteral("Not in this build"),
                                       color(MeetingsWorkspaceTone::warning));
    }

    // Has to stay above the early return: the checklist and notice exist in builds without live
    // capture too.
    refreshTestCapture(permissionSummary.isReadyForLiveCapture());

    // Everything below uses the action row's buttons, which are null in such a build.
    if (!liveCaptureSupported_) {
        return;
    }
    // Unlike the badge, this ignores the phase: the button stays visible during a capture as long
    // as the readiness carries an engine verdict.
    engineSettingsButton_->setVisible(readiness.engine.has_value());
    // Disabled rather than hidden, so the button keeps its place while no capture can start.
    testCaptureButton_->setEnabled(session_.canStart());
    // No permission brings a sound server back.
    microphoneButton_->setVisible(microphone != PermissionStatus::granted &&
                                  microphone != PermissionStatus::soundServerMissing);
    // Uses the same notDetermined test as microphoneButtonPressed, so the label names what a press
    // will do; change the two together. A denied status reads "Microphone settings", and a press
    // opens them.
    microphoneButton_->setText(microphone == PermissionStatus::notDetermined
                                   ? QStringLiteral("Allow microphone")
                                   : QStringLiteral("Microphone settings"));
    // Hidden only once granted. The label again matches the test in screenRecordingButtonPressed.
    screenRecordingButton_->setVisible(screenRecording != PermissionStatus::granted);
    screenRecordingButton_->setText(screenRecording == PermissionStatus::notDetermined
                                        ? QStringLiteral("Allow system audio")
                                        : QStringLiteral("Sound settings"));
}

// Derives the checklist ticks and the notice from the last completed capture. When a later capture
// of another purpose completes, the outcome is empty again: the notice hides and the steps that
// rest on a test capture are passed as not done.
void MeetingLiveCapturePrepCard::refreshTestCapture(bool permissionsGranted) {
    std::optional<MeetingTestCaptureOutcome> outcome;
    // The ID is tested here because it is dereferenced just below; a test capture that left no
    // meeting yields no outcome.
    if (session_.lastCompletedCapturePurpose() == MeetingLiveCapturePurpose::testCapture &&
        session_.lastCompletedMeetingID()) {
        outcome = MeetingTestCaptureOutcome::of(
            meetingStore_.meeting(*session_.lastCompletedMeetingID()));
    }
    // The flags are permissions granted, test recorded and test transcribed. Granted permissions
    // with no outcome give true, false, false; an outcome of kind transcribing leaves the last one
    // false.
    checklist_->setCompletedSteps(MeetingFirstValuePlan::standard().completedStepIDs(
        permissionsGranted, outcome && outcome->recorded(),
        outcome && outcome->kind == MeetingTestCaptureOutcome::Kind::transcribed));
    testCaptureNotice_->setVisible(outcome.has_value());
    // Keeps the switch below from dereferencing an empty optional. The hidden notice keeps its old
    // content, which is replaced before it shows again.
    if (!outcome) {
        return;
    }
    using Kind = MeetingTestCaptureOutcome::Kind;
    // The message comes with the outcome; only the icon and tone are chosen here.
    switch (outcome->kind) {
    case Kind::transcribed:
        testCaptureNotice_->setContent(QStringLiteral("checkmark.circle.fill"), outcome->message,
                                       color(MeetingsWorkspaceTone::success));
        break;
    case Kind::transcribing:
        testCaptureNotice_->setContent(QStringLiteral("clock"), outcome->message,
                                       color(MeetingsWorkspaceTone::processing));
        break;
    case Kind::failed:
        testCaptureNotice_->setContent(QStringLiteral("exclamationmark.triangle.fill"),
                                       outcome->message, color(MeetingsWorkspaceTone::warning));
        break;
    }
}

// Reads the status at the press instead of trusting the label: if the question was answered since
// the last redraw, the settings open and nothing is requested twice. The request's own result is
// ignored.
void MeetingLiveCapturePrepCard::microphoneButtonPressed() {
    if (permissions_.microphoneStatus() != PermissionStatus::notDetermined) {
        permissions_.openMicrophoneSettings();
        return;
    }
    // The answer arrives as a published status, which redraws the card.
    QCoro::connect(permissions_.requestMicrophone(), this, [](bool) {});
}

// Follows the same rule as the microphone button, but the request is a plain call with no task to
// connect to.
void MeetingLiveCapturePrepCard::screenRecordingButtonPressed() {
    if (permissions_.screenRecordingStatus() != PermissionStatus::notDetermined) {
        permissions_.openScreenRecordingSettings();
        return;
    }
    // The answer arrives as a published status, which redraws the card.
    permissions_.requestScreenRecording();
}

} // namespace velmora
