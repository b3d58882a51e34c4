#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// How serious a message of the package logger is. The raw values order the
// levels; warnings and worse are also written to standard error.
enum class LogLevel {
    debug = 0,
    info = 1,
    notice = 2,
    warning = 3,
    error = 4,
    fault = 5,
};

inline constexpr std::array allLogLevels{
    LogLevel::debug,   LogLevel::info,  LogLevel::notice,
    LogLevel::warning, LogLevel::error, LogLevel::fault,
};

int toRawValue(LogLevel level);
// The level of raw value 0 to 5; nothing for any other number.
std::optional<LogLevel> logLevelFromRawValue(int rawValue);

// The level's name in a standard-error line: "DEBUG", "INFO", "NOTICE",
// "WARN", "ERROR" or "FAULT".
std::string_view consoleName(LogLevel level);

// True for the levels that are written to standard error (warning, error,
// fault).
bool writesToConsole(LogLevel level);

} // namespace kestrune
