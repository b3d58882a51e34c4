#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora {

// Runs work on Qt's thread pool and resumes the awaiting coroutine on its own
// thread with work's result, or rethrows what work threw, as it was thrown
// (QtConcurrent alone would wrap it).
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> runOnWorkerThread(Work work) {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    // Named rather than temporary: g++ 12 mishandles temporaries with
    // captures inside a co_await expression.
    auto attempt = [work = std::move(work)]() mutable {
        Outcome result;
        try {
            result.value.emplace(work());
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    };
    QFuture<Outcome> future = QtConcurrent::run(std::move(attempt));
    Outcome outcome = co_await future;
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
    co_return std::move(*outcome.value);
}

} // namespace velmora
