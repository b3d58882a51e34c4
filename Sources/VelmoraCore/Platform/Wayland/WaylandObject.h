#pragma once

#include "WaylandDisplay.h"

#include <memory>
#include <utility>

namespace velmora {

// Owns one protocol object of the program's own on a Wayland connection (a
// proxy) and ends it with Destroy when it goes: the interface's destructor
// request, or only the client's side for interfaces without one. It holds
// the connection it was made on, so the proxy never outlives it. Move-only;
// a default object owns nothing.
//
// Include only from the platform layer's Wayland files.
template <typename Proxy, void (*Destroy)(Proxy*)>
class WaylandObject {
public:
    WaylandObject() = default;
    // Takes over proxy (null owns nothing), made on display.
    WaylandObject(Proxy* proxy, std::shared_ptr<WaylandDisplay> display)
        : proxy_(proxy), display_(proxy != nullptr ? std::move(display) : nullptr) {}
    ~WaylandObject() { reset(); }
    WaylandObject(WaylandObject&& other) noexcept
        : proxy_(std::exchange(other.proxy_, nullptr)), display_(std::move(other.display_)) {}
    WaylandObject& operator=(WaylandObject&& other) noexcept {
        if (this != &other) {
            reset();
            proxy_ = std::exchange(other.proxy_, nullptr);
            display_ = std::move(other.display_);
        }
        return *this;
    }
    WaylandObject(const WaylandObject&) = delete;
    WaylandObject& operator=(const WaylandObject&) = delete;

    Proxy* get() const { return proxy_; }
    explicit operator bool() const { return proxy_ != nullptr; }

    // Ends the object now; the connection is let go after it.
    void reset() {
        if (proxy_ != nullptr) {
            Destroy(std::exchange(proxy_, nullptr));
        }
        display_.reset();
    }

private:
    Proxy* proxy_ = nullptr;
    std::shared_ptr<WaylandDisplay> display_;
};

} // namespace velmora
