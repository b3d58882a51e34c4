#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace velmora {

// A one-shot box for the first of several racing outcomes (a window's
// transcription, its timeout, its caller's cancellation): the first resolve()
// counts and every later one is ignored. A coroutine awaiting wait() gets
// the stored outcome at once, or is resumed with it from the main thread's
// event loop (never inside resolve()), so whoever resolves never runs the
// waiter's code on its own stack.
//
// resolve() is safe from any thread; there is at most one waiter at a time.
// Needs a QCoreApplication.
template <typename T>
class StreamingFirstResult {
public:
    // A value, or what was thrown instead of one.
    using Result = std::variant<T, std::exception_ptr>;

    StreamingFirstResult() = default;
    StreamingFirstResult(const StreamingFirstResult&) = delete;
    StreamingFirstResult& operator=(const StreamingFirstResult&) = delete;

    // Stores `result` unless one is stored already; returns whether it did.
    bool resolve(Result result) {
        std::coroutine_handle<> waiter;
        {
            const std::lock_guard lock(mutex_);
            if (resolvedResult_) {
                return false;
            }
            resolvedResult_ = std::move(result);
            waiter = std::exchange(waiter_, {});
        }
        if (waiter) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
        return true;
    }

    bool resolveValue(T value) { return resolve(Result(std::in_place_index<0>, std::move(value))); }
    bool resolveError(std::exception_ptr error) {
        return resolve(Result(std::in_place_index<1>, std::move(error)));
    }

    // Awaitable: a copy of the stored outcome, waiting for it when needed.
    auto wait() {
        struct Awaiter {
            StreamingFirstResult& box;

            bool await_ready() const { return box.stored().has_value(); }
            bool await_suspend(std::coroutine_handle<> waiter) { return box.park(waiter); }
            Result await_resume() const { return *box.stored(); }
        };
        return Awaiter{*this};
    }

    // The value of an outcome, or what it holds thrown again.
    static T valueOf(Result result) {
        if (result.index() == 1) {
            std::rethrow_exception(std::get<1>(std::move(result)));
        }
        return std::get<0>(std::move(result));
    }

private:
    std::optional<Result> stored() const {
        const std::lock_guard lock(mutex_);
        return resolvedResult_;
    }

    // Keeps `waiter` for resolve(); false (resume at once) when resolved.
    bool park(std::coroutine_handle<> waiter) {
        const std::lock_guard lock(mutex_);
        if (resolvedResult_) {
            return false;
        }
        waiter_ = waiter;
        return true;
    }

    mutable std::mutex mutex_;
    std::optional<Result> resolvedResult_;
    std::coroutine_handle<> waiter_;
};

} // namespace velmora
