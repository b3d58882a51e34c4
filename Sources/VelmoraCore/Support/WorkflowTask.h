#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stop_token>

namespace velmora {

// One piece of the workflow's asynchronous work on the main thread (a start,
// a transcription, a file job, the clean-up of a cancelled recording): it
// starts at once, can be asked to stop, and can be awaited by any number of
// waiters, also after it ended. Copies share the same work; dropping every
// copy neither stops nor ends it.
class WorkflowTask {
public:
    using Body = std::function<QCoro::Task<>(std::stop_token)>;

    // Starts body with this task's stop token. What the body throws ends
    // the task like a return.
    static WorkflowTask run(Body body);

    // Asks the body to stop; it decides how soon.
    void cancel() const;
    bool isCancelled() const;
    bool isFinished() const;
    // Returns once the body has ended; at once when it already has.
    QCoro::Task<> completion() const;

private:
    struct State;
    explicit WorkflowTask(std::shared_ptr<State> state);
    static QCoro::Task<> runBody(Body body, std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace velmora
