#pragma once

#include "VelmoraCore/AppProfile/CodeSignatureStability.h"

#include <QString>

#include <optional>

namespace velmora {

// Where and how the running copy of the program is installed, and whether
// the privacy permissions granted to it can be expected to survive updates.
//
// On Linux every copy counts as a stable install, wherever it runs from: no
// permission, keyring entry or hotkey depends on the program's path. Only a
// code signature given by a caller can still make it warn; the running
// program's own signature always reads as unknown, a stable answer.
struct AppInstallContext {
    QString bundlePath;
    QString homeDirectoryPath;
    CodeSignatureStability codeSignatureStability;
    // Where an installed copy is expected to live.
    QString applicationsBundlePath;

    // Without a stability, the running program's own path is inspected and
    // any other path reads `unknown`.
    AppInstallContext(QString bundlePath, QString homeDirectoryPath,
                      std::optional<CodeSignatureStability> codeSignatureStability = std::nullopt);

    // The running program, in the current user's home folder.
    static AppInstallContext current();

    // A leading "~" expanded to the home folder, empty and "." components
    // dropped, ".." components resolved (at the root they stay at the root),
    // a trailing "/" dropped.
    static QString standardizedPath(const QString& path);

    bool operator==(const AppInstallContext&) const = default;

    // What a stable install tells the user about permissions and the path.
    static const QString stableInstallDetail;

    // Running from the randomised read-only copy a quarantined download is
    // launched from (a path holding "/AppTranslocation/").
    bool isTranslocated() const;
    // Launched from a mounted disk image (a path under "/Volumes/").
    bool isRunningFromDMG() const;
    bool isStableApplicationsInstall() const;
    bool hasStableCodeSignature() const;
    bool shouldWarnAboutPermissionResets() const;
    bool shouldPromptToMoveToApplications() const;

    QString preferredPermissionBundlePath() const;
    QString permissionStabilityTitle() const;
    QString permissionStabilityDetail() const;
    std::optional<QString> permissionStabilityFooter() const;
    QString manualPermissionSetupMessage() const;

private:
    enum class Situation {
        adHocSignedInstall,
        unsignedInstall,
        stableInstall,
    };
    Situation situation() const;
};

} // namespace velmora
