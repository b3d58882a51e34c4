/*
 * Resolves the cache root from the environment on each call, falling back from XDG_CACHE_HOME to
 * HOME to the password database, and creates the folder when it is absent.
 */
#include "TtsCacheDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kestrune::TtsCacheDirectory {

namespace {

// An empty HOME counts as unset, since joining ".cache" to it would give a path relative to the
// working directory.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    throw std::filesystem::filesystem_error(
        "No home folder for the cache", std::make_error_code(std::errc::no_such_file_or_directory));
}

// $XDG_CACHE_HOME when it is set to an absolute path (the only kind the
// base-directory rules accept), else ~/.cache.
std::filesystem::path userCacheFolder() {
    if (const char* configured = std::getenv("XDG_CACHE_HOME"); configured != nullptr) {
        const std::filesystem::path path(configured);
        // An empty or relative value fails this test and falls through to the home folder without
        // an error.
        if (path.is_absolute()) {
            return path;
        }
    }
    return homeFolder() / ".cache";
}

} // namespace

std::filesystem::path ensure() {
    const std::filesystem::path folder = userCacheFolder() / "kestrune";
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
    }
    return folder;
}

} // namespace kestrune::TtsCacheDirectory
