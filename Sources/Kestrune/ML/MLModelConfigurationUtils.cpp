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
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path dataHome() {
    if (const char* configured = std::getenv("XDG_DATA_HOME")) {
        const std::filesystem::path folder(configured);
        if (folder.is_absolute()) {
            return folder;
        }
    }
    return homeFolder() / ".local" / "share";
}

} // namespace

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
