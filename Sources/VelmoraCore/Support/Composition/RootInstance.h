#pragma once

#include <QtGlobal>

#include <functional>

namespace velmora {

// The one instance of Service that the composition root built, for the
// classes that still hand it out through a shared() accessor. The root keeps
// the handle for as long as the instance lives; its destruction uninstalls
// it, so roots built one after the other (tests) each hand out their own.
// Installing over an instance keeps the former one for when this handle
// goes. Installed and uninstalled on the main thread, before and after any
// other thread asks.
template <typename Service>
class RootInstance {
public:
    explicit RootInstance(Service& instance)
        : RootInstance([&instance]() -> Service& { return instance; }) {}
    ~RootInstance() { slot() = std::move(former_); }
    RootInstance(const RootInstance&) = delete;
    RootInstance& operator=(const RootInstance&) = delete;

    // The installed instance; ends the program, naming className, when the
    // root has not built one.
    static Service& installed(const char* className) {
        const std::function<Service&()>& instance = slot();
        if (!instance) {
            qFatal("%s::shared() asked before the composition root built it", className);
        }
        return instance();
    }

private:
    explicit RootInstance(std::function<Service&()> instance) : former_(std::move(slot())) {
        slot() = std::move(instance);
    }

    static std::function<Service&()>& slot() {
        static std::function<Service&()> instance;
        return instance;
    }

    std::function<Service&()> former_;
};

} // namespace velmora
