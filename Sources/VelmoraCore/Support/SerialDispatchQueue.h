#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora {

// Runs blocks one at a time, in the order they were queued, on a thread of
// its own, started with the first block: a queue that is never given work
// costs no thread. Destroying the queue runs what is still queued and then
// ends the thread; the destructor waits for that, except when it runs on the
// queue's own thread (a block held the last owner), where the thread
// finishes on its own afterwards.
class SerialDispatchQueue {
public:
    explicit SerialDispatchQueue(QString label);
    ~SerialDispatchQueue();
    SerialDispatchQueue(const SerialDispatchQueue&) = delete;
    SerialDispatchQueue& operator=(const SerialDispatchQueue&) = delete;

    const QString& label() const { return label_; }

    // Queues block and returns at once.
    void async(std::function<void()> block);
    // Queues block and waits until it has run, after everything queued
    // before it; rethrows what it threw. Called from the queue's own thread,
    // runs block at once.
    void sync(const std::function<void()>& block);

    bool isCurrentThread() const { return std::this_thread::get_id() == state_->runner.load(); }

private:
    // What the thread works on; it outlives the queue object when the queue
    // is destroyed from its own thread.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> blocks;
        bool finishing = false;
        // The thread's own id, which it stores before it runs a block.
        std::atomic<std::thread::id> runner;
    };

    static void run(const std::shared_ptr<State>& state, const QString& label);

    const QString label_;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
    // Started by the first block, under the state's mutex.
    std::thread thread_;
};

} // namespace velmora
