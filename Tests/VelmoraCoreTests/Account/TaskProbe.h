#pragma once

#include "Support/EventLoopWait.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::test {

// A task started at construction that the test can look at while it runs:
// whether it has ended and with what. Must stay where it was made.
template <typename T>
class TaskProbe {
public:
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    explicit TaskProbe(QCoro::Task<T> task) : runner_(run(std::move(task))) {}
    TaskProbe(const TaskProbe&) = delete;
    TaskProbe& operator=(const TaskProbe&) = delete;

    bool finished() const { return finished_; }
    // Runs the event loop until the task has ended; whether it did.
    bool waitForEnd() {
        return dantrel::test::runEventLoopUntil([this] { return finished_; });
    }
    // The result (true for a void task), or what the task threw.
    Value value() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return *value_;
    }

private:
    QCoro::Task<> run(QCoro::Task<T> task) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value_.emplace(true);
            } else {
                value_.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
        finished_ = true;
    }

    std::optional<Value> value_;
    std::exception_ptr failure_;
    bool finished_ = false;
    QCoro::Task<> runner_;
};

} // namespace velmora::test
