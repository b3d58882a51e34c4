#include "ShortcutCaptureState.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace velmora::ShortcutCaptureState {
namespace {

std::atomic<bool> capturing{false};

struct Observers {
    std::mutex lock;
    int nextId = 1;
    std::map<int, std::function<void(bool)>> byId;
};

Observers& observers() {
    static Observers instance;
    return instance;
}

} // namespace

bool isCapturing() {
    return capturing.load();
}

void setCapturing(bool value) {
    if (capturing.exchange(value) == value) {
        return;
    }
    std::vector<std::function<void(bool)>> toCall;
    {
        Observers& all = observers();
        const std::lock_guard guard(all.lock);
        for (const auto& [id, observer] : all.byId) {
            toCall.push_back(observer);
        }
    }
    for (const auto& observer : toCall) {
        observer(value);
    }
}

int addObserver(std::function<void(bool)> observer) {
    Observers& all = observers();
    const std::lock_guard guard(all.lock);
    const int id = all.nextId++;
    all.byId.emplace(id, std::move(observer));
    return id;
}

void removeObserver(int id) {
    Observers& all = observers();
    const std::lock_guard guard(all.lock);
    all.byId.erase(id);
}

} // namespace velmora::ShortcutCaptureState
