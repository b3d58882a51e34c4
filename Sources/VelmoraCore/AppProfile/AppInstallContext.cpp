/*
 * Describes where the running program lives and how it is signed, and turns that into decisions
 * and texts about permissions. The constructor fixes the paths and the signature stability; the
 * other methods derive their answers from these. On Linux the location does not matter, so the
 * signature kind alone drives the warning and, through situation, the permission texts.
 */
#include "AppInstallContext.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/CodeSignatureInspector.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

// Shared by permissionStabilityDetail and manualPermissionSetupMessage, which say the same for a
// stable install.
const QString AppInstallContext::stableInstallDetail = QStringLiteral(
    "On Linux, access to the microphone, the keyboard and the keyring does not depend on "
    "where the program runs from: a build folder works as well as an installed copy.");

namespace {

// Inspects only the running program's own file; for any other path the answer is unknown, which
// later counts as stable. The comparison is exact, so another spelling of the same path also gives
// unknown.
CodeSignatureStability inspectedStability(const QString& bundlePath) {
    // applicationFilePath needs an application object. Without one the path stays empty and the
    // check below is skipped.
    const QString mainBundlePath = QCoreApplication::instance() != nullptr
                                       ? QCoreApplication::applicationFilePath()
                                       : QString();
    if (!mainBundlePath.isEmpty() && bundlePath == mainBundlePath) {
        return CodeSignatureInspector::inspect(bundlePath);
    }
    return CodeSignatureStability::unknown();
}

} // namespace

// The signature is inspected through the bundlePath member, since the path parameter has been
// moved from by then. Members initialize in declaration order, so bundlePath must stay declared
// before codeSignatureStability. A given stability skips the inspection.
AppInstallContext::AppInstallContext(QString path, QString homePath,
                                     std::optional<CodeSignatureStability> givenStability)
    : bundlePath(std::move(path))
    , homeDirectoryPath(std::move(homePath))
    , codeSignatureStability(givenStability ? *givenStability : inspectedStability(bundlePath))
    , applicationsBundlePath(AppBranding::installedApplicationsBundlePath()) {}

// Needs an existing QCoreApplication, which supplies the program's path.
AppInstallContext AppInstallContext::current() {
    return AppInstallContext(QCoreApplication::applicationFilePath(), QDir::homePath());
}

// Expands a leading "~" and resolves "." and ".." by text alone, without following links. With the
// home "/home/u", "~/a/../b" becomes "/home/u/b"; a form such as "~name" is not expanded.
QString AppInstallContext::standardizedPath(const QString& path) {
    QString expanded = path;
    if (expanded == u'~' || expanded.startsWith(QStringLiteral("~/"))) {
        expanded = QDir::homePath() + expanded.mid(1);
    }
    // Keeps empty input empty; the last line would otherwise turn it into "/".
    if (expanded.isEmpty()) {
        return expanded;
    }
    QString cleaned = QDir::cleanPath(expanded);
    // The parent of the root is the root; cleanPath keeps such components.
    const QString parentOfRoot = QStringLiteral("/..");
    // Drops one leading "/.." per pass: "/../../a" becomes "/../a", then "/a". The check of the
    // next character spares names that merely begin with two dots, such as "/..cache".
    while (cleaned.startsWith(parentOfRoot) &&
           (cleaned.size() == parentOfRoot.size() || cleaned.at(parentOfRoot.size()) == u'/')) {
        cleaned.remove(0, parentOfRoot.size());
    }
    return cleaned.isEmpty() ? QStringLiteral("/") : cleaned;
}

// The folder may sit anywhere in the path, hence contains rather than the prefix test used for
// "/Volumes/".
bool AppInstallContext::isTranslocated() const {
    return bundlePath.contains(QStringLiteral("/AppTranslocation/"));
}

bool AppInstallContext::isRunningFromDMG() const {
    return bundlePath.startsWith(QStringLiteral("/Volumes/"));
}

bool AppInstallContext::isStableApplicationsInstall() const {
    // Nothing the program is allowed to do on Linux (the microphone through the
    // sound server, keyboard grabs and pasting on the X display, keyring
    // entries) is tied to the path it runs from: a build folder is as good a
    // home as an install prefix.
    return true;
}

