#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"

#include <QDBusConnection>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

// The active application as the accessibility bus names it
// (AtSpiActiveApplicationReader), read on a thread of its own so that a slow
// or hung bus never holds the caller: each ask starts a fresh read there and
// waits for it at most the answer limit; a read not done by then counts as
// unknown (the thread finishes it and drops its answer). Asked from one
// thread at a time.
class AtSpiActiveApplicationWorker {
public:
    static constexpr std::chrono::milliseconds defaultAnswerLimit{50};

    // sessionBus: where the accessibility bus is looked up. ownProcess: the
    // process whose application the reader passes over; this one when none.
    explicit AtSpiActiveApplicationWorker(
        QDBusConnection sessionBus, std::chrono::milliseconds answerLimit = defaultAnswerLimit,
        std::optional<qint32> ownProcess = std::nullopt);
    // Waits for a read under way to end (the reader's own time limit).
    ~AtSpiActiveApplicationWorker();
    AtSpiActiveApplicationWorker(const AtSpiActiveApplicationWorker&) = delete;
    AtSpiActiveApplicationWorker& operator=(const AtSpiActiveApplicationWorker&) = delete;

    // The reader's answer, or none when it has none within the limit.
    std::optional<ActiveWindowInfo> activeWindow();

private:
    void run(QDBusConnection sessionBus, std::optional<qint32> ownProcess);

    const std::chrono::milliseconds answerLimit_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::condition_variable answered_;
    // Numbers the asks; the answer belongs to the ask numbered answeredAsk_.
    quint64 lastAsk_ = 0;
    quint64 answeredAsk_ = 0;
    std::optional<ActiveWindowInfo> answer_;
    bool stopping_ = false;
    // Last, so that it starts once everything above is made.
    std::thread thread_;
};

} // namespace velmora
