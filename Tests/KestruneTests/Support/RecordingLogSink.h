/*
 * Swaps a recording sink in for the process's shared log sink, so a test can compare what was
 * logged with what it expects. The guard from install() owns the swap, and the test reads the
 * records through its sink(). Writers and readers share one list under one mutex.
 */
#pragma once

#include "Kestrune/Shared/Logging/LogSink.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune::test {

struct RecordedLogEntry {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;

    friend bool operator==(const RecordedLogEntry&, const RecordedLogEntry&) = default;
};

// Records every package log record, from any thread, while it is the
// process's sink. Create it through install(); the sink that was there
// comes back when the returned guard goes.
class RecordingLogSink final : public LogSink {
public:
    class Installation {
    public:
        // sink_ is declared before previous_ and so is set first: replaceShared() needs it filled,
        // and the parameter has been moved from by then.
        explicit Installation(std::shared_ptr<RecordingLogSink> sink)
            : sink_(std::move(sink)), previous_(LogSink::replaceShared(sink_)) {}
        ~Installation() { LogSink::replaceShared(previous_); }
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

        RecordingLogSink& sink() const { return *sink_; }

    private:
        std::shared_ptr<RecordingLogSink> sink_;
        std::shared_ptr<LogSink> previous_;
    };

    // Returning by value works without a copy constructor because the guard is built directly in
    // the caller's variable, so the old sink is put back once.
    static Installation install() { return Installation(std::make_shared<RecordingLogSink>()); }

    bool isEnabled(std::string_view, std::string_view, LogLevel) const override { return true; }
    void write(std::string_view subsystem, std::string_view category, LogLevel level,
               std::string_view message) override {
        const std::lock_guard lock(mutex_);
        entries_.push_back(
            {std::string(subsystem), std::string(category), level, std::string(message)});
    }

    // Hands out a copy made under the lock, so later writes do not disturb a comparison.
    std::vector<RecordedLogEntry> entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }

    // The messages of one category, in order.
    std::vector<std::string> messages(std::string_view category) const {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> result;
        for (const RecordedLogEntry& entry : entries_) {
            if (entry.category == category) {
                result.push_back(entry.message);
            }
        }
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedLogEntry> entries_;
};

} // namespace kestrune::test
