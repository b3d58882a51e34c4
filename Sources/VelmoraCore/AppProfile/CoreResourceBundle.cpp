/*
 * Finds the resource folder relative to the running executable and turns resource names into paths
 * inside it. module() feeds the default candidates to locate() and keeps the outcome for the
 * process, while pathForResource() checks the disk on every call.
 */
#include "CoreResourceBundle.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(resourcesLog, "com.dantrel.CoreResources")

QString programDirectory() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

} // namespace

const std::optional<CoreResourceBundle>& CoreResourceBundle::module() {
    // A failed search is kept too: a bundle that appears later is not seen until the program
    // restarts.
    static const std::optional<CoreResourceBundle> bundle = [] {
        std::optional<CoreResourceBundle> found = locate(defaultCandidateDirectories());
        if (!found) {
            qCCritical(resourcesLog).noquote() << notFoundMessage;
        }
        return found;
    }();
    return bundle;
}

QStringList CoreResourceBundle::defaultCandidateDirectories() {
    // The folder comes from the resolved executable, so neither the working directory nor a
    // symlink used for launching changes the candidates.
    const QDir program(programDirectory());
    return {QDir::cleanPath(program.filePath(QStringLiteral("../share/dantrel"))), program.path()};
}

std::optional<CoreResourceBundle>
CoreResourceBundle::locate(const QStringList& candidateDirectories) {
    for (const QString& directory : candidateDirectories) {
        // An empty name would make QDir mean the working directory.
        if (directory.isEmpty()) {
            continue;
        }
        const QFileInfo candidate(QDir(directory).filePath(bundleName));
        if (candidate.isDir() && candidate.isReadable()) {
            return CoreResourceBundle(candidate.absoluteFilePath());
        }
    }
    return std::nullopt;
}

std::optional<QString> CoreResourceBundle::pathForResource(const QString& name,
                                                           const QString& extension) const {
    const QFileInfo resource(QDir(path_).filePath(name + QLatin1Char('.') + extension));
    if (!resource.isFile()) {
        return std::nullopt;
    }
    return resource.absoluteFilePath();
}

} // namespace velmora
