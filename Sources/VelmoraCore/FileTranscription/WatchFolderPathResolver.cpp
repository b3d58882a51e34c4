#include "WatchFolderPathResolver.h"

#include "VelmoraCore/AppProfile/AppInstallContext.h"

namespace velmora::WatchFolderPathResolver {

QString standardizedPath(const QString& path) {
    return AppInstallContext::standardizedPath(path);
}

QString resolvedPath(const std::optional<QString>& storedPath, const QString& defaultPath) {
    const QString trimmed = storedPath ? storedPath->trimmed() : QString();
    return standardizedPath(trimmed.isEmpty() ? defaultPath : trimmed);
}

} // namespace velmora::WatchFolderPathResolver
