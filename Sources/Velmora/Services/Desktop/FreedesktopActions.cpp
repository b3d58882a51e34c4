/*
 * Forwards each desktop action to a platform helper, passing along the part of the stored
 * environment that the helper needs. The environment is fixed at construction, so calls share no
 * changing state here.
 */
#include "FreedesktopActions.h"

#include "VelmoraCore/Platform/Desktop/SystemBrowser.h"

namespace velmora {

FreedesktopActions::FreedesktopActions() : FreedesktopActions(Environment{}) {}

FreedesktopActions::FreedesktopActions(Environment environment)
    : environment_(std::move(environment)) {}

void FreedesktopActions::revealFile(const std::filesystem::path& file) const {
    FileManagerReveal::reveal(file, environment_.fileManager);
}

void FreedesktopActions::revealFiles(const QList<std::filesystem::path>& files) const {
    FileManagerReveal::revealAll(files, environment_.fileManager);
}

void FreedesktopActions::showFolder(const std::filesystem::path& folder) const {
    FileManagerReveal::showFolder(folder, environment_.fileManager);
}

bool FreedesktopActions::open(const QString& target) const {
    return DesktopOpener::open(target, environment_.opener);
}

// Takes nothing from environment_, so an opener given to the constructor changes open() but not
// this.
bool FreedesktopActions::openInBrowser(const QUrl& url) const {
    return SystemBrowser::open(url);
}

} // namespace velmora
