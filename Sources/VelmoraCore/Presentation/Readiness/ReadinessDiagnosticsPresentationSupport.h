#pragma once

#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/Presentation/ActiveModeDescription.h"
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsSummary.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceSetupSummary.h"
#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>

#include <optional>

// The readiness report of the diagnostics page, made from the state of the
// system.
namespace velmora::ReadinessDiagnosticsPresentationSupport {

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
};

// The readiness headline, six setup rows and three runtime rows.
ReadinessDiagnosticsSummary summary(const SummaryInputs& inputs);

} // namespace velmora::ReadinessDiagnosticsPresentationSupport
