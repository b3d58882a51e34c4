#include "SerialDispatchQueue.h"

#include <QLoggingCategory>

#include <pthread.h>

#include <exception>
#include <future>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(queueLog, "com.dantrel.SerialDispatchQueue")

// Thread names are limited to 15 bytes; the end of a reverse-DNS label is
// the part that tells queues apart.
void nameCurrentThread(const QString& label) {
    const QByteArray name = label.toUtf8().right(15);
    pthread_setname_np(pthread_self(), name.constData());
}

} // namespace

SerialDispatchQueue::SerialDispatchQueue(QString label) : label_(std::move(label)) {}

SerialDispatchQueue::~SerialDispatchQueue() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->finishing = true;
    }
    state_->wake.notify_one();
    if (!thread_.joinable()) {
        return; // never given a block
    }
    if (isCurrentThread()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SerialDispatchQueue::async(std::function<void()> block) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->blocks.push_back(std::move(block));
        if (!thread_.joinable()) {
            thread_ = std::thread([state = state_, label = label_] { run(state, label); });
        }
    }
    state_->wake.notify_one();
}

void SerialDispatchQueue::sync(const std::function<void()>& block) {
    if (isCurrentThread()) {
        block();
        return;
    }
    std::packaged_task<void()> task(block);
    std::future<void> done = task.get_future();
    async([&task] { task(); });
    done.get();
}

void SerialDispatchQueue::run(const std::shared_ptr<State>& state, const QString& label) {
    state->runner.store(std::this_thread::get_id());
    nameCurrentThread(label);
    std::unique_lock lock(state->mutex);
    while (true) {
        state->wake.wait(lock, [&state] { return state->finishing || !state->blocks.empty(); });
        if (state->blocks.empty()) {
            return; // finishing, and nothing is left to run
        }
        std::function<void()> block = std::move(state->blocks.front());
        state->blocks.pop_front();
        lock.unlock();
        try {
            block();
        } catch (const std::exception& error) {
            qCCritical(queueLog).noquote() << QStringLiteral("A block on %1 failed: %2")
                                                  .arg(label, QString::fromUtf8(error.what()));
        }
        // What the block captured goes before the lock is taken again, so
        // its destructors may queue more work, or destroy the queue.
        block = nullptr;
        lock.lock();
    }
}

} // namespace velmora
