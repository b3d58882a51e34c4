#pragma once

#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/Presentation/ActiveModeDescription.h"
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Presentation/Readiness/HotkeyReach.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsSummary.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceSetupSummary.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <QString>

#include <optional>

// The readiness report of the diagnostics page, made from the state of the
// system.
namespace velmora::ReadinessDiagnosticsPresentationSupport {

// The road the global hotkey takes, in the words of the Shortcuts page.
struct HotkeyRoadDescription {
    // "X11 key grab", "Desktop shortcut (portal)", "Compositor key binding".
    QString title;
    // What the road allows.
    QString allows;
    // Why the road is in use where the session would take another (no
    // session bus, the desktop's shortcuts declined); empty otherwise.
    QString reason{};
    // Whether the hotkey is known to reach Dantrel on it, and what to do
    // where it is not (empty where it reaches).
    HotkeyReach reach = HotkeyReach::delivers;
    QString reachNote{};
};

struct SummaryInputs {
    WorkspaceReadiness readiness;
    WorkspaceSetupSummary setupSummary;
    PermissionSummary permissionSummary;
    // The recording hotkey as displayed.
    QString hotkeyDisplay;
    TranscriptionBackend selectedBackend = TranscriptionBackend::whisperLocal;
    // The name of the active or downloaded local model.
    std::optional<QString> activeOrDownloadedModelName;
    bool hasUsableLocalModel = false;
    // A model is loaded in memory.
    bool isModelLoaded = false;
    ActiveModeDescription activeMode;
    std::optional<AIProvider> resolvedAIProvider;
    bool isAIProviderReady = false;
    VelmoraDataUsageSnapshot storageSnapshot;
    AppInstallContext installContext;
    // With a road, a "How the hotkey reaches Dantrel" row follows the Global
    // Hotkey row, which then says whether the hotkey reaches Dantrel: where
    // nothing binds it, it is a blocker and the headline says so.
    std::optional<HotkeyRoadDescription> hotkeyRoad{};
    // How a paste reaches the focused app. On a Wayland session the Insert
    // row tells that, since XTest reaches only Xwayland's windows.
    std::optional<PasteIntoOtherApps::Status> pasteIntoOtherApps{};
};

// The value of the Global Hotkey row where nothing binds the hotkey.
inline const QString hotkeyNotBoundValue = QStringLiteral("Not bound");

// The readiness headline, six setup rows (seven with the hotkey's road) and
// three runtime rows. A ready headline stays true to the rows: where the
// hotkey does not reach Dantrel it says dictation starts from the window,
// and where dictated text can only be copied it says so.
ReadinessDiagnosticsSummary summary(const SummaryInputs& inputs);

} // namespace velmora::ReadinessDiagnosticsPresentationSupport
