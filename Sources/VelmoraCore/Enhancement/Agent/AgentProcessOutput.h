#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// What one agent child process left behind.
struct AgentProcessOutput {
    // The exit status; 128 plus the signal's number when a signal stopped it.
    std::int32_t terminationStatus = 0;
    // Decoded as UTF-8 and trimmed at both ends; empty when not valid UTF-8.
    QString standardOutput;
    // Decoded as UTF-8, untrimmed; empty when not valid UTF-8.
    QString standardError;

    bool operator==(const AgentProcessOutput&) const = default;
};

} // namespace velmora
