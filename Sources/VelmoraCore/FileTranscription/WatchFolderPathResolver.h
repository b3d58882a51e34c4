#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The paths of the watched folder and of its files, in the one form in
// which they are stored and compared.
namespace WatchFolderPathResolver {

// A leading "~" expanded to the home folder, empty and "." components
// dropped, ".." components resolved, a trailing "/" dropped. Looks nothing up
// on disk.
QString standardizedPath(const QString& path);

// The stored path without surrounding blanks and line breaks when some text
// remains, else the default path; standardised.
QString resolvedPath(const std::optional<QString>& storedPath, const QString& defaultPath);

} // namespace WatchFolderPathResolver

} // namespace velmora
