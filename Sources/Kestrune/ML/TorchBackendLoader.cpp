#include "TorchBackendLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace kestrune::ml {
namespace {

constexpr const char* moduleName = KESTRUNE_TORCH_MODULE_NAME;
constexpr const char* moduleVariable = "KESTRUNE_TORCH_MODULE";

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

std::string listOf(const std::vector<std::filesystem::path>& paths) {
    std::string list;
    for (const std::filesystem::path& path : paths) {
        list += (list.empty() ? "" : ", ") + quoted(path);
    }
    return list;
}

std::string lastDlError() {
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

TorchBackend& openModule(const std::filesystem::path& file) {
    // The handle is deliberately never closed: models and the back end
    // point into the module's code for as long as the process runs.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw TorchBackendError("The LibTorch back end " + quoted(file) +
                                " could not be loaded: " + lastDlError());
    }
    void* symbol = dlsym(handle, torchBackendEntryPointName);
    if (symbol == nullptr) {
        throw TorchBackendError("The LibTorch back end " + quoted(file) + " has no entry point " +
                                torchBackendEntryPointName + ": " + lastDlError());
    }
    const auto entryPoint = reinterpret_cast<TorchBackendEntryPoint>(symbol);
    TorchBackend* backend = entryPoint(torchBackendInterfaceVersion);
    if (backend == nullptr) {
        throw TorchBackendError("The LibTorch back end " + quoted(file) +
                                " was built for a different version of Kestrune.");
    }
    return *backend;
}

} // namespace

std::vector<std::filesystem::path> torchModuleSearchPaths() {
    std::vector<std::filesystem::path> paths;
    if (const char* configured = std::getenv(moduleVariable);
        configured != nullptr && *configured) {
        paths.emplace_back(configured);
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path folder = program.parent_path();
        paths.push_back(folder / moduleName);
        paths.push_back((folder / ".." / "lib" / "dantrel" / moduleName).lexically_normal());
    }
    return paths;
}

TorchBackend& openTorchBackend(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return openModule(candidate);
        }
    }
    const std::string missing =
        std::string("The LibTorch back end (") + moduleName + ") is not installed; ";
    if (candidates.empty()) {
        throw TorchBackendError(missing + "there was no place to look for it.");
    }
    throw TorchBackendError(missing + "looked for it at " + listOf(candidates) + ".");
}

TorchBackend& sharedTorchBackend() {
    static std::mutex mutex;
    static TorchBackend* backend = nullptr;
    const std::lock_guard lock(mutex);
    if (backend == nullptr) {
        backend = &openTorchBackend(torchModuleSearchPaths());
    }
    return *backend;
}

} // namespace kestrune::ml
