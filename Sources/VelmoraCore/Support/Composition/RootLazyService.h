#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

// A service the composition root owns but builds only when it is first
// asked for, because building it costs the launch time or memory and the
// launch does not need it. Safe to ask from any thread; a build that throws
// is tried again at the next ask.
template <typename Service>
class RootLazyService {
public:
    using Factory = std::function<std::unique_ptr<Service>()>;

    explicit RootLazyService(Factory factory) : factory_(std::move(factory)) {}
    RootLazyService(const RootLazyService&) = delete;
    RootLazyService& operator=(const RootLazyService&) = delete;

    Service& get() {
        std::call_once(built_, [this] { instance_ = factory_(); });
        return *instance_;
    }

    // Whether get() has built the service.
    bool isBuilt() const { return instance_ != nullptr; }

private:
    const Factory factory_;
    std::once_flag built_;
    std::unique_ptr<Service> instance_;
};

} // namespace velmora
