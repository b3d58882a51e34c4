#pragma once

// A system library the package opens with dlopen the first time one of its
// functions is needed, so that a program linking the package loads it (and
// the libraries behind it) only when it does work that needs it.

#include <string>
#include <vector>

namespace kestrune {

class SystemLibrary {
public:
    // Opens the first of `sonames` the dynamic loader finds. The library
    // stays loaded for the rest of the process. Throws LoadableModuleError
    // naming `description` and dlopen's reason when none can be opened.
    SystemLibrary(std::string description, const std::vector<std::string>& sonames);

    // The address of `name`, cast to the function pointer type `Function`.
    // Throws LoadableModuleError when the library lacks it.
    template <typename Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    std::string description_;
    void* handle_ = nullptr;
};

} // namespace kestrune
