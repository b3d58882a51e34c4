#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

// Runs blocks one at a time, in the order they were queued, on a thread of
// its own. Destroying the queue runs what is still queued and then ends the
// thread.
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

    bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();
    void runBlock(const std::function<void()>& block) const;

    const QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    bool finishing_ = false;
    std::thread thread_;
};

} // namespace velmora
