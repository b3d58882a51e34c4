/*
 * Turns each message of a logger into a record for the shared LogSink and, from warning upwards, a
 * line on standard error. The public level methods all go through log, which asks the sink whether
 * it wants the record before writing it and then decides about the console on its own, so a sink
 * that refuses a warning doesn't silence it there. The default subsystem is the one piece of state
 * shared here; a mutex guards it, and a logger copies it when it is made.
 */
#include "AppLogger.h"

#include "LogSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>

namespace kestrune {

namespace {

struct DefaultSubsystem {
    std::mutex mutex;
    std::string value = "com.brevanta";
};

// Being a function-local static, the holder is built on the first call, so a logger made while
// other statics are initialised still finds it ready.
DefaultSubsystem& defaultSubsystemHolder() {
    static DefaultSubsystem instance;
    return instance;
}

// "HH:mm:ss.SSS" of `time` in the local time zone.
std::string localClockText(std::chrono::system_clock::time_point time) {
    // floor rounds down even before the epoch, so the milliseconds stay within 0 to 999: 1.234567
    // s gives second 1 and 234 ms, -0.25 s gives second -1 and 750 ms.
    const auto wholeSecond = std::chrono::floor<std::chrono::seconds>(time);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time - wholeSecond).count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wholeSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(milliseconds));
    return text;
}

std::string errorDescription(int errorNumber) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be `buffer`.
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

} // namespace

AppLogger::AppLogger(std::string category) : AppLogger(defaultSubsystem(), std::move(category)) {}

AppLogger::AppLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

std::string AppLogger::defaultSubsystem() {
    DefaultSubsystem& holder = defaultSubsystemHolder();
    const std::lock_guard lock(holder.mutex);
    return holder.value;
}

void AppLogger::setDefaultSubsystem(std::string subsystem) {
    DefaultSubsystem& holder = defaultSubsystemHolder();
    const std::lock_guard lock(holder.mutex);
    holder.value = std::move(subsystem);
}

void AppLogger::debug(std::string_view message) const {
    log(Level::debug, message);
}

void AppLogger::info(std::string_view message) const {
    log(Level::info, message);
}

void AppLogger::notice(std::string_view message) const {
    log(Level::notice, message);
}

void AppLogger::warning(std::string_view message) const {
    log(Level::warning, message);
}

void AppLogger::error(std::string_view message) const {
    log(Level::error, message);
}

void AppLogger::fault(std::string_view message) const {
    log(Level::fault, message);
}

std::string AppLogger::consoleLine(Level level, std::string_view category, std::string_view message,
                                   std::chrono::system_clock::time_point time) {
    std::string line;
    // The 40 covers the fixed text: brackets, clock, tag prefix and line feed, with the longest
    // level name, come to 37 characters.
    line.reserve(40 + category.size() + message.size());
    line.append("[")
        .append(localClockText(time))
        .append("] [")
        .append(consoleName(level))
        .append("] [Kestrune.")
        .append(category)
        .append("] ")
        .append(message)
        .append("\n");
    return line;
}

void AppLogger::log(Level level, std::string_view message) const {
    // The shared_ptr held here keeps the sink alive through the write, even if another thread
    // replaces it meanwhile.
    if (const std::shared_ptr<LogSink> sink = LogSink::shared();
        sink && sink->isEnabled(subsystem_, category_, level)) {
        sink->write(subsystem_, category_, level, message);
    }
    if (writesToConsole(level)) {
        logToConsoleSynchronously(level, message);
    }
}

void AppLogger::logToConsoleSynchronously(Level level, std::string_view message) const {
    const std::string line =
        consoleLine(level, category_, message, std::chrono::system_clock::now());
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // errno is saved first, because building the report may call functions that change it.
        const int writeError = errno;
        const std::string report =
            "Failed to write to stderr: " + errorDescription(writeError) + "\n";
        // The result is dropped on purpose: once standard output fails too, there is nowhere left
        // to report to.
        [[maybe_unused]] const ssize_t written =
            ::write(STDOUT_FILENO, report.data(), report.size());
    }
}

} // namespace kestrune
