/*
 * Builds the module description once, on first use, and derives from it the search paths, the
 * opening of the back end and the one back end that callers share.
 */
#include "TorchBackendLoader.h"

#include "Kestrune/Shared/Modules/LoadableModule.h"

#include <mutex>

namespace kestrune::ml {
namespace {

const LoadableModule& torchModule() {
    static const LoadableModule module{"The LibTorch back end", KESTRUNE_TORCH_MODULE_NAME,
                                       "KESTRUNE_TORCH_MODULE", torchBackendEntryPointName};
    return module;
}

} // namespace

std::vector<std::filesystem::path> torchModuleSearchPaths() {
    return torchModule().searchPaths();
}

TorchBackend& openTorchBackend(const std::vector<std::filesystem::path>& candidates) {
    try {
        return torchModule().open<TorchBackend>(candidates, torchBackendInterfaceVersion);
    } catch (const LoadableModuleError& error) {
        // Only the message survives here, so callers have a single error type to catch.
        throw TorchBackendError(error.what());
    }
}

TorchBackend& sharedTorchBackend() {
    static std::mutex mutex;
    static TorchBackend* backend = nullptr;
    const std::lock_guard lock(mutex);
    if (backend == nullptr) {
        // A throw leaves the pointer null. The lock is held throughout, so concurrent first
        // callers wait for one open.
        backend = &openTorchBackend(torchModuleSearchPaths());
    }
    return *backend;
}

} // namespace kestrune::ml
