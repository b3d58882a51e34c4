/*
 * Writes a profiling line straight to standard error, repeating the system call until the whole
 * line is out or a write fails.
 */
#include "ProfilingLogWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kestrune::ProfilingLogWriter {

void write(std::string_view text, const AppLogger& failureLogger) {
    const std::string line = "[Profiling] " + std::string(text) + "\n";
    std::size_t written = 0;
    // One call may take only part of the line: if 12 of 30 bytes go out, the next call starts at
    // byte 12 with 18 left.
    while (written < line.size()) {
        const ssize_t count = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A count of 0 sets no errno, so EIO stands in for it.
            const int writeError = count < 0 ? errno : EIO;
            failureLogger.warning(std::string("Failed to write profiling log: ") +
                                  std::strerror(writeError));
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace kestrune::ProfilingLogWriter
