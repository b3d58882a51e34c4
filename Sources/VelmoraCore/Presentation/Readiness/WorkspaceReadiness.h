#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The one-line answer to "can dictation start now, and if not, what to fix
// first", shown by the main window, the menu bar and the diagnostics.
struct WorkspaceReadiness {
    // The single most important condition.
    class State {
    public:
        enum class Kind {
            missingPermissions,
            ready,
            persistenceRecovery,
            localModelRequired,
            installWarning,
            // No sound server answers: nothing records, though no
            // permission is missing.
            soundServerMissing,
        };

        static State missingPermissions(QStringList missingRequiredPermissions) {
            return State(Kind::missingPermissions, std::move(missingRequiredPermissions));
        }
        static State ready() { return State(Kind::ready, {}); }
        static State persistenceRecovery() { return State(Kind::persistenceRecovery, {}); }
        static State localModelRequired() { return State(Kind::localModelRequired, {}); }
        static State installWarning() { return State(Kind::installWarning, {}); }
        static State soundServerMissing() { return State(Kind::soundServerMissing, {}); }

        Kind kind() const { return kind_; }
        // The missing required permissions of missingPermissions; empty for
        // the other kinds.
        const QStringList& missingPermissionNames() const { return missingPermissionNames_; }

        bool operator==(const State&) const = default;

    private:
        State(Kind kind, QStringList missingPermissionNames)
            : kind_(kind), missingPermissionNames_(std::move(missingPermissionNames)) {}

        Kind kind_;
        QStringList missingPermissionNames_;
    };

    // What the verdict is made from.
    struct Inputs {
        PermissionSummary permissionSummary;
        AppInstallContext installContext;
        bool selectedBackendIsLocal = false;
        bool selectedBackendRequiresLocalModel = false;
        bool hasUsableLocalModel = false;
        // The library store's recovery problem, when it has one.
        std::optional<QString> persistenceIssue;
        // Decides which recommended permissions count.
        AppDistributionChannel channel = AppDistributionTarget::channel;
        // Whether the chosen engine can transcribe now; when given, it
        // decides the engine's verdict and words in place of the local
        // model flags above.
        std::optional<DictationEngineReadiness> engine = std::nullopt;
    };

    // The ready headline while something recommended is missing.
    static inline const QString readyToRecordHeadline = QStringLiteral("Ready to record");

    State state = State::ready();
    QString headline;
    QString detail;
    // Whether the interface draws attention (banner, taller popover).
    bool needsAttention = false;
    // The recommended permissions not granted, whatever the state.
    QStringList recommendedPermissions;
    // The chosen engine's verdict, when the inputs gave one.
    std::optional<DictationEngineReadiness> engine = std::nullopt;

    // The first that applies: a library store in need of repair, no sound
    // server (its own sentence as the headline, no detail), a missing
    // microphone, a local engine without its model, an install whose
    // permissions may reset, then ready (with or without optional upgrades).
    static WorkspaceReadiness evaluate(const Inputs& inputs);
    // The ready detail where dictated text can only be left on the
    // clipboard (the desktop lets no keystroke into other apps).
    static QString copyOnlyReadyDetail(bool selectedBackendIsLocal);
    // The ready detail where the global hotkey does not reach the program:
    // dictation starts from its window (and, `onlyCopies`, its text is
    // left on the clipboard).
    static QString unboundHotkeyDetail(bool selectedBackendIsLocal, bool onlyCopies);

    bool operator==(const WorkspaceReadiness&) const = default;
};

} // namespace velmora
