/*
 * Holds the process's one sink behind a mutex, starting with a SyslogLogSink made on first access.
 */
#include "LogSink.h"

#include "SyslogLogSink.h"

#include <mutex>
#include <utility>

namespace kestrune {

namespace {

struct SharedSink {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink = std::make_shared<SyslogLogSink>();
};

SharedSink& sharedSink() {
    static SharedSink instance;
    return instance;
}

} // namespace

std::shared_ptr<LogSink> LogSink::shared() {
    SharedSink& holder = sharedSink();
    const std::lock_guard lock(holder.mutex);
    return holder.sink;
}

// The old sink moves out to the caller, so if this was its last reference it is destroyed after
// the lock is released.
std::shared_ptr<LogSink> LogSink::replaceShared(std::shared_ptr<LogSink> sink) {
    SharedSink& holder = sharedSink();
    const std::lock_guard lock(holder.mutex);
    return std::exchange(holder.sink, std::move(sink));
}

} // namespace kestrune
