#pragma once

#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace velmora {

// What the dictation readiness is read from where the application shows it
// (the home screen, the tray popover, the diagnostics): the permissions, the
// install, the chosen engine, the local models on disk and the library
// store's recovery problem.
struct DictationReadinessSources {
    PermissionSummary permissionSummary;
    AppInstallContext installContext;
    TranscriptionBackend selectedBackend = TranscriptionBackend::whisperLocal;
    std::optional<QString> activeModelId;
    QList<WhisperModel> downloadedModels;
    std::optional<QString> persistenceIssue;
    // Running model downloads, downloaded files that are no usable model,
    // the chosen cloud provider's key and the account session.
    QMap<QString, double> downloadProgress{};
    QStringList damagedModelIds{};
    bool hasCloudKey = true;
    bool isSignedIn = true;

    // Whisper, Parakeet and the platform recognizer run on this computer;
    // the cloud engines do not.
    static bool isLocalBackend(TranscriptionBackend backend);
    // At least one local model is downloaded.
    bool hasUsableLocalModel() const;
    // Whether the chosen engine can transcribe now.
    DictationEngineReadiness engineReadiness() const;
    // The readiness these sources give.
    WorkspaceReadiness readiness() const;
};

} // namespace velmora
