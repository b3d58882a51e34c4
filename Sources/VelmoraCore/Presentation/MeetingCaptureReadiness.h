#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Permissions/MeetingPermissionSummary.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velmora {

// The headline of the capture preparation card: whether this build and this
// computer can capture live meetings now and transcribe them, and if not,
// what to do instead.
struct MeetingCaptureReadiness {
    // Where meeting capture stands; only the permissions case carries a value.
    struct State {
        enum class Kind {
            liveCaptureNeedsPermissions,
            fileImportReady,
            liveCapturePrepared,
            // Capture could run, but the speech engine cannot transcribe.
            engineSetupRequired,
        };

        Kind kind = Kind::fileImportReady;
        // The permissions live capture still lacks, in the summary's order;
        // empty for the other kinds.
        QStringList missingPermissions;

        static State liveCaptureNeedsPermissions(QStringList missing) {
            return {Kind::liveCaptureNeedsPermissions, std::move(missing)};
        }
        static State fileImportReady() { return {Kind::fileImportReady, {}}; }
        static State liveCapturePrepared() { return {Kind::liveCapturePrepared, {}}; }
        static State engineSetupRequired() { return {Kind::engineSetupRequired, {}}; }

        bool operator==(const State&) const = default;
    };

    // Decided by the first matching case: a channel without system audio,
    // an unsupported system, missing permissions, a speech engine that cannot
    // transcribe (the application's one verdict on it, whose headline and
    // detail are said here), else prepared.
    MeetingCaptureReadiness(const MeetingPermissionSummary& permissionSummary,
                            bool liveCaptureSupported, AppDistributionChannel channel,
                            const DictationEngineReadiness& engine);

    State state;
    QString headline;
    QString detail;
    bool needsAttention = false;
    // The engine's verdict, for engineSetupRequired: what is missing and its
    // fix.
    std::optional<DictationEngineReadiness> engine;

    bool operator==(const MeetingCaptureReadiness&) const = default;

    // Permission names for a sentence: "A", "A and B", "A, B, and C"; with
    // none, "meeting permissions".
    static QString joinedList(const QStringList& names);
};

} // namespace velmora
