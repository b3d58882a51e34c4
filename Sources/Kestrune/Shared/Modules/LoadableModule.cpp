/*
 * Finds a shared module on disk, opens it and looks up its entry point for LoadableModule::open,
 * which calls that function and checks the interface version. searchPaths can supply the
 * candidates, and openEntryPoint takes the first that is a regular file. Failures become
 * LoadableModuleErrors that name the module and the file or places concerned.
 */
#include "LoadableModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

namespace kestrune {
namespace {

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

// dlerror clears its message once read, so it is called once and right after the call that failed.
// The null check matters because a std::string can't be made from a null pointer.
std::string lastDlError() {
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

} // namespace

std::vector<std::filesystem::path> LoadableModule::searchPaths() const {
    std::vector<std::filesystem::path> paths;
    // The variable holds the path of the file itself, not its folder; an empty value counts as
    // unset.
    if (const char* configured = std::getenv(pathVariable.c_str());
        configured != nullptr && *configured) {
        paths.emplace_back(configured);
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path folder = program.parent_path();
        paths.push_back(folder / fileName);
        // For a program at /opt/app/bin/tool this gives /opt/app/lib/dantrel/ plus the file name;
        // the ".." is resolved in the text alone, without following links.
        paths.push_back((folder / ".." / "lib" / "dantrel" / fileName).lexically_normal());
    }
    return paths;
}

// The first existing file decides: if it can't be loaded or lacks the entry point, this throws
// instead of trying the next candidate. RTLD_NOW resolves the module's symbols at once, so an
// undefined function shows up here and not at a later call.
LoadableModule::EntryPoint
LoadableModule::openEntryPoint(const std::vector<std::filesystem::path>& candidates) const {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        // With the error_code overload, a path that can't be examined counts as absent instead of
        // throwing.
        if (!std::filesystem::is_regular_file(candidate, error)) {
            continue;
        }
        // The handle is deliberately never closed: what the module hands
        // out points into its code for as long as the process runs.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            throw LoadableModuleError(description + " " + quoted(candidate) +
                                      " could not be loaded: " + lastDlError());
        }
        void* symbol = dlsym(handle, entryPointName.c_str());
        if (symbol == nullptr) {
            throw LoadableModuleError(description + " " + quoted(candidate) +
                                      " has no entry point " + entryPointName + ": " +
                                      lastDlError());
        }
        return {symbol, candidate};
    }
    const std::string missing = description + " (" + fileName + ") is not installed; ";
    // The list is empty when, for example, the variable is unset and /proc/self/exe couldn't be
    // read.
    if (candidates.empty()) {
        throw LoadableModuleError(missing + "there was no place to look for it.");
    }
    throw LoadableModuleError(missing + "looked for it at " + listOf(candidates) + ".");
}

std::string LoadableModule::versionMismatchMessage(const std::filesystem::path& file) const {
    return description + " " + quoted(file) + " was built for a different version of Kestrune.";
}

} // namespace kestrune
