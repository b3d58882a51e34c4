#include "WorkflowTask.h"

#include <coroutine>
#include <utility>
#include <vector>

namespace velmora {

struct WorkflowTask::State {
    std::stop_source stop;
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish() {
        finished = true;
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
            waiter.resume();
        }
    }
};

// Owns nothing but its arguments: the caller drops the returned task and the
// coroutine runs on by itself.
QCoro::Task<> WorkflowTask::runBody(Body body, std::shared_ptr<State> state) {
    try {
        QCoro::Task<> work = body(state->stop.get_token());
        co_await std::move(work);
    } catch (...) {
        // Cancellation and failures end the work; the body reports its own.
    }
    state->finish();
}

WorkflowTask::WorkflowTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

WorkflowTask WorkflowTask::run(Body body) {
    auto state = std::make_shared<State>();
    const QCoro::Task<> detached = runBody(std::move(body), state);
    return WorkflowTask(std::move(state));
}

void WorkflowTask::cancel() const {
    state_->stop.request_stop();
}

bool WorkflowTask::isCancelled() const {
    return state_->stop.stop_requested();
}

bool WorkflowTask::isFinished() const {
    return state_->finished;
}

QCoro::Task<> WorkflowTask::completion() const {
    struct Awaiter {
        std::shared_ptr<State> state;

        bool await_ready() const { return state->finished; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const {}
    };
    // Named: g++ 12 releases the shared state of a brace-initialised awaiter
    // temporary in a co_await expression once too often.
    Awaiter awaiter{state_};
    co_await awaiter;
}

} // namespace velmora
