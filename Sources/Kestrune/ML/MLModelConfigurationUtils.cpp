/*
 * Finds the folder models are kept in and builds the configuration they start from. Paths are only
 * joined, starting from the data folder the environment names or, failing that, the home in the
 * user's password entry.
 */
#include "MLModelConfigurationUtils.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kestrune::ml::MLModelConfigurationUtils {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call returns 0 with a null result when the user has no entry, so both are checked. The
    // strings lie in buffer, and the returned path copies them before it goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path dataHome() {
    // The fallback counts only when HOME is unset or empty; without a password entry it gives
    // /.local/share.
    return userDataDirectory().value_or(homeFolder() / ".local" / "share");
}

} // namespace

std::optional<std::filesystem::path> userDataDirectory() {
    if (const char* configured = std::getenv("XDG_DATA_HOME")) {
        const std::filesystem::path folder(configured);
        // An empty or relative value falls through to HOME.
        if (folder.is_absolute()) {
            return folder;
        }
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return std::nullopt;
}

MLModelConfiguration defaultConfiguration(MLComputeUnits computeUnits) {
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo) {
    std::filesystem::path folder = dataHome() / "Kestrune" / "Models";
    if (repo) {
        folder /= folderName(*repo);
    }
    return folder;
}

} // namespace kestrune::ml::MLModelConfigurationUtils
