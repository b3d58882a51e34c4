/*
 * Turns paths into file addresses and sends them to the file manager over D-Bus, with the folder
 * opener as the fallback. The public methods check their input and settle on a fallback folder,
 * and askFileManager() then makes the call and reports one outcome. That report can come before
 * the public method returns, when the input is refused or the bus is not connected, or later from
 * the event loop once the answer is in.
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

// folderOpened means that the opener started; whether a window appeared is not known here.
Outcome openFolder(const std::filesystem::path& folder,
                   const FileManagerReveal::Environment& environment) {
    return DesktopOpener::open(QString::fromStdString(folder.string()), environment.folderOpener)
               ? Outcome::folderOpened
               : Outcome::notShown;
}

// Sends `method` with the addresses to the file manager; when nobody
// answers there, opens `fallbackFolder` instead.
void askFileManager(const QString& method, const QStringList& uris,
                    const std::filesystem::path& fallbackFolder,
                    const FileManagerReveal::Environment& environment,
                    const std::function<void(Outcome)>& finish) {
    // Without a bus there is nothing to wait for, so the fallback runs and finish is called before
    // this function returns.
    if (!environment.bus.isConnected()) {
        finish(openFolder(fallbackFolder, environment));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(environment.service, QString(FileManagerReveal::objectPath),
                                       QString(FileManagerReveal::interfaceName), method);
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(environment.bus.asyncCall(call));
    // The captures are copies because this function has returned by the time the answer comes. The
    // watcher is also the context object, so the handler goes away with it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallbackFolder, environment, finish] {
                         watcher->deleteLater();
                         // Any error leads to the fallback, be it a missing service, a refused
                         // call or a timeout.
                         if (!watcher->isError()) {
                             finish(Outcome::shownByFileManager);
                             return;
                         }
                         qCInfo(lcFileManagerReveal)
                             << "No file manager on the bus:" << watcher->error().name();
                         finish(openFolder(fallbackFolder, environment));
                     });
}

} // namespace

void FileManagerReveal::reveal(const std::filesystem::path& file, const Environment& environment,
                               std::function<void(Outcome)> done) {
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // a regular file. A folder is refused here as well and belongs in showFolder().
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        if (done) {
            done(Outcome::notShown);
        }
        return;
    }
    revealAll({file}, environment, std::move(done));
}

void FileManagerReveal::revealAll(const QList<std::filesystem::path>& files,
                                  const Environment& environment,
                                  std::function<void(Outcome)> done) {
    // Wraps the optional callback so that the code below can call finish without testing it.
    const auto finish = [done](Outcome outcome) {
        if (done) {
            done(outcome);
        }
    };
    QStringList uris;
    std::filesystem::path folder;
    for (const std::filesystem::path& file : files) {
        if (file.empty()) {
            continue;
        }
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        // The first path that is not empty sets the fallback folder: for "", "/a/x" and "/b/y" it
        // is "/a".
        if (uris.isEmpty()) {
            folder = absolute.parent_path();
        }
        uris << QUrl::fromLocalFile(QString::fromStdString(absolute.string()))
                    .toString(QUrl::FullyEncoded);
    }
    if (uris.isEmpty()) {
        finish(Outcome::notShown);
        return;
    }
    askFileManager(QStringLiteral("ShowItems"), uris, folder, environment, finish);
}

void FileManagerReveal::showFolder(const std::filesystem::path& folder,
                                   const Environment& environment,
                                   std::function<void(Outcome)> done) {
    if (folder.empty()) {
        if (done) {
            done(Outcome::notShown);
        }
        return;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    const QString uri =
        QUrl::fromLocalFile(QString::fromStdString(absolute.string())).toString(QUrl::FullyEncoded);
    // The folder is its own fallback, not its parent. Its existence is not checked here.
    askFileManager(QStringLiteral("ShowFolders"), {uri}, absolute, environment,
                   [done](Outcome outcome) {
                       if (done) {
                           done(outcome);
                       }
                   });
}

void FileManagerReveal::reveal(const std::filesystem::path& file) {
    reveal(file, Environment{});
}

} // namespace velmora
