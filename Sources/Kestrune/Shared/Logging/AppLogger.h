#pragma once

#include "LogLevel.h"

#include <chrono>
#include <string>
#include <string_view>

namespace kestrune {

// The logger every component of the package holds, made with the
// component's own category. Each record goes to the process's LogSink;
// warnings, errors and faults are also written to standard error as one line
//   [HH:mm:ss.SSS] [WARN] [Kestrune.<category>] <message>
// in local time. A small value, copied freely and usable from any thread.
class AppLogger {
public:
    using Level = LogLevel;

    // Subsystem: the value of defaultSubsystem() now.
    explicit AppLogger(std::string category);
    AppLogger(std::string subsystem, std::string category);

    // The subsystem of loggers made with a category only; "com.brevanta"
    // until changed. A change reaches only the loggers made afterwards.
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(std::string subsystem);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void debug(std::string_view message) const;
    void info(std::string_view message) const;
    void notice(std::string_view message) const;
    void warning(std::string_view message) const;
    void error(std::string_view message) const;
    void fault(std::string_view message) const;

    // The standard-error line of a message written at `time`, line feed
    // included. The tag always names the package, never the subsystem.
    static std::string consoleLine(Level level, std::string_view category, std::string_view message,
                                   std::chrono::system_clock::time_point time);

private:
    void log(Level level, std::string_view message) const;
    void logToConsoleSynchronously(Level level, std::string_view message) const;

    std::string subsystem_;
    std::string category_;
};

} // namespace kestrune
