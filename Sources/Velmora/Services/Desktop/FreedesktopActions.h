#pragma once

#include "DesktopActions.h"
#include "VelmoraCore/Platform/Desktop/DesktopOpener.h"
#include "VelmoraCore/Platform/Desktop/FileManagerReveal.h"

namespace velmora {

// The desktop actions of a freedesktop session: the file manager asked on
// the session bus (falling back to opening the folder), xdg-open for files,
// folders and addresses, and the default browser through xdg-open.
class FreedesktopActions final : public DesktopActions {
public:
    struct Environment {
        // Where the file manager is asked, and the folder opener without one.
        FileManagerReveal::Environment fileManager{};
        // Opens files, folders and addresses: a path, or a name looked up in
        // PATH when it is started.
        QString opener = QString(DesktopOpener::defaultOpener);
    };

    FreedesktopActions();
    explicit FreedesktopActions(Environment environment);

    void revealFile(const std::filesystem::path& file) const override;
    void revealFiles(const QList<std::filesystem::path>& files) const override;
    void showFolder(const std::filesystem::path& folder) const override;
    bool open(const QString& target) const override;
    bool openInBrowser(const QUrl& url) const override;

private:
    const Environment environment_;
};

} // namespace velmora
