#pragma once

// A shared module the package opens with dlopen the first time it is needed,
// so that nothing linking the package pays for the libraries behind it
// (their loading, relocation and memory) before it uses them.

#include "LoadableModuleError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrune {

struct LoadableModule {
    // How messages name the module, e.g. "The LibTorch back end".
    std::string description;
    // The module's file name, e.g. "libkestrune_torch.so".
    std::string fileName;
    // The environment variable that may name the module's file.
    std::string pathVariable;
    // The module's one exported symbol: a function that takes the interface
    // version and returns the module's object, or null for another version.
    std::string entryPointName;

    // Where the module is looked for, in order: the file named by
    // pathVariable when it is set, the folder of the running program, then
    // <program folder>/../lib/dantrel/.
    std::vector<std::filesystem::path> searchPaths() const;

    // Opens the first of `candidates` that exists and returns the object its
    // entry point gives for `interfaceVersion`. The module stays loaded for
    // the rest of the process, so the object stays valid. Throws
    // LoadableModuleError naming the places it looked when no candidate
    // exists, and dlopen's reason when the module found cannot be opened or
    // is not a build of this interface version.
    template <typename Interface>
    Interface& open(const std::vector<std::filesystem::path>& candidates,
                    std::uint32_t interfaceVersion) const {
        const EntryPoint entryPoint = openEntryPoint(candidates);
        const auto function = reinterpret_cast<Interface* (*)(std::uint32_t)>(entryPoint.symbol);
        Interface* instance = function(interfaceVersion);
        if (instance == nullptr) {
            throw LoadableModuleError(versionMismatchMessage(entryPoint.file));
        }
        return *instance;
    }

private:
    struct EntryPoint {
        void* symbol = nullptr;
        std::filesystem::path file;
    };

    EntryPoint openEntryPoint(const std::vector<std::filesystem::path>& candidates) const;
    std::string versionMismatchMessage(const std::filesystem::path& file) const;
};

} // namespace kestrune
