#pragma once

#include <functional>

namespace velmora {

// The hold on a repeating timer (or anything else that can be stopped once):
// invalidating runs the handler, the first time only.
class InvalidatableHandle {
public:
    explicit InvalidatableHandle(std::function<void()> invalidateHandler)
        : invalidateHandler_(std::move(invalidateHandler)) {}

    bool isInvalidated() const { return isInvalidated_; }
    void invalidate() {
        if (isInvalidated_) {
            return;
        }
        isInvalidated_ = true;
        if (invalidateHandler_) {
            invalidateHandler_();
        }
    }

private:
    std::function<void()> invalidateHandler_;
    bool isInvalidated_ = false;
};

} // namespace velmora
