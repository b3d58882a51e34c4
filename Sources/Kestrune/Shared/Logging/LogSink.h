#pragma once

#include "LogLevel.h"

#include <memory>
#include <string_view>

namespace kestrune {

// Where every record of the package logger goes, whatever its level: the
// system log by default, the application's own logging once it installs a
// sink of its own, a recording sink in tests. One sink serves the whole
// process; it is called from any thread, so a sink does its own locking.
class LogSink {
public:
    virtual ~LogSink() = default;

    // Whether records of this level are wanted; a record is only built and
    // written when it is.
    virtual bool isEnabled(std::string_view subsystem, std::string_view category,
                           LogLevel level) const = 0;
    virtual void write(std::string_view subsystem, std::string_view category, LogLevel level,
                       std::string_view message) = 0;

    // The process's sink: a SyslogLogSink until replaced; null when records
    // are to go nowhere beyond standard error.
    static std::shared_ptr<LogSink> shared();
    // Installs `sink` for every logger of the process (null: no sink) and
    // returns the sink it replaces. A write already under way finishes on the
    // sink it started with.
    static std::shared_ptr<LogSink> replaceShared(std::shared_ptr<LogSink> sink);
};

} // namespace kestrune
