#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>

#include <filesystem>
#include <functional>

namespace velmora {

// Shows a file in the desktop's file manager with the file selected: asks
// the file manager service on the session bus (org.freedesktop.FileManager1
// ShowItems); when no file manager answers there, opens the file's folder
// with xdg-open. A file that does not exist is not shown. Nothing waits:
// the bus is asked asynchronously and the opener is reaped on a thread of
// its own.
class FileManagerReveal {
public:
    enum class Outcome {
        shownByFileManager,
        folderOpened,
        // The file does not exist, or neither way could show it.
        notShown,
    };

    struct Environment {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The bus name asked (the well-known file manager name).
        QString service = QStringLiteral("org.freedesktop.FileManager1");
        // The opener run on the folder when the bus has no file manager.
        QString folderOpener = QStringLiteral("xdg-open");
    };

    static constexpr QLatin1StringView interfaceName{"org.freedesktop.FileManager1"};
    static constexpr QLatin1StringView objectPath{"/org/freedesktop/FileManager1"};

    FileManagerReveal() = delete;

    // Asks to show `file`; `done` (optional) hears how it went, on the main
    // thread.
    static void reveal(const std::filesystem::path& file, const Environment& environment,
                       std::function<void(Outcome)> done = {});
    static void reveal(const std::filesystem::path& file);

    // Asks to show every file of `files` selected together, in one request,
    // also those that no longer exist (the file manager decides what it can
    // show); without a file manager on the bus, opens the first file's
    // folder. An empty list asks nothing and is notShown.
    static void revealAll(const QList<std::filesystem::path>& files, const Environment& environment,
                          std::function<void(Outcome)> done = {});

    // Asks to open `folder` itself in the file manager (ShowFolders); without
    // a file manager on the bus, opens it with the folder opener. An empty
    // path asks nothing and is notShown.
    static void showFolder(const std::filesystem::path& folder, const Environment& environment,
                           std::function<void(Outcome)> done = {});
};

} // namespace velmora
