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

void SerialDispatchQueue::runBlock(const std::function<void()>& block) const {
    try {
        block();
    } catch (const std::exception& error) {
        qCCritical(queueLog).noquote() << QStringLiteral("A block on %1 failed: %2")
                                              .arg(label_, QString::fromUtf8(error.what()));
    }
}

SerialDispatchQueue::SerialDispatchQueue(QString label)
    : label_(std::move(label)), thread_([this] { run(); }) {}

SerialDispatchQueue::~SerialDispatchQueue() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialDispatchQueue::async(std::function<void()> block) {
    {
        const std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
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

void SerialDispatchQueue::run() {
    nameCurrentThread(label_);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return finishing_ || !blocks_.empty(); });
        if (blocks_.empty()) {
            return; // finishing, and nothing is left to run
        }
        std::function<void()> block = std::move(blocks_.front());
        blocks_.pop_front();
        lock.unlock();
        runBlock(block);
        // What the block captured goes before the lock is taken again, so
        // its destructors may queue more work.
        block = nullptr;
        lock.lock();
    }
}

} // namespace velmora
