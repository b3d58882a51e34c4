#pragma once

#include "AppLogger.h"

#include <string_view>

namespace kestrune::ProfilingLogWriter {

// Writes "[Profiling] " + text + a line feed to standard error. A failed
// write is reported as the warning "Failed to write profiling log: " + the
// system's description through `failureLogger`.
void write(std::string_view text, const AppLogger& failureLogger);

} // namespace kestrune::ProfilingLogWriter