// Unknown counts as stable, so a signature that could not be judged raises no warning.
bool AppInstallContext::hasStableCodeSignature() const {
    switch (codeSignatureStability.kind()) {
    case CodeSignatureStability::Kind::adHoc:
    case CodeSignatureStability::Kind::unsignedCode:
        return false;
    case CodeSignatureStability::Kind::certificateBacked:
    case CodeSignatureStability::Kind::unknown:
        return true;
    }
    Q_UNREACHABLE();
    return true;
}

// Since the install check returns true, the outcome rests on the signature: a warning comes only
// for ad hoc signed and unsigned code.
bool AppInstallContext::shouldWarnAboutPermissionResets() const {
    return !isStableApplicationsInstall() || !hasStableCodeSignature();
}

// The install check comes first and returns true, so the answer is false here whatever the path
// looks like.
bool AppInstallContext::shouldPromptToMoveToApplications() const {
    return !isStableApplicationsInstall() && (isTranslocated() || isRunningFromDMG());
}

// Yields the cleaned path of this copy, for example "/opt/dantrel" for "/opt/x/../dantrel";
// applicationsBundlePath would be used only if the install check failed.
QString AppInstallContext::preferredPermissionBundlePath() const {
    return isStableApplicationsInstall() ? standardizedPath(bundlePath) : applicationsBundlePath;
}

// Groups the kinds as hasStableCodeSignature does; keep the two in step, or the warning and the
// texts will contradict each other.
AppInstallContext::Situation AppInstallContext::situation() const {
    switch (codeSignatureStability.kind()) {
    case CodeSignatureStability::Kind::adHoc:
        return Situation::adHocSignedInstall;
    case CodeSignatureStability::Kind::unsignedCode:
        return Situation::unsignedInstall;
    case CodeSignatureStability::Kind::certificateBacked:
    case CodeSignatureStability::Kind::unknown:
        return Situation::stableInstall;
    }
    Q_UNREACHABLE();
    return Situation::stableInstall;
}

QString AppInstallContext::permissionStabilityTitle() const {
    switch (situation()) {
    case Situation::adHocSignedInstall:
        return QStringLiteral("Running an ad hoc signed build");
    case Situation::unsignedInstall:
        return QStringLiteral("Running an unsigned build");
    case Situation::stableInstall:
        return QStringLiteral("Permissions stay with Dantrel wherever it runs from");
    }
    Q_UNREACHABLE();
    return {};
}

// A new Situation needs a case here and in the three other text methods, as none of them has a
// default.
QString AppInstallContext::permissionStabilityDetail() const {
    switch (situation()) {
    case Situation::adHocSignedInstall:
        return QStringLiteral(
            "This copy is ad hoc signed. Linux ties no permission to a signature, so each rebuild "
            "keeps the access the last one had.");
    case Situation::unsignedInstall:
        return QStringLiteral(
            "This copy is not signed. Linux ties no permission to a signature, so each rebuild "
            "keeps the access the last one had.");
    case Situation::stableInstall:
        return stableInstallDetail;
    }
    Q_UNREACHABLE();
    return {};
}

// None for a stable install, whose detail text already covers the matter; callers must be ready to
// show no footer.
std::optional<QString> AppInstallContext::permissionStabilityFooter() const {
    switch (situation()) {
    case Situation::adHocSignedInstall:
    case Situation::unsignedInstall:
        return QStringLiteral(
            "The X display and the sound server grant access to every program in your session, "
            "wherever it runs from and however it is signed.");
    case Situation::stableInstall:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

// Differs from permissionStabilityDetail only for ad hoc signed and unsigned builds, where it says
// that nothing has to be granted again.
QString AppInstallContext::manualPermissionSetupMessage() const {
    switch (situation()) {
    case Situation::adHocSignedInstall:
        return QStringLiteral(
            "This copy is ad hoc signed. Linux ties no permission to a signature, so nothing "
            "needs to be granted again after a rebuild.");
    case Situation::unsignedInstall:
        return QStringLiteral(
            "This copy is not signed. Linux ties no permission to a signature, so nothing needs "
            "to be granted again after a rebuild.");
    case Situation::stableInstall:
        return stableInstallDetail;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
