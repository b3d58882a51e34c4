#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <memory>

namespace velmora {

// What the program hands to the desktop's own applications for the user: a
// file shown selected in the file manager, a folder opened there, a file or
// address opened in its default application, a page in the browser.
// Nothing waits for the application that opens. Main thread only.
class DesktopActions {
public:
    virtual ~DesktopActions() = default;
    DesktopActions(const DesktopActions&) = delete;
    DesktopActions& operator=(const DesktopActions&) = delete;

    // Shows `file` selected; a file that does not exist is not shown.
    virtual void revealFile(const std::filesystem::path& file) const = 0;
    // Shows every file of `files` selected together, in one request, also
    // those that no longer exist. An empty list asks nothing.
    virtual void revealFiles(const QList<std::filesystem::path>& files) const = 0;
    // Opens `folder` itself in the file manager. An empty path asks nothing.
    virtual void showFolder(const std::filesystem::path& folder) const = 0;
    // Opens a file, a folder or an address in its default application.
    // False when the opener could not start.
    virtual bool open(const QString& target) const = 0;
    // Opens a web address in the default browser. False when nothing could
    // be started at all.
    virtual bool openInBrowser(const QUrl& url) const = 0;

    // This session's (DesktopEnvironment::standard()'s).
    static std::shared_ptr<const DesktopActions> standard();

protected:
    DesktopActions() = default;
};

} // namespace velmora
