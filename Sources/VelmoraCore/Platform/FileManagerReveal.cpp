/*
 * Shows a file in the desktop's file manager by calling ShowItems over D-Bus, and opens the folder
 * that holds it when that call cannot be made or fails. Paths that do not name a regular file end
 * as notShown before any call. The outcome reaches the caller through done: during reveal itself
 * when no bus call is made, otherwise from the event loop when the reply arrives.
 */
#include "FileManagerReveal.h"

#include "DesktopOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcFileManagerReveal, "com.dantrel.filemanager")

using Outcome = FileManagerReveal::Outcome;

Outcome openFolder(const std::filesystem::path& folder,
                   const FileManagerReveal::Environment& environment) {
    return DesktopOpener::open(QString::fromStdString(folder.string()), environment.folderOpener)
               ? Outcome::folderOpened
               : Outcome::notShown;
}

} // namespace

void FileManagerReveal::reveal(const std::filesystem::path& file, const Environment& environment,
                               std::function<void(Outcome)> done) {
    // Copies done, because the reply handler runs after reveal has returned; an empty done is
    // allowed.
    const auto finish = [done](Outcome outcome) {
        if (done) {
            done(outcome);
        }
    };
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        finish(Outcome::notShown);
        return;
    }
    // A relative a.txt has an empty parent path, so the folder fallback and the URI both need the
    // absolute form.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (!environment.bus.isConnected()) {
        finish(openFolder(absolute.parent_path(), environment));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(environment.service, QString(objectPath),
                                       QString(interfaceName), QStringLiteral("ShowItems"));
    const QString uri =
        QUrl::fromLocalFile(QString::fromStdString(absolute.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(environment.bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, absolute, environment, finish] {
                         // The watcher has no parent and frees itself here.
                         watcher->deleteLater();
                         if (!watcher->isError()) {
                             finish(Outcome::shownByFileManager);
                             return;
                         }
                         qCInfo(lcFileManagerReveal)
                             << "No file manager on the bus:" << watcher->error().name();
                         finish(openFolder(absolute.parent_path(), environment));
                     });
}

void FileManagerReveal::reveal(const std::filesystem::path& file) {
    reveal(file, Environment{});
}

} // namespace velmora
