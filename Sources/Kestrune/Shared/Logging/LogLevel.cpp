/*
 * Conversions of LogLevel to and from its number and its console name, and the threshold for
 * standard error.
 */
#include "LogLevel.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

int toRawValue(LogLevel level) {
    return static_cast<int>(level);
}

std::optional<LogLevel> logLevelFromRawValue(int rawValue) {
    return enumFromRawValue(allLogLevels, rawValue);
}

std::string_view consoleName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "DEBUG";
    case LogLevel::info:
        return "INFO";
    case LogLevel::notice:
        return "NOTICE";
    case LogLevel::warning:
        return "WARN";
    case LogLevel::error:
        return "ERROR";
    case LogLevel::fault:
        return "FAULT";
    }
    // Reached only by a value cast from a number outside the enumerators.
    return "";
}

// Relies on the numeric order of the levels: notice (2) gives false, warning (3) gives true, so a
// new level's number also decides whether it is printed.
bool writesToConsole(LogLevel level) {
    return level >= LogLevel::warning;
}

} // namespace kestrune
