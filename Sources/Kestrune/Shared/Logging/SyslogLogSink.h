#pragma once

#include "LogSink.h"

namespace kestrune {

// Hands records to syslog(3), one call per record, tagged with the logger's
// subsystem and category. Debug records are off; notice goes out at
// LOG_NOTICE, warning and error both at LOG_ERR, fault at LOG_CRIT.
class SyslogLogSink final : public LogSink {
public:
    bool isEnabled(std::string_view subsystem, std::string_view category,
                   LogLevel level) const override;
    void write(std::string_view subsystem, std::string_view category, LogLevel level,
               std::string_view message) override;

private:
    static int priority(LogLevel level);
};

} // namespace kestrune
