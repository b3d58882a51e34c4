#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// Reports that the one who built `owner` left out its service `name`.
[[noreturn]] inline void throwMissingService(const char* owner, const char* name) {
    throw std::logic_error(std::string(owner) + " was built without its " + name);
}

// The service a constructor was handed; fails loudly when it was left out.
template <typename Service>
Service& givenService(Service* service, const char* owner, const char* name) {
    if (service == nullptr) {
        throwMissingService(owner, name);
    }
    return *service;
}

// The handle (a function, a shared or unique pointer) a constructor was
// handed; fails loudly when it is empty.
template <typename Handle>
Handle givenHandle(Handle handle, const char* owner, const char* name) {
    if (!handle) {
        throwMissingService(owner, name);
    }
    return handle;
}

} // namespace velmora
