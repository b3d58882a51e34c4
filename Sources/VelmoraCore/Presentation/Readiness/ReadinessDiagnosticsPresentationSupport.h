#pragma once

#include "ActiveModeDescription.h"
#include "ReadinessDiagnosticsSummary.h"
#include "VelmoraCore/Configuration/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Configuration/Engines/TranscriptionBackend.h"
#include "VelmoraCore/Configuration/Permissions/PermissionSummary.h"
#include "VelmoraCore/Models/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Services/Enhancement/AIProvider.h"
#include "WorkspaceReadiness.h"
#include "WorkspaceSetupSummary.h"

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
