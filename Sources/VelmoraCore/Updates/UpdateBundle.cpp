/*
 * Locates and reads the JSON description of the running program. main() walks the candidate paths
 * in order and hands the first that exists to fromFile(), which keeps the parsed object for later
 * lookups. A failed read ends in a bundle without entries, from which version() still answers.
 */
#include "UpdateBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace velmora {

namespace {

constexpr qint64 maximumBundleSize = 64 * 1024;

} // namespace

UpdateBundle UpdateBundle::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumBundleSize) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? UpdateBundle(document.object()) : UpdateBundle();
}

UpdateBundle UpdateBundle::main() {
    for (const QString& candidate : mainBundleCandidates()) {
        // Existence alone decides: a first file that is there but not readable as JSON gives an
        // empty bundle, and the second is not tried.
        if (QFile::exists(candidate)) {
            return fromFile(candidate);
        }
    }
    return {};
}

QStringList UpdateBundle::mainBundleCandidates() {
    const QString relative = QStringLiteral("share/dantrel/bundle-info.json");
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr) {
        candidates.append(QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/../") + relative));
    }
#ifdef DANTREL_INSTALL_PREFIX
    const QString installed =
        QDir::cleanPath(QStringLiteral(DANTREL_INSTALL_PREFIX "/") + relative);
    // Both paths are cleaned, so a program in /opt/app/bin built for /opt/app yields the same
    // string twice and lists it once.
    if (!candidates.contains(installed)) {
        candidates.append(installed);
    }
#endif
    return candidates;
}

QString UpdateBundle::version() const {
    const QJsonValue value = object(versionKey);
    if (value.isString() && !value.toString().trimmed().isEmpty()) {
        return value.toString().trimmed();
    }
    return QCoreApplication::applicationVersion();
}

} // namespace velmora
