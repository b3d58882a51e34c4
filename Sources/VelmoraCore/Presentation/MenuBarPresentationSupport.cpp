/*
 * Turns workspace readiness and capture activity into the popover's labels, status, detail and
 * height. The record control depends on the activity alone, while the detail and the height depend
 * on readiness and not on the activity. The status line draws on both, and a capture under way
 * takes precedence there.
 */
#include "MenuBarPresentationSupport.h"

#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Permissions/PermissionNames.h"
#include "VelmoraCore/Presentation/AppStatusPresentationSupport.h"

namespace velmora::MenuBarPresentationSupport {

namespace {

using ReadinessKind = WorkspaceReadiness::State::Kind;

// Being in the ready state isn't enough: ready with needsAttention set still has optional upgrades
// to offer, and so gets the taller popover.
bool isFullyReady(const WorkspaceReadiness& readiness) {
    return readiness.state.kind() == ReadinessKind::ready && !readiness.needsAttention;
}

// Complete and error count as over, so after a take the status line returns to the readiness text.
// Paused and processing still count as under way.
bool isCaptureUnderWay(CaptureActivity activity) {
    switch (activity) {
    case CaptureActivity::starting:
    case CaptureActivity::recording:
    case CaptureActivity::paused:
    case CaptureActivity::processing:
        return true;
    case CaptureActivity::idle:
    case CaptureActivity::complete:
    case CaptureActivity::error:
        return false;
    }
    Q_UNREACHABLE();
    return false;
}

QString readinessStatus(const WorkspaceReadiness& readiness) {
    switch (readiness.state.kind()) {
    case ReadinessKind::ready:
        return readiness.needsAttention ? QStringLiteral("Ready with optional upgrades")
                                        : QStringLiteral("Ready");
    case ReadinessKind::persistenceRecovery:
        return QStringLiteral("Repair saved Transcripts");
    case ReadinessKind::localModelRequired:
        // The engine's verdict is optional here; its headline is preferred because it is more
        // specific than the general download prompt.
        if (readiness.engine) {
            return readiness.engine->headline();
        }
        return QStringLiteral("Download a voice quality profile");
    case ReadinessKind::soundServerMissing:
        return readiness.headline;
    case ReadinessKind::installWarning:
        return QStringLiteral("Use the installed app");
    case ReadinessKind::missingPermissions:
        // The microphone is named whenever it is among the missing permissions, even if others are
        // missing too.
        return readiness.state.missingPermissionNames().contains(PermissionNames::microphone)
                   ? QStringLiteral("Needs microphone access")
                   : QStringLiteral("Needs permissions");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QStringList footerActions() {
    return {QStringLiteral("Open App"), QStringLiteral("Audio Devices"), QStringLiteral("Settings"),
            QStringLiteral("Quit")};
}

MenuBarRecordControlPresentation recordControl(CaptureActivity activity,
                                               const std::optional<QString>& processingStage) {
    switch (activity) {
    case CaptureActivity::idle:
    case CaptureActivity::complete:
    case CaptureActivity::error:
        // A finished or failed take offers a new start just as idle does. This is the one case
        // that shows the shortcut and has no detail line.
        return {QStringLiteral("Start recording"), std::nullopt, QStringLiteral("mic.circle.fill"),
                QStringLiteral("Start recording"), true};
    case CaptureActivity::starting:
        return {QStringLiteral("Preparing microphone…"), QStringLiteral("Tap to cancel"),
                QStringLiteral("xmark.circle.fill"),
                QStringLiteral("Cancel microphone preparation"), false};
    case CaptureActivity::recording:
        return {QStringLiteral("Stop recording"), QStringLiteral("Listening · Tap to stop"),
                QStringLiteral("stop.circle.fill"), QStringLiteral("Stop recording"), false};
    case CaptureActivity::paused:
        return {QStringLiteral("Resume recording"), QStringLiteral("Paused · Tap to resume"),
                QStringLiteral("play.circle.fill"), QStringLiteral("Resume recording"), false};
    case CaptureActivity::processing:
        // The stage text replaces the detail line only; title, symbol and label stay on
        // cancelling. A stage that is present but empty is shown as it is, since value_or falls
        // back only when there is none.
        return {QStringLiteral("Cancel transcription"),
                processingStage.value_or(QStringLiteral("Finishing transcription…")),
                QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel transcription"), false};
    }
    Q_UNREACHABLE();
    return {};
}

// During a capture, readiness contributes just its needsAttention flag.
QString compactStatus(const WorkspaceReadiness& readiness, CaptureActivity activity) {
    if (isCaptureUnderWay(activity)) {
        return AppStatusPresentationSupport::status(activity, readiness.needsAttention).label;
    }
    return readinessStatus(readiness);
}

std::optional<QString> compactDetail(const WorkspaceReadiness& readiness,
                                     const QString& /*hotkeyDisplay*/) {
    if (readiness.state.kind() == ReadinessKind::soundServerMissing) {
        // The status is the whole sentence already.
        return std::nullopt;
    }
    // Past this test the state is ready, so needsAttention below can mean only the optional
    // permissions, which the upgrade sentence lists.
    if (readiness.state.kind() != ReadinessKind::ready) {
        return readiness.detail;
    }
    if (readiness.needsAttention) {
        return PermissionExperienceCopy::upgradeSentence(readiness.recommendedPermissions);
    }
    return std::nullopt;
}

// Fully ready gives 136, or 236 with a recent transcription; any other readiness gives 216, or 316
// with one.
double popoverHeight(const WorkspaceReadiness& readiness, bool hasRecentTranscription) {
    const double base = isFullyReady(readiness) ? 136 : 216;
    return hasRecentTranscription ? base + 100 : base;
}

} // namespace velmora::MenuBarPresentationSupport
