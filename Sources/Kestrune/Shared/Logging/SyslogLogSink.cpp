/*
 * Formats each record as "[subsystem:category] message" and passes it to syslog at a priority
 * chosen from its level. AppLogger calls isEnabled before write; write itself doesn't check the
 * level.
 */
#include "SyslogLogSink.h"

#include <syslog.h>

#include <string>

namespace kestrune {

bool SyslogLogSink::isEnabled(std::string_view, std::string_view, LogLevel level) const {
    return level != LogLevel::debug;
}

void SyslogLogSink::write(std::string_view subsystem, std::string_view category, LogLevel level,
                          std::string_view message) {
    std::string text;
    // The 4 counts the added characters: "[", ":" and "] ".
    text.reserve(subsystem.size() + category.size() + message.size() + 4);
    text.append("[").append(subsystem).append(":").append(category).append("] ").append(message);
    // The text goes through "%s" so that a percent sign in a message isn't read as a format
    // directive.
    syslog(priority(level), "%s", text.c_str());
}

int SyslogLogSink::priority(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::notice:
        return LOG_NOTICE;
    case LogLevel::warning:
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::fault:
        return LOG_CRIT;
    }
    // Only a value outside the enumerators gets here; it is logged as an error.
    return LOG_ERR;
}

} // namespace kestrune
