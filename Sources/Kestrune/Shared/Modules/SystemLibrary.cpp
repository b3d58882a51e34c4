#include "SystemLibrary.h"

#include "LoadableModuleError.h"

#include <dlfcn.h>

namespace kestrune {

SystemLibrary::SystemLibrary(std::string description, const std::vector<std::string>& sonames)
    : description_(std::move(description)) {
    std::string reasons;
    for (const std::string& soname : sonames) {
        // Never closed: the functions handed out are called for as long as
        // the process runs.
        handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            return;
        }
        const char* reason = dlerror();
        reasons += (reasons.empty() ? "" : "; ") + std::string(reason ? reason : soname);
    }
    throw LoadableModuleError(description_ + " could not be loaded: " + reasons);
}

void* SystemLibrary::symbol(const char* name) const {
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        throw LoadableModuleError(description_ + " has no function " + name);
    }
    return address;
}

} // namespace kestrune
