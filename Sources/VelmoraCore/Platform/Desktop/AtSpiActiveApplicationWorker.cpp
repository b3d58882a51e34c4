/*
 * Hands each question to a background thread and waits for the answer only up to a limit.
 * activeWindow() raises lastAsk_, and run() does the read and notes in answeredAsk_ which ask it
 * served; one mutex guards both numbers, the answer and the stop flag.
 */
#include "AtSpiActiveApplicationWorker.h"

#include "AtSpiActiveApplicationReader.h"

#include <utility>

namespace velmora {

AtSpiActiveApplicationWorker::AtSpiActiveApplicationWorker(QDBusConnection sessionBus,
                                                           std::chrono::milliseconds answerLimit,
                                                           std::optional<qint32> ownProcess)
    : answerLimit_(answerLimit)
    , thread_([this, bus = std::move(sessionBus), ownProcess] { run(bus, ownProcess); }) {}

AtSpiActiveApplicationWorker::~AtSpiActiveApplicationWorker() {
    {
        const std::scoped_lock lock(mutex_);
        // Set under the lock: otherwise the thread could test its condition, miss the notify and
        // sleep on, and join() would not return.
        stopping_ = true;
    }
    asked_.notify_one();
    thread_.join();
}

std::optional<ActiveWindowInfo> AtSpiActiveApplicationWorker::activeWindow() {
    std::unique_lock lock(mutex_);
    const quint64 ask = ++lastAsk_;
    asked_.notify_one();
    // If ask 4 times out and ask 5 follows, the late answer to 4 sets answeredAsk_ to 4, which
    // does not satisfy 5, so no stale window is returned.
    if (!answered_.wait_for(lock, answerLimit_, [&] { return answeredAsk_ >= ask; })) {
        return std::nullopt;
    }
    return answer_;
}

void AtSpiActiveApplicationWorker::run(QDBusConnection sessionBus,
                                       std::optional<qint32> ownProcess) {
    // Made here: its connection to the accessibility bus belongs to this
    // thread.
    AtSpiActiveApplicationReader reader(std::move(sessionBus),
                                        AtSpiActiveApplicationReader::defaultTimeLimit, ownProcess);
    std::unique_lock lock(mutex_);
    while (true) {
        asked_.wait(lock, [this] { return stopping_ || lastAsk_ > answeredAsk_; });
        if (stopping_) {
            return;
        }
        // Noted before the read starts: an ask that arrives during the read stays above
        // answeredAsk_ and gets a fresh read.
        const quint64 ask = lastAsk_;
        lock.unlock();
        std::optional<ActiveWindowInfo> window = reader.activeWindow();
        lock.lock();
        answer_ = std::move(window);
        answeredAsk_ = ask;
        answered_.notify_all();
    }
}

} // namespace velmora
